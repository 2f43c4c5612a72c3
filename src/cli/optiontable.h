// The command line's options as one table: --help prints its lines from it
// and the shell completions are written from it, so neither can leave out an
// option the other has.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::cli {

struct OptionSpec {
    enum class Value {
        None,    // a switch
        Text,    // free text: nothing to offer
        Number,
        File,    // a path: the shell offers file names
        Choice,  // one of `choices`
    };
    const char *section;    // the heading it is listed under in --help
    const char *shortName;  // "-t", or empty
    const char *longName;   // "--text", or empty
    Value value;
    const char *argument;   // its name in --help ("TEXT"); a choice shows its choices
    const char *choices;    // the words a Choice takes (or a shell may offer), space-separated
    bool repeatable;
    const char *brief;      // a few words, for a shell's menu
    const char *help;       // the --help description, lines separated by "\n"
};

// Every option --help lists, in its order.
const std::vector<OptionSpec> &optionTable();

// The options block of --help: each section's heading, then its options, the
// descriptions starting in one column.
QString optionsHelp();

// The completion script for a shell ("bash" or "zsh"); empty for another.
QString completionScript(const QString &shell);

}  // namespace velmora::cli
