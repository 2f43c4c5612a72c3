// Draws the pointing-hand cursor the window shows over its buttons and
// writes it as a Windows cursor file (32-bit colour with alpha, hot spot at
// the tip of the index finger). Run at build time; the output ships beside
// the executable as HAND-M.CUR.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// '#' outline, '.' fill, ' ' transparent. 32 x 32.
const char *const kHand[32] = {
    "     ##                         ",
    "    #..#                        ",
    "    #..#                        ",
    "    #..#                        ",
    "    #..#                        ",
    "    #..###                      ",
    "    #..#..###                   ",
    "    #..#..#..##                 ",
    "    #..#..#..#.#                ",
    " ## #..#..#..#..#               ",
    "#..##........#..#               ",
    "#...#...........#               ",
    " #..............#               ",
    "  #.............#               ",
    "  #.............#               ",
    "   #............#               ",
    "   #...........#                ",
    "    #..........#                ",
    "    #.........#                 ",
    "     #........#                 ",
    "     #........#                 ",
    "     ##########                 ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
};

void put16(std::vector<unsigned char> &out, std::uint16_t v)
{
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
}

void put32(std::vector<unsigned char> &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((v >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hand_cursor OUTPUT.CUR\n");
        return 2;
    }
    const int size = 32;
    std::vector<unsigned char> dib;
    put32(dib, 40);              // BITMAPINFOHEADER size
    put32(dib, size);            // width
    put32(dib, size * 2);        // height: colour rows + mask rows
    put16(dib, 1);               // planes
    put16(dib, 32);              // bits per pixel
    put32(dib, 0);               // no compression
    put32(dib, size * size * 4); // image size
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    put32(dib, 0);
    for (int y = size - 1; y >= 0; --y) {  // bottom-up
        for (int x = 0; x < size; ++x) {
            const char c = kHand[y][x];
            const unsigned char v = c == '.' ? 0xFF : 0x00;
            const unsigned char a = c == ' ' ? 0x00 : 0xFF;
            dib.push_back(v);
            dib.push_back(v);
            dib.push_back(v);
            dib.push_back(a);
        }
    }
    for (int y = size - 1; y >= 0; --y) {  // AND mask, 1 bit a pixel, rows of 4 bytes
        for (int byte = 0; byte < size / 8; ++byte) {
            unsigned char bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (kHand[y][byte * 8 + bit] == ' ')
                    bits |= 0x80 >> bit;
            }
            dib.push_back(bits);
        }
    }

    std::vector<unsigned char> file;
    put16(file, 0);   // reserved
    put16(file, 2);   // type: cursor
    put16(file, 1);   // one image
    file.push_back(size);
    file.push_back(size);
    file.push_back(0);  // colour count
    file.push_back(0);  // reserved
    put16(file, 5);     // hot spot x: the finger tip
    put16(file, 0);     // hot spot y
    put32(file, std::uint32_t(dib.size()));
    put32(file, 6 + 16);
    file.insert(file.end(), dib.begin(), dib.end());

    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
