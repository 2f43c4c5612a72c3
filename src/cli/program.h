// velmora-search as a library function: everything main() does, on the
// streams it is given, so the whole program runs in-process as well as on
// its own (src/cli/main.cpp).
#pragma once

#include <QStringList>

#include <atomic>
#include <cstdio>

namespace velmora::cli {

// Where the program reads a list given as "-" and writes its rows and its
// messages.
struct Streams {
    std::FILE *in = stdin;
    std::FILE *out = stdout;
    std::FILE *err = stderr;
};

// Set by SIGINT, SIGTERM and SIGHUP once a run is under way; the run stops
// when it becomes true.
extern std::atomic<bool> interrupted;

// Runs velmora-search with the arguments after the program name; returns
// its exit status.
int runProgram(const QStringList &arguments, const Streams &streams = {});

// main(): the arguments decoded from the bytes the system gave them.
int programMain(int argc, char **argv);

}  // namespace velmora::cli
