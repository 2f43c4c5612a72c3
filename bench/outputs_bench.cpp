// The output buttons over a long results list, through the real window:
// "Save Results As Text File", "Copy Results To Clipboard", "Save Results As
// Excel File" and "Open All Files". Each yields to the message loop per row
// and per field, as the window does, so this prints what a big list costs.
//
//   outputs_bench [ROWS]
//
// With BENCH_HIDDEN set the window is not shown, which leaves out painting.
// Each line also gives the longest time the window went without handling
// its events during that click.
#include "app/mainwindow.h"
#include "app/outputs.h"
#include "pausemeter.h"
#include "results/resultsmodel.h"
#include "search/engineserver.h"
#include "startedwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

using namespace velmora;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir work;
    testing::WindowUnderTest<search::EngineServer, testing::ScriptedDialogs> started;
    testing::ScriptedDialogs &dialogs = started.dialogs;
    started.programPath = work.path();
    MainWindow &window = started.startWindow();
    window.outputs().setWorkbookFolder(work.path());
    window.outputs().setSpreadsheetProbe([] { return true; });
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        started.showWindow();

    results::ResultsModel &list = window.results();
    for (int i = 0; i < rows; ++i) {
        list.AddResultRow(QStringLiteral("/drawings/site %1/plan-%2.vsdx").arg(i % 7).arg(i % 50),
                          QStringLiteral("Page-%1").arg(i % 9 + 1),
                          QStringLiteral("...cable tray %1 = north riser ...").arg(i));
        if (i % 2 == 0)
            list.setResultChecked(i + 1, true);
    }
    app.processEvents();

    auto time = [&](const char *what, int button, auto &&prepare) {
        prepare();
        const std::size_t callsBefore = dialogs.calls.size();
        QElapsedTimer timer;
        timer.start();
        double longestPause = 0;
        {
            bench::PauseMeter meter;
            window.pushButton(button)->click();
            longestPause = meter.longestMs();
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("%-28s %9.1f ms  %8.2f us/row  (%zu dialog calls; longest pause in events %.1f ms)\n", what, ms,
                    ms * 1000 / rows, dialogs.calls.size() - callsBefore, longestPause);
    };

    std::printf("%d rows, window %s\n", rows, window.isVisible() ? "shown" : "hidden");
    const QString textPath = work.filePath(QStringLiteral("results.txt"));
    time("save as text file", 4, [&] { dialogs.saveResults.push_back(textPath); });
    std::printf("%-28s %9lld bytes\n", "  text file", QFileInfo(textPath).size());
    time("copy to clipboard", 8, [] {});
    std::printf("%-28s %9lld characters\n", "  clipboard", qint64(QApplication::clipboard()->text().size()));
    time("save as Excel file", 13, [] {});
    for (const QString &name : QDir(work.path()).entryList({QStringLiteral("*.xlsx")}))
        std::printf("%-28s %9lld bytes\n", "  workbook", QFileInfo(work.filePath(name)).size());
    time("open all files", 11, [] {});
    return 0;
}
