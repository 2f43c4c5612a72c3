// The Windows-1252 code page as a table, header only: the engine (reading XML
// declared in an 8-bit encoding), the application shell (its 8-bit files)
// and the drawing writer share it without linking each other.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace velmora::common {

// The characters of codes 0x80..0x9F; every other code is the character of
// the same value. The five codes the code page leaves undefined map to the
// C1 control characters of the same value, as the platform's own conversion
// does.
inline constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character of a Windows-1252 code (every code has one).
constexpr char16_t windows1252Character(unsigned char code)
{
    return code >= 0x80 && code <= 0x9F ? windows1252High[code - 0x80] : char16_t(code);
}

// The code of ch in Windows-1252, or nothing when the code page cannot hold it.
constexpr std::optional<unsigned char> windows1252Code(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    for (std::size_t i = 0; i < windows1252High.size(); ++i) {
        if (windows1252High[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

}  // namespace velmora::common
