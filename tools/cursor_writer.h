// Writes Windows cursor (.cur) and icon (.ico) files from pictures drawn as
// text: one string per row, top row first, one character per pixel.
//
//   '#'  black        '.'  white        ' '  transparent
//   '~'  inverted screen (monochrome images only)
//   any other character: a colour from the palette the caller passes
//
// The build draws the program's pointers with it, and the tests build their
// cursor files with it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::cursorfile {

using Bytes = std::vector<unsigned char>;
using Picture = std::vector<std::string>;

// Colours as 0xAARRGGBB, for characters other than the four above.
using Palette = std::map<char, std::uint32_t>;

// Device-independent bitmaps as cursor and icon files hold them: the
// colour rows, then a 1-bit AND mask (set where the screen shows through),
// with a header whose height counts both.
Bytes bgraBitmap(const Picture &picture, const Palette &palette = {});  // 32 bits a pixel, alpha included
Bytes monochromeBitmap(const Picture &picture);                          // 1 bit a pixel, black and white

enum class Kind : std::uint16_t { Icon = 1, Cursor = 2 };

struct Entry {
    int width = 0;   // 256 is written as 0
    int height = 0;
    // A cursor's hot spot; an icon's planes and bits a pixel.
    std::uint16_t field1 = 0;
    std::uint16_t field2 = 0;
    Bytes image;     // a bitmap above, or a PNG file
};

// The whole file: the directory, then each entry's image in order.
Bytes resourceFile(Kind kind, const std::vector<Entry> &entries);

// One picture as a 32-bit cursor with the given hot spot, and as a 32-bit icon.
Bytes cursorFile(const Picture &picture, int hotX, int hotY);
Bytes iconFile(const Picture &picture);

// Writes bytes to a file; false (with errno set) when that failed.
bool writeFile(const std::string &path, const Bytes &bytes);

}  // namespace velmora::cursorfile
