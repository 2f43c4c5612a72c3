/*
 * Turns the window's raw arguments into a WindowArguments: argv and the working folder are decoded
 * as native paths, then parseWindowArguments sorts them into paths, a help or version request, or
 * a usage error. The help and version texts are the fixed strings those two actions print.
 */
#include "app/commandline.h"

#include "common/nativepath.h"

#include <QDir>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace velmora {

WindowArguments parseWindowArguments(const QStringList &arguments, const QString &workingFolder)
{
    WindowArguments parsed;
    bool onlyPaths = false;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        // A lone "-" counts as a path. A relative path is joined to the working folder and
        // cleaned, so "a/../b" from /w becomes /w/b.
        if (onlyPaths || argument == u"-" || !argument.startsWith(u'-')) {
            parsed.paths << (QDir::isAbsolutePath(argument)
                                 ? argument
                                 : QDir::cleanPath(workingFolder + QLatin1Char('/') + argument));
        } else if (argument == u"--") {
            onlyPaths = true;
        } else if (argument == u"-h" || argument == u"--help") {
            // Returns at once with no paths, even after an unknown option or after paths were
            // gathered.
            return {WindowArguments::Action::Help, {}, {}};
        } else if (argument == u"--version") {
            return {WindowArguments::Action::Version, {}, {}};
        } else if (parsed.error.isEmpty()) {
            parsed.error = QStringLiteral("unknown option %1").arg(argument);
        }
    }
    if (!parsed.error.isEmpty())
        parsed.action = WindowArguments::Action::UsageError;
    return parsed;
}

QStringList windowArguments(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << common::decodeNativePath(argv[i], qsizetype(std::strlen(argv[i])));
    return arguments;
}

QString workingFolder()
{
    // With a null buffer getcwd allocates one that has to be freed; if it fails, Qt's own idea of
    // the current folder is used instead.
    char *folder = ::getcwd(nullptr, 0);
    if (!folder)
        return QDir::currentPath();
    const QString decoded = common::decodeNativePath(folder, qsizetype(std::strlen(folder)));
    std::free(folder);
    return decoded;
}

QString windowHelpText()
{
    return QStringLiteral(
        "Usage: velmora [PATH]...\n"
        "\n"
        "Opens the Velmora window, which searches the shape text of a list of Visio\n"
        "drawings. Each PATH goes into the window's file list once the window has\n"
        "started, as if it had been dropped there: a folder adds every file of its\n"
        "tree, a file is added as it is, a path that does not exist is left out. A\n"
        "relative PATH is taken against the working folder.\n"
        "\n"
        "  -h, --help     show this text\n"
        "      --version  show the version\n"
        "  --             what follows is a path, even if it starts with '-'\n"
        "\n"
        "For searches without a window, see velmora-search(1).\n");
}

QString windowVersionText()
{
    // VELMORA_VERSION is a string literal pasted into the text when the program is built.
    return QStringLiteral("velmora " VELMORA_VERSION "\n");
}

}  // namespace velmora
