// The window's command line, `velmora [PATH...]`: how a desktop's "Open With"
// and the desktop entry's %F hand drawings and folders to the window. The
// paths go into the file list as a drop of them would.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

struct WindowArguments {
    enum class Action { Open, Help, Version, UsageError };
    Action action = Action::Open;
    QStringList paths;  // absolute, in the order given
    QString error;      // for UsageError
};

// Parses the arguments after the program name. A relative path is taken
// against workingFolder; "--" makes what follows a path even when it starts
// with "-"; an empty argument names nothing and is left out. -h/--help and
// --version win wherever they stand before "--", so they also answer when
// the toolkit's own options (-platform, -style, ...) are still in the list.
WindowArguments parseWindowArguments(const QStringList &arguments, const QString &workingFolder);

// The arguments after the program name, and the working folder, as paths
// held by their bytes (common/nativepath.h): a name that is no valid UTF-8
// reaches the file list as the system knows it.
QStringList windowArguments(int argc, const char *const *argv);
QString workingFolder();

// The text --help prints.
QString windowHelpText();

// The text --version prints.
QString windowVersionText();

}  // namespace velmora
