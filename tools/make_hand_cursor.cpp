// Draws the pointers the window shows and writes them as Windows cursor
// files, 32-bit colour with alpha. Run at build time; the output ships
// beside the executable:
//
//   make_hand_cursor OUTPUT.CUR          the pointing hand shown over the
//                                        buttons (HAND-M.CUR), hot spot at
//                                        the tip of the index finger
//   make_hand_cursor --drag OUTPUT.ICO   the pointer of an entry being moved
//                                        up or down the file list (drag.ico):
//                                        an entry between two arrows, drawn
//                                        round the middle, which an icon's
//                                        pointer takes as its hot spot
#include "cursor_writer.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace velmora;

// '#' outline, '.' fill, ' ' transparent. 32 x 32.
const cursorfile::Picture kHand = {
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

const cursorfile::Picture kDrag = {
    "                                ",
    "                                ",
    "               ##               ",
    "              #..#              ",
    "             #....#             ",
    "            #......#            ",
    "           #........#           ",
    "          #..........#          ",
    "         ######..######         ",
    "              #..#              ",
    "              #..#              ",
    "              #..#              ",
    "        ################        ",
    "        #..............#        ",
    "        #.############.#        ",
    "        #..............#        ",
    "        #.############.#        ",
    "        #..............#        ",
    "        ################        ",
    "              #..#              ",
    "              #..#              ",
    "              #..#              ",
    "         ######..######         ",
    "          #..........#          ",
    "           #........#           ",
    "            #......#            ",
    "             #....#             ",
    "              #..#              ",
    "               ##               ",
    "                                ",
    "                                ",
    "                                ",
};

}  // namespace

int main(int argc, char **argv)
{
    const bool drag = argc == 3 && std::strcmp(argv[1], "--drag") == 0;
    if (argc != 2 && !drag) {
        std::fprintf(stderr, "usage: make_hand_cursor [--drag] OUTPUT\n");
        return 2;
    }
    const char *path = argv[argc - 1];
    const cursorfile::Bytes file = drag ? cursorfile::iconFile(kDrag) : cursorfile::cursorFile(kHand, 5, 0);
    if (!cursorfile::writeFile(path, file)) {
        std::perror(path);
        return 1;
    }
    return 0;
}
