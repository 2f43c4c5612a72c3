// The folder scan through the window against `find DIR -type f` on the same
// generated tree, warm cache, best of several runs each.
//
//   folderscan_bench [FILES] [FOLDERS] [RUNS]
//
// Defaults: 100000 files, 5000 folders, 5 runs.
//
// The tree (default 100,000 files in 5,000 folders) is made under /tmp and
// removed at the end. Figures are printed; nothing is asserted.
#include "app/filesources.h"
#include "app/mainwindow.h"
#include "filelist/filelistmodel.h"
#include "folderwalk/folderscan.h"
#include "search/engineserver.h"
#include "startedwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace velmora;

namespace {

// Folders three levels deep (top, middle, leaves), files spread evenly, with
// the extensions and letter cases real shares have.
int makeTree(const QString &root, int files, int folders)
{
    QStringList paths;
    const int top = std::max(1, folders / 100);
    for (int t = 0; t < top && paths.size() < folders; ++t) {
        const QString a = QStringLiteral("%1/Project %2").arg(root).arg(t, 3, 10, QLatin1Char('0'));
        paths << a;
        for (int m = 0; m < 9 && paths.size() < folders; ++m) {
            const QString b = QStringLiteral("%1/Area-%2").arg(a).arg(m);
            paths << b;
            for (int l = 0; l < 10 && paths.size() < folders; ++l)
                paths << QStringLiteral("%1/Rev %2").arg(b).arg(l);
        }
    }
    // Any folders still missing go flat under the root.
    for (int extra = 0; paths.size() < folders; ++extra)
        paths << QStringLiteral("%1/Extra %2").arg(root).arg(extra);
    static const char *const extensions[] = {"vsd", "VSDX", "vdx", "pdf", "Vsd"};
    int made = 0;
    for (int f = 0; f < paths.size(); ++f) {
        QDir().mkpath(paths[f]);
        const int here = files / int(paths.size()) + (f < files % int(paths.size()) ? 1 : 0);
        for (int i = 0; i < here; ++i) {
            QFile file(QStringLiteral("%1/Drawing %2.%3").arg(paths[f]).arg(i).arg(QLatin1String(extensions[i % 5])));
            if (file.open(QIODevice::WriteOnly))
                ++made;
        }
    }
    return made;
}

double timeFind(const QString &root)
{
    const QByteArray command = "find '" + QFile::encodeName(root) + "' -type f > /dev/null";
    QElapsedTimer timer;
    timer.start();
    if (std::system(command.constData()) != 0)
        std::fprintf(stderr, "find failed\n");
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int folders = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;

    QTemporaryDir tree(QStringLiteral("/tmp/velmora-folderscan-XXXXXX"));
    QElapsedTimer timer;
    timer.start();
    const int made = makeTree(tree.path(), files, folders);
    std::printf("tree: %d files in %d folders under %s (made in %.1f s)\n", made, folders + 1,
                qPrintable(tree.path()), double(timer.elapsed()) / 1000);

    timeFind(tree.path());  // warms the cache
    double findBest = 1e18;

    testing::WindowUnderTest<search::EngineServer, testing::ScriptedDialogs> started;
    testing::ScriptedDialogs &dialogs = started.dialogs;
    MainWindow &window = started.startWindow();
    started.showWindow();
    QCoreApplication::processEvents();

    // What the walk's yields cost: three per folder.
    timer.restart();
    for (int i = 0; i < 3 * folders; ++i)
        QCoreApplication::processEvents();
    const double yields = double(timer.nsecsElapsed()) / 1e6;

    double walkBest = 1e18, foldersBest = 1e18;
    int walked = 0;
    for (int r = 0; r < runs; ++r) {
        QStringList list{tree.path() + QLatin1Char('/')};
        std::vector<QString> found;
        found.reserve(std::size_t(made));
        timer.restart();
        const folderwalk::FileSystem::ScanScope scan(folderwalk::diskFileSystem());
        folderwalk::FolderWalk(dialogs, window.applicationTitle()).GetSubDirectories2016(list, true);
        foldersBest = std::min(foldersBest, double(timer.nsecsElapsed()) / 1e6);
        folderwalk::AddFolderFiles(list, QStringLiteral("*.*"), folderwalk::diskFileSystem(),
                                 [&](const QStringList &paths) { found.insert(found.end(), paths.begin(), paths.end()); });
        walkBest = std::min(walkBest, double(timer.nsecsElapsed()) / 1e6);
        walked = int(found.size());
    }

    // find and the scan take turns, so a busy machine slows both alike.
    double scanBest = 1e18;
    int added = 0;
    for (int r = 0; r < runs; ++r) {
        findBest = std::min(findBest, timeFind(tree.path()));
        window.fileList().clear();
        QCoreApplication::processEvents();
        dialogs.inputs.push_back(QStringLiteral("*"));
        dialogs.folderResults.push_back(tree.path());
        timer.restart();
        window.pushButton(6)->click();
        scanBest = std::min(scanBest, double(timer.nsecsElapsed()) / 1e6);
        added = window.fileList().count();
    }

    std::printf("find -type f:            %8.1f ms\n", findBest);
    std::printf("  of which folder walk:  %8.1f ms (%d yields alone: %.1f ms)\n", foldersBest, 3 * folders, yields);
    std::printf("walk only (no list):     %8.1f ms  %d files  %.2fx find\n", walkBest, walked, walkBest / findBest);
    std::printf("\"Add All\" in the window: %8.1f ms  %d files  %.2fx find\n", scanBest, added, scanBest / findBest);
    if (added != made || walked != made)
        std::printf("MISMATCH: made %d, walked %d, added %d\n", made, walked, added);
    return added == made ? 0 : 1;
}
