// The command line's options: raw arguments are parsed and validated into
// one plain Options value, which the run then follows.
#pragma once

#include "occurrence.h"

#include <QString>
#include <QStringList>

namespace velmora::cli {

struct Options {
    search::CaseMode caseMode = search::CaseMode::IgnoreCase;
    QStringList terms;        // one for -t; one per search set for -s, in order
    bool allShapes = false;   // also search the members of groups
    QStringList paths;        // the drawings, as given
};

struct ParsedArguments {
    enum class Action { Run, Help, UsageError };
    Action action = Action::Run;
    Options options;
    QString error;  // for UsageError
};

// Parses the arguments after the program name.
ParsedArguments parseArguments(const QStringList &arguments);

// The text --help prints.
QString helpText();

}  // namespace velmora::cli
