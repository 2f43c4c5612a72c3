// The window's search run over the real engine with its drawings read ahead
// on worker threads: rows and boxes are those of a run that reads each
// drawing at its turn, whatever the user does during the run and whatever
// becomes of the files read ahead; Stop drops what was read ahead.
#include "drawing_writer.h"
#include "filelist/filelistmodel.h"
#include "filetree.h"
#include "heldreader.h"
#include "results/resultsmodel.h"
#include "scripteddialogs.h"
#include "search/engineserver.h"
#include "startedwindow.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>

namespace velmora {
namespace {

using search::ReadAheadLimits;
using testing::writeBytes;

QByteArray drawingWith(const QStringList &pageTexts, bool xml = false)
{
    testing::DrawingSpec spec;
    for (int p = 0; p < pageTexts.size(); ++p) {
        testing::PageSpec page;
        page.name = QStringLiteral("Page-%1").arg(p + 1);
        page.shapes.push_back(testing::ShapeSpec::withText(pageTexts[p]));
        page.shapes.push_back(testing::ShapeSpec::withText(QStringLiteral("nothing here")));
        spec.pages.push_back(page);
    }
    return xml ? testing::writeVdx(spec) : testing::writeVsdx(spec);
}

// Replaces path at once (a rename over it), as an editor saving does.
void replaceWith(const QString &path, const QByteArray &bytes)
{
    const QString next = path + QStringLiteral(".next");
    writeBytes(next, bytes);
    ASSERT_EQ(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()), 0);
}

// What a run showed: its rows and every box, in order.
struct Shown {
    QStringList rows;
    QStringList boxes;
    bool operator==(const Shown &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Shown &shown)
{
    return out << "rows:\n  " << shown.rows.join(QStringLiteral("\n  ")).toStdString() << "\nboxes:\n  "
               << shown.boxes.join(QStringLiteral("\n  ")).toStdString();
}

class ReadAheadRun : public ::testing::Test,
                     public testing::WindowUnderTest<search::EngineServer, testing::ScriptedDialogs> {
protected:
    QTemporaryDir folder;
    // The server of the window under test; TearDown closes the window, then
    // ends it.
    std::unique_ptr<search::EngineServer> engine;

    search::EngineServer &engineWith(ReadAheadLimits limits, search::DrawingReadAhead::Reader reader = {})
    {
        window.reset();
        engine = std::make_unique<search::EngineServer>(limits, std::move(reader));
        return *engine;
    }

    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        writeBytes(path, bytes);
        return path;
    }

    // Good drawings of both formats, one listed twice, among an unreadable
    // one, a missing one and a folder; the unreadable one shows the first box.
    QStringList mixedList()
    {
        QStringList good;
        for (int i = 1; i <= 10; ++i) {
            QStringList pages{QStringLiteral("valve %1 on the left, valve on the right").arg(i)};
            if (i % 3 == 0)
                pages << QStringLiteral("second page valve %1").arg(i);
            good << put(QStringLiteral("good-%1.%2").arg(i).arg(i % 2 ? "vsdx" : "vdx"), drawingWith(pages, i % 2 == 0));
        }
        const QString unreadable = put(QStringLiteral("unreadable.vsd"), "not a drawing\n");
        const QString missing = folder.filePath(QStringLiteral("missing.vsdx"));
        QFile::remove(missing);
        const QString aFolder = folder.filePath(QStringLiteral("folder.vsdx"));
        QDir().mkpath(aFolder);
        return {good[0], good[1], unreadable, good[2], missing, good[3], good[4], good[1],
                aFolder, good[5], good[6], good[7], good[8], good[9]};
    }

    Shown shown() const
    {
        Shown s;
        for (const auto &row : window->results().rows())
            s.rows << row.file + u'|' + row.page + u'|' + row.text;
        s.boxes = dialogs.messages();
        return s;
    }

    // A window over `server` with `list` in its file list and "valve" to
    // search for; nothing asked so far.
    void prepare(search::EngineServer &on, const QStringList &list)
    {
        startWindow(&on);
        for (const QString &path : list)
            window->fileList().AddFileEntry(path);
        window->text1()->setText(QStringLiteral("valve"));
        dialogs.calls.clear();
    }

    // At every box the workers are let read what was announced, so the
    // drawings after it are surely read ahead. At the first box of all,
    // `action` is then handed to the run's next yield, as a click during the
    // run would be.
    void atFirstBox(std::function<void()> action)
    {
        dialogs.onCall = [this, action = std::move(action)](const testing::DialogCall &) mutable {
            engine->readAhead().settle();
            if (action)
                QMetaObject::invokeMethod(window.get(), std::exchange(action, nullptr), Qt::QueuedConnection);
        };
    }

    void TearDown() override
    {
        dialogs.onCall = {};
        window.reset();
        engine.reset();
    }
};

const qint64 kPlenty = qint64(1) << 30;

TEST_F(ReadAheadRun, RowsAndBoxesAreThoseOfARunThatReadsEachDrawingAtItsTurn)
{
    const QStringList list = mixedList();
    const struct {
        const char *name;
        // What happens in the yield after the first box; nothing when null.
        std::function<void(MainWindow &)> action;
        bool startAgain;
    } scenarios[] = {
        {"a whole run", nullptr, false},
        {"Stop, then Start", [](MainWindow &w) { w.pushButton(7)->click(); }, true},
        {"Stop and Start in the same yield",
         [](MainWindow &w) {
             w.pushButton(7)->click();
             w.pushButton(7)->click();
         },
         false},
        {"entries read ahead removed",
         [](MainWindow &w) {
             w.fileList().removeEntry(7);
             w.fileList().removeEntry(6);
         },
         false},
        {"entries reordered", [](MainWindow &w) { w.fileList().swapEntries(4, 13); }, false},
        {"an entry added", [list](MainWindow &w) { w.fileList().AddFileEntry(list[0] + QStringLiteral(".late")); }, false},
        {"the results' Clear List", [](MainWindow &w) { w.pushButton2Click(); }, false},
        {"drawings deleted before their turn",
         [list](MainWindow &) {
             QFile::remove(list[3]);
             QFile::remove(list[6]);
         },
         false},
        {"drawings replaced by a broken one before their turn",
         [list](MainWindow &) {
             writeBytes(list[5], "no drawing either\n");  // written over in place
             replaceWith(list[3], "not a drawing\n");
         },
         false},
        {"drawings replaced by another readable one before their turn",
         [list](MainWindow &) {
             writeBytes(list[6], drawingWith({QStringLiteral("valve written over in place, a longer text")}));
             replaceWith(list[5], drawingWith({QStringLiteral("a renamed valve"), QStringLiteral("valve")}, true));
         },
         false},
        {"a missing drawing created before its turn",
         [list](MainWindow &) { writeBytes(list[4], drawingWith({QStringLiteral("late valve")})); }, false},
        {"Stop, then the file list's Clear List",
         [](MainWindow &w) {
             w.pushButton(7)->click();
             w.pushButton9Click();
         },
         false},
    };
    const ReadAheadLimits readingAhead[] = {
        {1, 1, kPlenty},
        {4, 8, 1},  // the bound is passed by any drawing read
        ReadAheadLimits::forThisMachine(),
    };

    const auto run = [&](const auto &scenario, ReadAheadLimits limits, long long *readAhead) {
        EXPECT_EQ(mixedList(), list) << "every drawing as it was before the run";
        search::EngineServer &on = engineWith(limits);
        prepare(on, list);
        atFirstBox(scenario.action ? std::function<void()>([this, &scenario] { scenario.action(*window); }) : nullptr);
        click(7);
        if (scenario.startAgain)
            click(7);
        const Shown result = shown();
        on.readAhead().settle();
        EXPECT_EQ(on.readAhead().status().announced, 0) << "nothing stays announced after a run";
        EXPECT_EQ(on.readAhead().status().bytesWaiting, 0);
        if (readAhead)
            *readAhead = on.readAhead().status().started;
        TearDown();
        return result;
    };

    for (const auto &scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const Shown atItsTurn = run(scenario, ReadAheadLimits{}, nullptr);
        ASSERT_FALSE(atItsTurn.boxes.isEmpty());
        for (const ReadAheadLimits &limits : readingAhead) {
            SCOPED_TRACE(::testing::Message() << limits.threads << " threads, " << limits.depth << " ahead, "
                                              << limits.bytes << " bytes");
            long long readAhead = 0;
            EXPECT_EQ(run(scenario, limits, &readAhead), atItsTurn);
            EXPECT_GT(readAhead, 0) << "the workers read some of them";
        }
    }
}

TEST_F(ReadAheadRun, StopDropsWhatWasReadAheadAndNoFurtherReadStarts)
{
    const QStringList list = mixedList();
    search::EngineServer &on = engineWith({2, 4, kPlenty});
    prepare(on, list);
    long long startedAtStop = -1;
    int announcedAtStop = -1;
    atFirstBox([&] {
        window->pushButton(7)->click();
        startedAtStop = on.readAhead().status().started;
        announcedAtStop = on.readAhead().status().announced;
    });
    click(7);
    on.readAhead().settle();
    EXPECT_EQ(announcedAtStop, 0);
    EXPECT_EQ(on.readAhead().status().started, startedAtStop) << "the run read the drawing it still opened itself";
    EXPECT_EQ(on.readAhead().status().bytesWaiting, 0);
    // The stop was handled in the yield before the fourth drawing, which
    // the run still searched.
    EXPECT_EQ(window->results().rows().back().file, list[3]);

    const long long startedAfterStop = on.readAhead().status().started;
    click(7);
    EXPECT_EQ(dialogs.messages().last(), "Done.");
    EXPECT_GT(on.readAhead().status().started, startedAfterStop) << "a new run reads ahead again";
}

QStringList rowTexts(const MainWindow &window)
{
    QStringList texts;
    for (const auto &row : window.results().rows())
        texts << row.text;
    return texts;
}

TEST_F(ReadAheadRun, ADrawingReplacedAfterItsReadAheadBeganGivesWhatItHoldsAtItsTurn)
{
    const QByteArray before = drawingWith({QStringLiteral("old valve")});
    const QByteArray after = drawingWith({QStringLiteral("new valve"), QStringLiteral("new valve too")});
    const struct {
        const char *when;
        bool holdTheRead;  // replaced while the worker waits to read it
        std::size_t reads;
    } cases[] = {
        {"after it was read ahead", false, 2},
        {"while it is read ahead", true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        const QString first = put(QStringLiteral("first.vsdx"), drawingWith({QStringLiteral("first valve")}));
        const QString replaced = put(QStringLiteral("replaced.vsdx"), before);
        const QString unreadable = put(QStringLiteral("unreadable.vsd"), "not a drawing\n");
        testing::HeldReader reader([](const QString &path) { return drawing::readDrawingFile(path); });
        if (c.holdTheRead)
            reader.hold(replaced);
        search::EngineServer &on = engineWith({2, 4, kPlenty}, reader.reader());
        prepare(on, {unreadable, first, replaced});
        // At the unreadable drawing's first box the other two are announced.
        bool done = false;
        dialogs.onCall = [&](const testing::DialogCall &) {
            if (std::exchange(done, true))
                return;
            if (c.holdTheRead) {
                reader.waitUntilStarted(replaced);
                replaceWith(replaced, after);
                reader.release(replaced);
            } else {
                reader.waitUntilFinished(replaced);
                replaceWith(replaced, after);
            }
        };
        click(7);
        EXPECT_EQ(rowTexts(*window), (QStringList{"first valve", "new valve", "new valve too"}));
        EXPECT_EQ(reader.readers(replaced).size(), c.reads) << "read ahead, and again only when it changed since";
        EXPECT_EQ(dialogs.messages().last(), "Done.");
        TearDown();
    }
}

TEST_F(ReadAheadRun, ADrawingReplacedOverAndOverDuringTheRunGivesWholeContentEachTime)
{
    const QString path = put(QStringLiteral("busy.vsdx"), drawingWith({QStringLiteral("old valve")}));
    const QByteArray versions[] = {drawingWith({QStringLiteral("new valve")}), drawingWith({QStringLiteral("old valve")})};
    const int times = 40;
    search::EngineServer &on = engineWith({2, 4, kPlenty});
    prepare(on, QStringList(times, path));

    std::atomic<bool> running = true;
    std::thread writer([&] {
        for (int n = 0; running; ++n)
            replaceWith(path, versions[n % 2]);
    });
    click(7);
    running = false;
    writer.join();

    const QStringList texts = rowTexts(*window);
    EXPECT_EQ(texts.size(), times);
    for (const QString &text : texts)
        EXPECT_TRUE(text == "old valve" || text == "new valve") << text.toStdString();
    EXPECT_EQ(dialogs.messages(), QStringList{"Done."});
}

}  // namespace
}  // namespace velmora
