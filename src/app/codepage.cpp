#include "codepage.h"

#include <array>

namespace velmora::codepage {
namespace {

// 0x80..0x9F; the five codes the code page leaves undefined map to the C1
// control characters of the same value, as the platform's own conversion does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char16_t fromWindows1252(unsigned char code)
{
    if (code >= 0x80 && code <= 0x9F)
        return kHigh[code - 0x80];
    return char16_t(code);
}

std::optional<unsigned char> toWindows1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

void appendWindows1252(QByteArray &out, QStringView text)
{
    out.reserve(out.size() + text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // A surrogate pair is one character, written as one replacement.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const auto code = toWindows1252(ch);
        out.append(code ? char(*code) : '?');
    }
}

QByteArray encodeWindows1252(QStringView text)
{
    QByteArray bytes;
    appendWindows1252(bytes, text);
    return bytes;
}

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(fromWindows1252(static_cast<unsigned char>(bytes[i])));
    return text;
}

}  // namespace velmora::codepage
