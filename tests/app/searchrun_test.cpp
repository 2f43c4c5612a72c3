/*
 * Drives whole search runs of the main window against a FakeServer whose drawings, open hook and
 * instance counters each test sets and then reads. ScriptedDialogs records every message box and
 * answers questions, so the tests compare box texts and counts. Many tests post work from
 * server.onOpen with Qt::QueuedConnection. That work is handled in the yield the run makes before
 * its next drawing, which lets a stop, a close, or changes to the text, options, sets or list land
 * in the middle of a run.
 */
#include "app/mainwindow.h"
#include "fakeserver.h"
#include "filelist/filelistmodel.h"
#include "results/resultsmodel.h"
#include "shell/errortrap.h"
#include "shell/settings.h"
#include "startedwindowfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace velmora {

using testing::DialogCall;
using testing::FakeDrawing;
using testing::FakePage;
using testing::FakeServer;
using testing::ScriptedDialogs;

namespace {

// One result row as the tests compare it; the defaulted equality lets whole vectors be checked
// with EXPECT_EQ.
struct Row {
    QString file, page, text;
    bool operator==(const Row &) const = default;
};

// Lets gtest print a Row in failure messages as its three fields.
std::ostream &operator<<(std::ostream &out, const Row &row)
{
    return out << '(' << row.file.toStdString() << " | " << row.page.toStdString() << " | "
               << row.text.toStdString() << ')';
}

class SearchRun : public testing::StartedWindow<FakeServer, ::testing::Test, ScriptedDialogs> {
protected:
    void SetUp() override
    {
        startWindow();
        // Start-up shows its own boxes, so messages() afterwards holds only what the test's runs
        // show.
        dialogs.calls.clear();
        server.created = 0;  // start-up's check of the engine
    }

    // The drawing is stored under the path before the path is listed, so the search finds it. A
    // path listed with AddFileEntry alone has no drawing and fails to open, which the failure
    // tests rely on.
    void addDrawing(const QString &path, FakeDrawing drawing)
    {
        server.drawings[path] = std::move(drawing);
        window->fileList().AddFileEntry(path);
    }
    // One drawing of one page with the given shape texts.
    void addShapes(const QString &path, std::vector<std::optional<QString>> shapes)
    {
        addDrawing(path, {FakePage{QStringLiteral("Page-1"), std::move(shapes)}});
    }

    void search(const QString &text)
    {
        window->text1()->setText(text);
        start();
    }
    // Button 7 serves as both Start and Stop; its text tells which, as expectIdle checks.
    void start() { window->pushButton(7)->click(); }

    std::vector<Row> rows() const
    {
        std::vector<Row> all;
        for (const auto &r : window->results().rows())
            all.push_back({r.file, r.page, r.text});
        return all;
    }
    // Only the text column, for tests where file and page do not matter.
    QStringList excerpts() const
    {
        QStringList texts;
        for (const auto &r : window->results().rows())
            texts << r.text;
        return texts;
    }

    // The state every finished, refused or stopped run must leave: the Start label, the default
    // pointer and the empty progress bar with its placeholder text.
    void expectIdle() const
    {
        EXPECT_EQ(window->pushButton(7)->text(), "Start Searching");
        EXPECT_EQ(window->pointer(), Pointer::Default);
        EXPECT_EQ(window->progressValue(), 0);
        EXPECT_EQ(window->progressText(), "Progress Bar");
    }
};

}  // namespace

TEST_F(SearchRun, AnEmptyFileListIsRefusedAndTheResultsStay)
{
    // The refusal comes before the old rows are cleared and before any engine instance is created,
    // so this row survives.
    window->results().AddResultRow("old.vsd", "P", "kept");
    search("visio");
    EXPECT_EQ(dialogs.messages(), QStringList{"No files added."});
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(window->results().ResultCount(), 1);
    EXPECT_EQ(server.created, 0);
    expectIdle();
}

TEST_F(SearchRun, ASearchTextOfSpacesIsRefusedButSpacesAroundLettersCount)
{
    addShapes("/d/a.vsd", {QString("xab x ab")});
    // Text made only of spaces counts as empty. Text with letters is searched as typed, so " ab"
    // matches in "xab x ab" only where a space stands before "ab".
    search("   ");
    EXPECT_EQ(dialogs.messages(), QStringList{"You forgot to input search text"});
    EXPECT_EQ(server.created, 0);
    expectIdle();

    dialogs.calls.clear();
    search(" ab");
    EXPECT_EQ(excerpts(), QStringList{"xab x ab"}) << "only the occurrence with the space";
    EXPECT_EQ(dialogs.messages(), QStringList{"Done."});
    expectIdle();
}

TEST_F(SearchRun, MultipleModeWithNoSetsOpensEveryDrawingAndFindsNothing)
{
    addShapes("/d/a.vsd", {QString("alpha")});
    addShapes("/d/b.vsd", {QString("beta")});
    // With no sets listed, each drawing is still opened and closed once and nothing is found.
    window->combo1GotFocus();
    start();
    EXPECT_EQ(server.opened, (QStringList{"/d/a.vsd", "/d/b.vsd"}));
    EXPECT_EQ(server.closedDocuments, 2);
    EXPECT_EQ(server.live, 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(dialogs.messages(), QStringList{"Done."});
}

TEST_F(SearchRun, OccurrencesDoNotOverlapAndFollowTheExcerptRule)
{
    // The 36 characters put "KLM" at 0-based 20, so ten characters on each side run from A to W
    // and both ends get dots. "XYZ" ends the text, so the excerpt has no trailing dots. "234" is
    // too near the front for ten before, yet the excerpt still spans 23 characters, from 0 through
    // M.
    const QString digitsAndLetters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const struct {
        QString text;
        QString term;
        // "aa" in "aaaa" is found at 0 and 2 only, giving two whole-text excerpts.
        // "abcdefghijklmn" gets trailing dots although all 14 characters show, because more than
        // ten characters follow the match. With the match at 10 in the last case, leading dots
        // appear though nothing before 0 is cut.
        QStringList excerpts;
    } cases[] = {
        {"aaaa", "aa", {"aaaa", "aaaa"}},
        {digitsAndLetters, "KLM", {"...ABCDEFGHIJKLMNOPQRSTUVW..."}},
        {digitsAndLetters, "XYZ", {"...NOPQRSTUVWXYZ"}},
        {digitsAndLetters, "234", {"0123456789ABCDEFGHIJKLM..."}},
        {"abc", "b", {"abc"}},
        {"abcdefghijklmn", "abc", {"abcdefghijklmn..."}},
        {"0123456789abcdefghijklmnopqrstu", "abc", {"...0123456789abcdefghijklm..."}},
    };
    for (const auto &c : cases) {
        window->fileList().clear();
        addShapes("/d/a.vsd", {c.text});
        search(c.term);
        EXPECT_EQ(excerpts(), c.excerpts) << c.text.toStdString() << " / " << c.term.toStdString();
    }
}

TEST_F(SearchRun, CaseCountsOnlyWithMatchCase)
{
    // Option 1 matches case and option 2 ignores it. Ignoring case covers accented and Greek
    // capitals too, so "ΣΟΦΟς" finds "σοφΟΣ" with the final sigma matched to Σ.
    addShapes("/d/a.vsd", {QString("VISIO drawing"), QString::fromUtf8("ÉTÉ σοφΟΣ")});
    const struct {
        int caseOption;
        const char *term;
        int rows;
    } cases[] = {
        {2, "visio", 1}, {1, "visio", 0}, {1, "VISIO", 1},
        {2, "été", 1},   {1, "été", 0},   {2, "ΣΟΦΟς", 1},
    };
    for (const auto &c : cases) {
        // The option is clicked before each search, so every case runs with its own setting.
        window->option(c.caseOption)->click();
        search(QString::fromUtf8(c.term));
        EXPECT_EQ(int(rows().size()), c.rows) << c.term << " option " << c.caseOption;
    }
}

TEST_F(SearchRun, RowsComeInFilePageShapeSetAndPositionOrder)
{
    addDrawing("/d/one.vsd", {FakePage{"Top", {QString("beta alpha beta"), QString("alpha")}},
                              FakePage{"Background", {QString("alpha")}}});
    addShapes("/d/two.vsd", {QString("no match"), QString("beta")});
    window->combo1()->addItem("beta");
    window->combo1()->addItem("alpha");
    window->combo1()->addItem("beta");  // a set listed twice is searched twice
    // Within each shape the listed sets are searched in list order, and each set's occurrences in
    // position order. So the first shape of Top gives beta twice, alpha once and beta twice again
    // before its second shape is searched.
    window->combo1GotFocus();
    start();
    const std::vector<Row> expected = {
        // beta at 1 and 12 (15 characters: the first excerpt still gets its
        // trailing dots), alpha at 6, beta again.
        {"/d/one.vsd", "Top", "beta alpha beta..."}, {"/d/one.vsd", "Top", "...eta alpha beta"},
        {"/d/one.vsd", "Top", "beta alpha beta"},    {"/d/one.vsd", "Top", "beta alpha beta..."},
        {"/d/one.vsd", "Top", "...eta alpha beta"},  {"/d/one.vsd", "Top", "alpha"},
        {"/d/one.vsd", "Background", "alpha"},    {"/d/two.vsd", "Page-1", "beta"},
        {"/d/two.vsd", "Page-1", "beta"},
    };
    EXPECT_EQ(rows(), expected);
}

TEST_F(SearchRun, StopDuringDrawingTwoOfFive)
{
    for (int i = 1; i <= 5; ++i)
        addShapes(QString("/d/%1.vsd").arg(i), {QString("hit %1").arg(i)});
    // The click arrives while drawing 1 is read and is handled in the yield
    // before drawing 2.
    server.onOpen = [&](const QString &path) {
        if (path == "/d/1.vsd")
            QMetaObject::invokeMethod(window.get(), [&] { window->pushButton(7)->click(); }, Qt::QueuedConnection);
        if (path == "/d/2.vsd") {
            // The stop branch has already reset what the user sees.
            EXPECT_EQ(window->pushButton(7)->text(), "Start Searching");
            EXPECT_EQ(window->pointer(), Pointer::Default);
        }
    };
    search("hit");
    // The stop resets the window in the yield, but the drawing whose turn followed is still opened
    // and its row kept. No later drawing opens.
    EXPECT_EQ(server.opened, (QStringList{"/d/1.vsd", "/d/2.vsd"}));
    EXPECT_EQ(excerpts(), (QStringList{"hit 1", "hit 2"}));
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "no Done. after a stop";
    EXPECT_EQ(server.live, 0);
    EXPECT_EQ(server.closedDocuments, 2);
    expectIdle();
}

TEST_F(SearchRun, ProgressShowsTheShareDoneAndTheFileName)
{
    for (const char *name : {"a.vsd", "b.vsd", "c.vsd", "d.vsd"})
        addShapes(QString("/d/") + name, {QString("x")});
    std::vector<double> seen;
    server.onOpen = [&](const QString &path) {
        seen.push_back(window->progressValue());
        EXPECT_EQ(window->progressText(), "Processing: " + path.mid(3));
        EXPECT_EQ(window->pointer(), Pointer::Busy);
        EXPECT_EQ(window->pushButton(7)->text(), "Stop Searching");
    };
    // The Done. box shows while the bar still reads 100 and the last file name, so the user sees
    // the finished state behind it.
    dialogs.onCall = [&](const DialogCall &call) {
        if (call.text == "Done.") {
            EXPECT_EQ(window->progressValue(), 100) << "the bar is reset after the message";
            // What the user sees behind the message is up to date.
            EXPECT_EQ(window->progressBar1()->value(), 100);
            EXPECT_EQ(window->progressBar1()->text(), "Processing: d.vsd");
            EXPECT_EQ(window->results().rowCount(), 4);
        }
    };
    search("x");
    // Before each open the value is the share of drawings reached so far: 1 of 4 is 25, and 4 of 4
    // is 100.
    EXPECT_EQ(seen, (std::vector<double>{25, 50, 75, 100}));
    expectIdle();
}

TEST_F(SearchRun, EveryBoxShowsEveryRowFoundSoFarAndTheDrawingAtHand)
{
    const struct {
        const char *name;
        int drawings;
        int broken;  // the drawing that cannot be opened, from 1
    } cases[] = {
        {"the second of two", 2, 2},
        {"half way through a long list", 307, 151},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window->fileList().clear();
        server.drawings.clear();
        for (int i = 1; i <= c.drawings; ++i) {
            const QString path = QStringLiteral("/d/%1.vsd").arg(i);
            // This path gets no drawing on the server, so opening it fails and shows boxes while
            // the run goes on.
            if (i == c.broken)
                window->fileList().AddFileEntry(path);
            else
                addShapes(path, {QStringLiteral("hit %1").arg(i)});
        }
        int boxes = 0;
        dialogs.onCall = [&](const DialogCall &call) {
            ++boxes;
            // What the views show, not only what the run holds.
            EXPECT_EQ(window->listView2()->model()->rowCount(), int(window->results().rows().size())) << call.text.toStdString();
            EXPECT_EQ(window->progressBar1()->text(), window->progressText());
            // The bar shows the value cut to an integer: 100 * 151 / 307 is about 49.19, so the
            // bar reads 49.
            EXPECT_EQ(window->progressBar1()->value(), int(window->progressValue()));
            if (call.text != "Done.") {
                // Every box about the broken drawing must come after the rows of all drawings
                // before it have reached the view.
                EXPECT_EQ(window->results().rows().size(), std::size_t(c.broken - 1));
                EXPECT_EQ(window->progressText(), QStringLiteral("Processing: %1.vsd").arg(c.broken));
                EXPECT_EQ(window->progressValue(), 100.0 * c.broken / c.drawings);
            }
        };
        search("hit");
        // The broken drawing shows at least one box, and Done. follows.
        EXPECT_GT(boxes, 1);
        EXPECT_EQ(window->results().rows().size(), std::size_t(c.drawings - 1));
        dialogs.onCall = {};
    }
}

TEST_F(SearchRun, AFileNameIsShownInTheProgressAsItIs)
{
    // QProgressBar's format treats %p, %v, %m and %% as placeholders; these names check that the
    // text shown is the name itself.
    for (const char *name : {"a #1 100%.vdx", "rate%p.vdx", "%v of %m%%.vsd"}) {
        SCOPED_TRACE(name);
        window->fileList().clear();
        addShapes(QStringLiteral("/d/") + name, {QString("x")});
        QString shown;
        dialogs.onCall = [&](const DialogCall &) { shown = window->progressBar1()->text(); };
        search("x");
        EXPECT_EQ(shown, QStringLiteral("Processing: ") + name);
        dialogs.onCall = {};
    }
}

TEST_F(SearchRun, PointingAtStopDoesNotLetTheListBeEmptiedDuringTheRun)
{
    for (int i = 1; i <= 4; ++i)
        addShapes(QString("/d/%1.vsd").arg(i), {QString("hit %1").arg(i)});
    server.onOpen = [&](const QString &path) {
        if (path != "/d/1.vsd")
            return;
        QMetaObject::invokeMethod(
            window.get(),
            [&] {
                // Hovering Stop gives the custom pointer. The clear button and the double-click on
                // the third entry that follow must leave the list untouched while the run goes on.
                window->hoverButton(7);
                ASSERT_EQ(window->pointer(), Pointer::Custom) << "the hand shows over Stop";
                window->hoverButton(9);
                window->pushButton(9)->click();
                window->listView1()->setCurrentIndex(window->listView1()->model()->index(2, 0));
                window->listView1DoubleClick();
            },
            Qt::QueuedConnection);
    };
    search("hit");
    EXPECT_EQ(window->fileList().count(), 4);
    EXPECT_EQ(excerpts(), (QStringList{"hit 1", "hit 2", "hit 3", "hit 4"}));
    EXPECT_EQ(dialogs.messages(), QStringList{"Done."});

    // Once the run is over, both remove again.
    window->listView1()->setCurrentIndex(window->listView1()->model()->index(0, 0));
    window->listView1DoubleClick();
    EXPECT_EQ(window->fileList().count(), 3);
    window->pushButton(9)->click();
    EXPECT_EQ(window->fileList().count(), 0);
}

TEST_F(SearchRun, AnUnreadableDrawingShowsItsBoxesAndTheRunGoesOn)
{
    addShapes("/d/good1.vsd", {QString("find me")});
    window->fileList().AddFileEntry("/d/broken.vsd");  // cannot be opened
    addShapes("/d/good2.vsd", {QString("find me too"), std::nullopt, QString("and me")});
    search("me");

    EXPECT_EQ(excerpts(), (QStringList{"find me", "find me too", "and me"}));
    // Takes the three digits after "at line " in each box that has them.
    QList<int> lines;
    for (const QString &box : dialogs.messages()) {
        const qsizetype at = box.indexOf("at line ");
        if (at >= 0)
            lines << box.mid(at + 8, 3).toInt();
    }
    // The open fails; every later step that needs the document, a page, a
    // shape or its characters fails in turn; the unreadable shape of the
    // third drawing fails from step 160 on.
    EXPECT_EQ(lines, (QList<int>{154, 156, 158, 160, 162, 164, 166, 252, 160, 162, 164, 166}));
    EXPECT_TRUE(dialogs.messages()[0].startsWith("/d/broken.vsd: the file is not a drawing\r\n"));
    EXPECT_EQ(dialogs.messages().last(), "Done.");
    // An engine instance is created for each of the three drawings, the one that fails to open
    // included.
    EXPECT_EQ(server.created, 3);
    EXPECT_EQ(server.live, 0) << "every instance is quit, the failed drawing's too";
}

TEST_F(SearchRun, AnEngineThatCannotStartFailsEveryDrawingAndAddsNoRows)
{
    addShapes("/d/a.vsd", {QString("x")});
    addShapes("/d/b.vsd", {QString("x")});
    server.canCreate = false;
    search("x");
    EXPECT_TRUE(rows().empty());
    const QStringList boxes = dialogs.messages();
    // Every step from 150 to 166 and both 252 and 254, for each drawing.
    EXPECT_EQ(boxes.size(), 2 * 11 + 1);
    EXPECT_TRUE(boxes[0].contains("at line 150"));
    EXPECT_EQ(boxes.last(), "Done.");
}

TEST_F(SearchRun, AnOpenUserInstanceIsAskedAbout)
{
    addShapes("/d/a.vsd", {QString("x")});
    window->results().AddResultRow("old.vsd", "P", "kept");
    server.userInstanceRunning = true;

    dialogs.answers = {Answer::No};
    search("x");
    // Answering No shows only the question, with no Done. box.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Question);
    EXPECT_EQ(dialogs.calls[0].text, "Visio may be open. It is recommended that you close Visio first.\r\n\r\n"
                                     "Would you like to proceed anyway?");
    EXPECT_EQ(window->results().ResultCount(), 1) << "refusing leaves everything as it was";
    EXPECT_EQ(server.created, 0);
    expectIdle();

    dialogs.answers = {Answer::Yes};
    start();
    EXPECT_EQ(excerpts(), QStringList{"x"});
}

TEST_F(SearchRun, ClosingTheWindowDuringARunEndsItInTheYield)
{
    for (int i = 1; i <= 3; ++i)
        addShapes(QString("/d/%1.vsd").arg(i), {QString("x")});
    int liveAtExit = -1;
    // Records how many engine instances are live at the moment the window exits.
    window->setExitHandler([&] {
        ++exits;
        liveAtExit = server.live;
    });
    server.onOpen = [&](const QString &path) {
        if (path == "/d/1.vsd")
            QMetaObject::invokeMethod(window.get(), [&] { window->close(); }, Qt::QueuedConnection);
    };
    search("x");
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(liveAtExit, 0) << "the previous instance was quit and the next not yet started";
}

TEST_F(SearchRun, EntriesAddedDuringAYieldAreReadByPositionButNStays)
{
    for (int i = 1; i <= 3; ++i)
        addShapes(QString("/d/%1.vsd").arg(i), {QString("x")});
    server.drawings["/d/late.vsd"] = {FakePage{"P", {QString("x")}}};
    server.onOpen = [&](const QString &path) {
        if (path == "/d/1.vsd") {
            // Handled in the yield of drawing 2: added behind the list and
            // dragged to position 3.
            QMetaObject::invokeMethod(window.get(), [&] {
                window->fileList().AddFileEntry("/d/late.vsd");
                // The late entry is 4th and moves to 3rd, pushing 3.vsd to 4th.
                window->fileList().swapEntries(3, 4);
            }, Qt::QueuedConnection);
        }
    };
    search("x");
    // The run reads up to the count it took at the start, three, by position. Position 3 now holds
    // late.vsd, so 3.vsd is never searched.
    EXPECT_EQ(server.opened, (QStringList{"/d/1.vsd", "/d/2.vsd", "/d/late.vsd"}));
}

TEST_F(SearchRun, AnEmptiedSearchTextFindsNothingAndTheRunEnds)
{
    addShapes("/d/1.vsd", {QString("abc")});
    addShapes("/d/2.vsd", {QString("abc")});
    server.onOpen = [&](const QString &path) {
        if (path == "/d/1.vsd")
            QMetaObject::invokeMethod(window.get(), [&] { window->text1()->clear(); }, Qt::QueuedConnection);
    };
    search("b");
    // The text is read again for each drawing. Once emptied in the yield, drawing 2 finds nothing,
    // and the run still ends with Done. and no refusal.
    EXPECT_EQ(excerpts(), QStringList{"abc"});
    EXPECT_EQ(dialogs.messages(), QStringList{"Done."});
}

TEST_F(SearchRun, AStartRightAfterAStopRunsAnewAndTheInterruptedRunEnds)
{
    for (int i = 1; i <= 3; ++i)
        addShapes(QString("/d/%1.vsd").arg(i), {QString("x")});
    bool clicked = false;
    server.onOpen = [&](const QString &path) {
        // The flag keeps the new run's own opening of 1.vsd from queuing the clicks again.
        if (path == "/d/1.vsd" && !clicked) {
            clicked = true;
            QMetaObject::invokeMethod(window.get(), [&] {
                window->pushButton(7)->click();  // Stop
                window->pushButton(7)->click();  // Start again, in the same yield
            }, Qt::QueuedConnection);
        }
    };
    search("x");
    // The clicks were handled in the yield of drawing 2. The new run searched
    // all three; the interrupted one neither opened its drawing 2 nor added
    // anything to the new run's rows.
    EXPECT_EQ(server.opened, (QStringList{"/d/1.vsd", "/d/1.vsd", "/d/2.vsd", "/d/3.vsd"}));
    EXPECT_EQ(excerpts(), (QStringList{"x", "x", "x"}));
    EXPECT_EQ(dialogs.messages(), QStringList{"Done."});
    EXPECT_EQ(server.live, 0);
    expectIdle();
}

TEST_F(SearchRun, TheCaseOptionAndTheSetsAreReadAgainForEveryDrawing)
{
    addShapes("/d/1.vsd", {QString("ABC abc")});
    addShapes("/d/2.vsd", {QString("ABC abc")});
    // Drawing 3 is searched with the set changed to "ABC" and case matched, so only the second
    // shape matches.
    addShapes("/d/3.vsd", {QString("abc only"), QString("ABC too")});
    window->combo1()->addItem("abc");
    window->combo1GotFocus();
    server.onOpen = [&](const QString &path) {
        // Handled in the yield before the next drawing.
        if (path == "/d/1.vsd")
            QMetaObject::invokeMethod(window.get(), [&] { window->option(1)->click(); }, Qt::QueuedConnection);
        if (path == "/d/2.vsd")
            QMetaObject::invokeMethod(window.get(), [&] { window->combo1()->setItemText(0, "ABC"); }, Qt::QueuedConnection);
    };
    start();
    // Both cases in the first drawing; lower case only in the second; the
    // changed set, in upper case only, in the third.
    EXPECT_EQ(rows(), (std::vector<Row>{{"/d/1.vsd", "Page-1", "ABC abc"},
                                         {"/d/1.vsd", "Page-1", "ABC abc"},
                                         {"/d/2.vsd", "Page-1", "ABC abc"},
                                         {"/d/3.vsd", "Page-1", "ABC too"}}));
}

TEST_F(SearchRun, EachRunClearsTheRowsOfTheLast)
{
    addShapes("/d/a.vsd", {QString("alpha")});
    search("alpha");
    EXPECT_EQ(rows().size(), 1u);
    // A second search that finds nothing leaves no rows from the first.
    search("nothing");
    EXPECT_TRUE(rows().empty());
}

}  // namespace velmora
