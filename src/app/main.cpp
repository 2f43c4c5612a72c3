#include "app/commandline.h"
#include "app/filesources.h"
#include "app/mainwindow.h"
#include "app/qtdialogs.h"
#include "search/engineserver.h"

#include <QApplication>

#include <cstdio>

namespace {

// Prints a text of the command line and gives the exit status, or -1 when
// the window is to open.
int answerWithoutWindow(const velmora::WindowArguments &parsed)
{
    using Action = velmora::WindowArguments::Action;
    switch (parsed.action) {
    case Action::Help:
        std::fputs(velmora::windowHelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case Action::Version:
        std::fputs(velmora::windowVersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case Action::UsageError:
        std::fprintf(stderr, "velmora: %s\nTry 'velmora --help' for more information.\n",
                     parsed.error.toLocal8Bit().constData());
        return 2;
    case Action::Open:
        break;
    }
    return -1;
}

}  // namespace

int main(int argc, char *argv[])
{
    // --help and --version answer without a display, before the toolkit
    // starts; its own options are judged once it has taken them out.
    {
        const velmora::WindowArguments early =
            velmora::parseWindowArguments(velmora::windowArguments(argc, argv), QString());
        if (early.action == velmora::WindowArguments::Action::Help
            || early.action == velmora::WindowArguments::Action::Version)
            return answerWithoutWindow(early);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setDesktopFileName(QStringLiteral("velmora"));

    // The toolkit has taken its own options out of argv.
    const velmora::WindowArguments parsed =
        velmora::parseWindowArguments(velmora::windowArguments(argc, argv), velmora::workingFolder());
    if (const int status = answerWithoutWindow(parsed); status >= 0)
        return status;

    velmora::QtDialogs dialogs;
    velmora::search::EngineServer engine;
    velmora::MainWindow window(dialogs, engine);
    dialogs.setParent(&window);
    window.load();
    window.show();
    // After start-up, and after any box it showed: the paths are walked from
    // the event loop as a drop's are.
    window.fileSources().dropPathsLater(parsed.paths);
    return app.exec();
}
