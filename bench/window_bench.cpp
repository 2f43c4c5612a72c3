// The search run through the window against the engine alone, over the same
// generated drawings. The window adds a fresh engine instance per drawing,
// the step runner, a yield with a repaint per drawing and the results model;
// this prints how much that costs, with each drawing read at its turn and
// with the next drawings read ahead on every core.
//
//   window_bench [--text TEXT] [DRAWINGS] [ROWS]
//   window_bench [--text TEXT] --from DIR [ROWS]
//   window_bench --write DIR [DRAWINGS]
//
// --from searches every file of DIR (sorted by name) instead of generated
// drawings; --write only writes the generated drawings into DIR, so other
// benchmarks can time the very same set. TEXT is what is searched for
// (default: this).
//
// With BENCH_HIDDEN set the window is not shown, which leaves out painting.
//
// It also times adding ROWS rows to the results list of a shown window
// (none when ROWS is 0).
#include "app/mainwindow.h"
#include "drawing/drawing.h"
#include "drawing_writer.h"
#include "filelist/filelistmodel.h"
#include "results/resultsmodel.h"
#include "search/engineserver.h"
#include "search/occurrence.h"
#include "startedwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>

using namespace velmora;

namespace {

testing::DrawingSpec sampleDrawing(int index)
{
    testing::DrawingSpec spec;
    for (int p = 1; p <= 3; ++p) {
        testing::PageSpec page;
        page.name = QStringLiteral("Page-%1").arg(p);
        for (int s = 1; s <= 30; ++s) {
            const QString text = s % 5 == 0 ? QStringLiteral("Router %1 links this floor to the core").arg(s)
                                            : QStringLiteral("Desk %1-%2").arg(index).arg(s);
            page.shapes.push_back(testing::ShapeSpec::withText(text));
        }
        spec.pages.push_back(page);
    }
    spec.cellsPerShape = 12;
    return spec;
}

double engineAlone(const QStringList &files, const QString &term, long &rows)
{
    QElapsedTimer timer;
    timer.start();
    rows = 0;
    const search::Matcher matcher({term}, search::CaseMode::IgnoreCase);
    for (const QString &file : files) {
        const drawing::ReadResult result = drawing::readDrawingFile(file);
        for (const drawing::Page &page : result.drawing.pages) {
            for (const drawing::Shape &shape : page.shapes) {
                matcher.forEach(shape.text, [&](qsizetype, int, const QString &) {
                    ++rows;
                    return true;
                });
            }
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

// Writes the generated drawings into `dir` and adds their paths to `files`;
// false when one cannot be written.
bool writeGenerated(const QString &dir, int drawings, QStringList &files)
{
    for (int i = 0; i < drawings; ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("drawing-%1.vsdx").arg(i, 5, 10, QLatin1Char('0')));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(testing::writeVsdx(sampleDrawing(i))) < 0)
            return false;
        files << path;
    }
    return true;
}

struct WindowRun {
    double seconds = 0;
    double threadSeconds = 0;  // processor time of the window's thread
    double waitedSeconds = 0;  // the window's thread ready to run, without a processor
    int rows = 0;
    long long readAhead = 0;
    double stopToIdleMs = -1;
};

// How long the calling thread has waited for a processor while it could
// run (Linux scheduler statistics); 0 when they cannot be read.
double waitedForProcessor()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() / 1e9 : 0;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString from, writeTo;
    QString term = QStringLiteral("this");
    QStringList counts;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (hasValue && std::strcmp(argv[i], "--from") == 0)
            from = QString::fromLocal8Bit(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--write") == 0)
            writeTo = QString::fromLocal8Bit(argv[++i]);
        else if (hasValue && std::strcmp(argv[i], "--text") == 0)
            term = QString::fromLocal8Bit(argv[++i]);
        else
            counts << QString::fromLocal8Bit(argv[i]);
    }
    // With --from the only count is ROWS.
    if (!from.isEmpty())
        counts.prepend(QString());
    const int drawings = counts.size() > 0 ? counts[0].toInt() : 2000;
    const int rowsToAdd = counts.size() > 1 ? counts[1].toInt() : 100000;

    QTemporaryDir dir;
    QStringList files;
    if (!writeTo.isEmpty()) {
        if (!QDir().mkpath(writeTo) || !writeGenerated(writeTo, drawings, files)) {
            std::fprintf(stderr, "window_bench: cannot write the drawings into %s\n", qPrintable(writeTo));
            return 1;
        }
        std::printf("%d drawings written into %s\n", drawings, qPrintable(writeTo));
        return 0;
    }
    if (!from.isEmpty()) {
        const QDir source(from);
        for (const QString &name : source.entryList(QDir::Files, QDir::Name))
            files << source.filePath(name);
        if (files.isEmpty()) {
            std::fprintf(stderr, "window_bench: no drawings in %s\n", qPrintable(from));
            return 1;
        }
    } else if (!writeGenerated(dir.path(), drawings, files)) {
        return 1;
    }

    long engineRows = 0;
    engineAlone(files, term, engineRows);  // warm the file cache
    const double engineSeconds = engineAlone(files, term, engineRows);

    // The servers outlive the windows over them.
    search::EngineServer atItsTurn(search::ReadAheadLimits{});
    const search::ReadAheadLimits limits = search::ReadAheadLimits::forThisMachine();
    search::EngineServer readingAhead(limits);
    testing::WindowUnderTest<search::EngineServer, testing::ScriptedDialogs> started;
    const bool shown = !qEnvironmentVariableIsSet("BENCH_HIDDEN");
    // One search through a new window over `server`, stopped halfway when
    // told.
    const auto searchThroughWindow = [&](search::EngineServer &server, bool stopHalfway = false) {
        MainWindow &window = started.startWindow(&server);
        if (shown)
            started.showWindow();
        for (const QString &file : files)
            window.fileList().AddFileEntry(file);
        window.text1()->setText(term);
        WindowRun run;
        QElapsedTimer sinceStop;
        // Looks at every yield whether the run is halfway.
        QTimer halfway;
        if (stopHalfway) {
            halfway.setInterval(0);
            QObject::connect(&halfway, &QTimer::timeout, [&] {
                if (window.progressValue() < 50)
                    return;
                halfway.stop();
                sinceStop.start();
                window.pushButton(7)->click();
            });
            halfway.start();
        }
        const double threadStart = threadSeconds();
        const double waitedStart = waitedForProcessor();
        QElapsedTimer timer;
        timer.start();
        window.pushButton(7)->click();
        run.seconds = timer.nsecsElapsed() / 1e9;
        run.stopToIdleMs = sinceStop.isValid() ? sinceStop.nsecsElapsed() / 1e6 : -1;
        run.threadSeconds = threadSeconds() - threadStart;
        run.waitedSeconds = waitedForProcessor() - waitedStart;
        run.rows = window.results().ResultCount();
        run.readAhead = server.readAhead().status().started;
        return run;
    };
    const WindowRun plain = searchThroughWindow(atItsTurn);
    const WindowRun ahead = searchThroughWindow(readingAhead);
    const WindowRun stopped = searchThroughWindow(readingAhead, true);
    MainWindow &window = *started.window;

    if (from.isEmpty())
        std::printf("drawings                 %d (3 pages x 30 shapes each)\n", drawings);
    else
        std::printf("drawings                 %lld (from %s)\n", static_cast<long long>(files.size()), qPrintable(from));
    std::printf("engine alone             %.3f s  (%ld rows)\n", engineSeconds, engineRows);
    std::printf("window, read at turn     %.3f s  (%d rows, window thread busy %.3f s, waited for a core %.3f s)\n",
                plain.seconds, plain.rows, plain.threadSeconds, plain.waitedSeconds);
    std::printf("window, read ahead       %.3f s  (%d rows, window thread busy %.3f s, waited for a core %.3f s)\n",
                ahead.seconds, ahead.rows, ahead.threadSeconds, ahead.waitedSeconds);
    std::printf("  %d threads, %d ahead, %lld drawings read by them\n", limits.threads, limits.depth, ahead.readAhead);
    std::printf("window / engine          %.2fx (read at turn %.2fx)\n", ahead.seconds / engineSeconds,
                plain.seconds / engineSeconds);
    std::printf("Stop halfway, read ahead %.1f ms from the click to the idle window (%d rows)\n", stopped.stopToIdleMs,
                stopped.rows);

    if (rowsToAdd <= 0)
        return 0;
    // The results list with many rows: adding them, then a repaint.
    window.results().ClearResults();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rowsToAdd; ++i)
        window.results().AddResultRow(files[i % files.size()], QStringLiteral("Page-1"),
                                      QStringLiteral("...Router 5 links this floor to the..."));
    const double addSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    window.repaint();
    QCoreApplication::processEvents();
    const double paintSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    window.results().ClearResults();
    const double clearSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("results rows             %d\n", rowsToAdd);
    std::printf("  add all                %.3f s (%.2f us a row)\n", addSeconds, addSeconds * 1e6 / rowsToAdd);
    std::printf("  repaint                %.1f ms\n", paintSeconds * 1e3);
    std::printf("  clear                  %.1f ms\n", clearSeconds * 1e3);
    return 0;
}
