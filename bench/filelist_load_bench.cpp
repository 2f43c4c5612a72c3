// A file list of many entries through the real window, with figures:
// adding them one by one and at once, looking one up, drag-to-reorder and
// double-click removal at both ends, clearing, and a whole search run over
// the list through the stand-in automation server (one page, one shape per
// drawing). For the run it also prints the longest time the window went
// without handling its events, which is what a user feels as a hang.
//
//   filelist_load_bench [ENTRIES]   (default 50000)
//
// With BENCH_HIDDEN set the window is not shown, which leaves out painting.
#include "app/mainwindow.h"
#include "fakeserver.h"
#include "filelist/filelistmodel.h"
#include "pausemeter.h"
#include "results/resultsmodel.h"
#include "startedwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <cstdio>

using namespace velmora;

namespace {

template <class Body>
double seconds(Body &&body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 50000;

    testing::WindowUnderTest<testing::FakeServer, testing::ScriptedDialogs> started;
    testing::FakeServer &server = started.server;
    MainWindow &window = started.startWindow();
    if (!qEnvironmentVariableIsSet("BENCH_HIDDEN"))
        started.showWindow();
    app.processEvents();
    filelist::FileListModel &list = window.fileList();

    QStringList paths;
    for (int i = 1; i <= entries; ++i) {
        paths << QStringLiteral("/share/drawings %1/plan-%2.vsdx").arg(i / 1000).arg(i);
        server.drawings[paths.last()] = {
            testing::FakePage{QStringLiteral("Page-1"), {QString(i % 100 == 0 ? "valve %1" : "pipe %1").arg(i)}}};
    }

    std::printf("%d entries, window %s\n", entries, window.isVisible() ? "shown" : "hidden");
    const double oneByOne = seconds([&] {
        for (const QString &path : std::as_const(paths))
            list.AddFileEntry(path);
        app.processEvents();
    });
    std::printf("add one by one             %8.3f s  (%.2f us an entry)\n", oneByOne, oneByOne * 1e6 / entries);
    const double clear = seconds([&] { window.pushButton(9)->click(); });
    std::printf("clear list                 %8.1f ms\n", clear * 1e3);
    const double atOnce = seconds([&] {
        list.AddFileEntries(paths);
        app.processEvents();
    });
    std::printf("add at once                %8.3f s\n", atOnce);
    bool found = true;
    const double lookup = seconds([&] { found = list.IsInFileList(QStringLiteral("/not/in/the/list.vsdx")); });
    std::printf("look up a missing path     %8.2f ms  (%s)\n", lookup * 1e3, found ? "found!" : "not found");

    constexpr int kMoves = 1000;
    const double moves = seconds([&] {
        for (int i = 0; i < kMoves; ++i) {
            const int from = i % 2 == 0 ? 1 : entries - 1;
            window.listView1MouseDown();
            window.listView1ItemClick(from);
            window.listView1MouseMove(from + 1, 330);
            window.listView1MouseUp();
        }
        app.processEvents();
    });
    std::printf("drag one row, x%d        %8.3f ms each\n", kMoves, moves * 1e3 / kMoves);
    const double removals = seconds([&] {
        for (int i = 0; i < kMoves; ++i) {
            const int at = i % 2 == 0 ? 1 : list.count();
            const QModelIndex index = list.index(at - 1, 0);
            window.listView1()->setCurrentIndex(index);
            window.listView1()->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
            window.listView1DoubleClick();
        }
        app.processEvents();
    });
    std::printf("double-click removal, x%d %8.3f ms each (%d left)\n", kMoves, removals * 1e3 / kMoves, list.count());

    window.pushButton(9)->click();
    list.AddFileEntries(paths);
    window.text1()->setText(QStringLiteral("valve"));
    double longestPause = 0;
    const double run = seconds([&] {
        bench::PauseMeter meter;
        window.pushButton(7)->click();
        longestPause = meter.longestMs();
    });
    std::printf("search run                 %8.3f s  (%.1f us a drawing, %d rows, %d instances started)\n", run,
                run * 1e6 / entries, window.results().ResultCount(), server.created);
    std::printf("  longest pause in events  %8.1f ms\n", longestPause);
    return 0;
}
