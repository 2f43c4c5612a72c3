// The command line's options: raw arguments are parsed and validated into
// one plain Options value, which the run then follows.
#pragma once

#include "search/occurrence.h"
#include "search/shapewalk.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora::cli {

enum class Encoding { Utf8, Windows1252 };
enum class Format { Tsv, Json };

// The PATH that stands for standard input with --dump.
inline constexpr QStringView kStandardInput = u"-";

// The drawing types a folder walk keeps unless --ext says otherwise.
QStringList defaultExtensions();

struct Options {
    search::CaseMode caseMode = search::CaseMode::IgnoreCase;
    search::WordMode words = search::WordMode::Anywhere;  // -w: whole words only
    search::SearchedParts in; // --in
    QStringList terms;        // one for -t; one per search set for -s / --sets-file, in order
    bool allShapes = false;   // also search the members of groups
    bool dump = false;        // --dump: print each drawing whole instead of searching
    QStringList paths;        // drawings and folders, as given
    QString filesFrom;        // --files-from: a list of paths ("-": standard input)
    bool nulSeparated = false;  // -0: that list is separated by NUL, not by line breaks
    QStringList extensions = defaultExtensions();  // what a folder walk keeps; {"*"}: every file
    Encoding encoding = Encoding::Utf8;
    Format format = Format::Tsv;
    QString outputFile;       // -o: empty for standard output
    int jobs = 0;             // -j: 0 until resolved to the number of cores
};

struct ParsedArguments {
    enum class Action { Run, Help, Version, PrintCompletion, UsageError };
    Action action = Action::Run;
    Options options;
    QString error;  // for UsageError
    QString shell;  // for PrintCompletion
};

// Parses the arguments after the program name. --sets-file is read here, so
// a missing or empty list file is a usage error like any other.
ParsedArguments parseArguments(const QStringList &arguments);

// The text --help prints.
QString helpText();

// The text --version prints.
QString versionText();

}  // namespace velmora::cli
