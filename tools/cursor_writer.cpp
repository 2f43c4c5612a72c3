/*
 * Builds Windows cursor and icon files from pictures drawn as text. Each bitmap is a 40-byte
 * BITMAPINFOHEADER followed by bottom-up colour rows and then a 1-bit AND mask, so the header's
 * height is twice the picture's. resourceFile writes a 6-byte header and a 16-byte directory entry
 * per image, then the images in the same order, with offsets that add up their sizes. cursorFile
 * and iconFile wrap one 32-bit image each, and writeFile saves the bytes. Every multi-byte value
 * is little-endian.
 */
#include "cursor_writer.h"

#include <cstdio>

namespace velmora::cursorfile {
namespace {

// The low byte goes first (little-endian), as the file formats require.
void put16(Bytes &out, std::uint16_t v)
{
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
}

void put32(Bytes &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((v >> (8 * i)) & 0xFF);
}

// The width comes from the first row only. Shorter rows read as transparent through pixel(), and
// the loops ignore anything past this width in longer rows.
int widthOf(const Picture &picture) { return picture.empty() ? 0 : int(picture.front().size()); }

char pixel(const Picture &picture, int x, int y)
{
    const std::string &row = picture[std::size_t(y)];
    return std::size_t(x) < row.size() ? row[std::size_t(x)] : ' ';
}

// BITMAPINFOHEADER; the height counts the colour rows and the mask rows.
void putHeader(Bytes &out, int width, int height, int bits, int colours, std::uint32_t imageSize)
{
    put32(out, 40);
    put32(out, std::uint32_t(width));
    // Doubled because the height counts the colour rows and the mask rows; a 32-row picture writes
    // 64.
    put32(out, std::uint32_t(height * 2));
    put16(out, 1);  // planes
    put16(out, std::uint16_t(bits));
    put32(out, 0);  // no compression
    put32(out, imageSize);
    put32(out, 0);  // pixels per metre, twice
    put32(out, 0);
    put32(out, std::uint32_t(colours));
    put32(out, 0);  // important colours
}

// Rows of 1-bit pixels, bottom-up, each padded to 4 bytes.
void putBits(Bytes &out, const Picture &picture, bool (*set)(char))
{
    const int width = widthOf(picture);
    // Rows are rounded up to whole 32-bit words. For example width 20 gives 4 bytes and width 33
    // gives 8.
    const int stride = ((width + 31) / 32) * 4;
    for (int y = int(picture.size()) - 1; y >= 0; --y) {
        for (int byte = 0; byte < stride; ++byte) {
            unsigned char bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int x = byte * 8 + bit;
                if (x < width && set(pixel(picture, x, y)))
                    bits |= 0x80 >> bit;
            }
            out.push_back(bits);
        }
    }
}

// The AND mask bit is set where the screen shows through: transparent pixels, and inverted ones,
// whose XOR bit then flips the screen.
bool screenShows(char c) { return c == ' ' || c == '~'; }

}  // namespace

Bytes bgraBitmap(const Picture &picture, const Palette &palette)
{
    const int width = widthOf(picture);
    const int height = int(picture.size());
    Bytes out;
    // The size counts only the colour data; the AND mask that follows is not included.
    putHeader(out, width, height, 32, 0, std::uint32_t(width * height * 4));
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const char c = pixel(picture, x, y);
            std::uint32_t argb = 0;
            if (c == '#')
                argb = 0xFF000000;
            else if (c == '.')
                argb = 0xFFFFFFFF;
            else if (const auto found = palette.find(c); found != palette.end())
                argb = found->second;
            put32(out, argb);  // little-endian: blue, green, red, alpha
        }
    }
    putBits(out, picture, screenShows);
    return out;
}

Bytes monochromeBitmap(const Picture &picture)
{
    const int width = widthOf(picture);
    const int height = int(picture.size());
    const int stride = ((width + 31) / 32) * 4;
    Bytes out;
    // The size covers both masks. The two-colour table follows the header.
    putHeader(out, width, height, 1, 2, std::uint32_t(stride * height * 2));
    put32(out, 0x00000000);  // colour 0: black
    put32(out, 0x00FFFFFF);  // colour 1: white
    // XOR mask: white pixels, and the inverted ones (AND 1, XOR 1).
    putBits(out, picture, [](char c) { return c == '.' || c == '~'; });
    putBits(out, picture, screenShows);
    return out;
}

Bytes resourceFile(Kind kind, const std::vector<Entry> &entries)
{
    Bytes out;
    put16(out, 0);
    put16(out, std::uint16_t(kind));
    put16(out, std::uint16_t(entries.size()));
    // The first image starts after the 6-byte header and every 16-byte entry; with two entries
    // that is 38.
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const Entry &e : entries) {
        // Keeping only the low byte writes a width or height of 256 as 0.
        out.push_back(std::uint8_t(e.width & 0xFF));
        out.push_back(std::uint8_t(e.height & 0xFF));
        out.push_back(0);  // colour count
        out.push_back(0);  // reserved
        put16(out, e.field1);
        put16(out, e.field2);
        put32(out, std::uint32_t(e.image.size()));
        put32(out, offset);
        offset += std::uint32_t(e.image.size());
    }
    for (const Entry &e : entries)
        out.insert(out.end(), e.image.begin(), e.image.end());
    return out;
}

Bytes cursorFile(const Picture &picture, int hotX, int hotY)
{
    // For a cursor, field1 and field2 are the hot spot.
    return resourceFile(Kind::Cursor, {{widthOf(picture), int(picture.size()), std::uint16_t(hotX),
                                        std::uint16_t(hotY), bgraBitmap(picture)}});
}

Bytes iconFile(const Picture &picture)
{
    // For an icon, field1 and field2 are one plane and 32 bits a pixel.
    return resourceFile(Kind::Icon, {{widthOf(picture), int(picture.size()), 1, 32, bgraBitmap(picture)}});
}

bool writeFile(const std::string &path, const Bytes &bytes)
{
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose can fail when it flushes buffered data, so both the write and the close must succeed.
    return std::fclose(out) == 0 && written;
}

}  // namespace velmora::cursorfile
