// velmora-search: the program is a library (src/cli/program.h).
#include "cli/program.h"

int main(int argc, char **argv)
{
    return velmora::cli::programMain(argc, argv);
}
