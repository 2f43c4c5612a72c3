/*
 * Exercises the main window's result outputs on a started window over a fake server: saving the
 * results as a tab-separated text file, copying ticked rows to the clipboard, exporting a workbook
 * that is handed to the desktop, and opening one or all listed drawings. Each test fills the
 * results model, clicks a numbered push button, then checks the recorded dialog calls, the files
 * under a temporary folder and the mouse pointer. The fixture sends workbooks to a tmp subfolder
 * and swaps the spreadsheet-program check for a counting probe. It then clears the dialog calls
 * made during start-up, so each test sees only its own. Some tests queue a zero-delay click on the
 * clear button, so the list empties while a handler yields to the event loop.
 */
#include <QStringList>

#include "app/mainwindow.h"
#include "app/outputs.h"
#include "fakeserver.h"
#include "filesizelimit.h"
#include "filetree.h"
#include "gtest_qt.h"
#include "results/resultsmodel.h"
#include "startedwindowfixture.h"
#include "xlsxreader.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace velmora {

using testing::DialogCall;
using testing::FakeServer;
using testing::fileBytes;

namespace {

// One results row for fill(); a ticked row is checked right after it is added.
struct Row {
    QString file, page, text;
    bool ticked = false;
};

class Outputs : public testing::StartedWindow<FakeServer> {
protected:
    // Scratch folder for saved lists and, in its tmp subfolder, for exported workbooks.
    QTemporaryDir work;
    // What the probe answers; a test sets it false to act as a machine without a spreadsheet
    // program.
    bool spreadsheetInstalled = true;
    // Counts probe calls, so a test can show that an export never looked.
    int probes = 0;

    // Dialog calls are cleared last, after start-up and the output settings, so no start-up dialog
    // is counted in a test.
    void SetUp() override
    {
        startWindow();
        window->outputs().setWorkbookFolder(work.filePath("tmp"));
        QDir().mkpath(work.filePath("tmp"));
        window->outputs().setSpreadsheetProbe([this] {
            ++probes;
            return spreadsheetInstalled;
        });
        dialogs.calls.clear();
    }

    // The row is ticked by passing ResultCount() just after the add, which picks the row that was
    // just added.
    void fill(const std::vector<Row> &rows)
    {
        for (const Row &r : rows) {
            window->results().AddResultRow(r.file, r.page, r.text);
            if (r.ticked)
                window->results().setResultChecked(window->results().ResultCount(), true);
        }
    }
    // Buttons go by number, as in the handler names (PushButton4_Click): 4 saves, 8 copies, 13
    // exports, 3 and 11 open, 2 clears, 1 adds, 16 loads.
    void click(int button) { window->pushButton(button)->click(); }

    // The local files handed to the desktop, in order.
    QStringList opened() const
    {
        // Desktop hand-overs are recorded as URLs; turning them back into local paths lets tests
        // compare plain paths, spaces and all.
        QStringList files;
        for (const DialogCall &call : dialogs.calls) {
            if (call.kind == DialogCall::OpenWithDesktop)
                files << QUrl(call.text).toLocalFile();
        }
        return files;
    }
    // Empties the results list in the next yield of the handler.
    void clearInTheNextYield()
    {
        // A zero-delay timer runs only when the event loop gets control, so the click fires in the
        // middle of a handler that yields; with the window as context, the timer is dropped if the
        // window goes first.
        QTimer::singleShot(0, window.get(), [this] { window->pushButton(2)->click(); });
    }
};

// ---- "Save Results As Text File" -----------------------------------------

TEST_F(Outputs, SaveAsksForANameAndWritesTheFileAsChosen)
{
    // Rows of differing lengths show that the text file pads nothing: each field is followed by a
    // tab and each line ends in CR LF, header included.
    fill({{"/d/a.vsd", "Page-1", "x"}, {"/d/bb.vsd", "P2", "yy"}});
    // Seeds the name shared by the other dialogs, which the save must not reuse.
    window->commonDialogFileName() = "/earlier/list.txt";
    const QString path = work.filePath("results");  // no extension is added
    dialogs.saveResults.push_back(path);
    click(4);

    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests[0].title, "Save List");
    EXPECT_EQ(dialogs.saveRequests[0].filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
    EXPECT_EQ(dialogs.saveRequests[0].initialName, "") << "never a name another dialog returned";
    EXPECT_EQ(fileBytes(path), "File\tPage\tText\t\r\n/d/a.vsd\tPage-1\tx\t\r\n/d/bb.vsd\tP2\tyy\t\r\n");
    EXPECT_EQ(window->pointer(), Pointer::Default);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The next save opens with that name; cancelling touches nothing.
    click(4);
    EXPECT_EQ(dialogs.saveRequests[1].initialName, path);
    // Only the first file exists: the cancelled second save wrote nothing.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList{"results"});
}

TEST_F(Outputs, SavingAnEmptyListReportsLine120AndWritesNothing)
{
    // A name is chosen, yet an empty list still ends in an error box and no file.
    const QString path = work.filePath("out.txt");
    dialogs.saveResults.push_back(path);
    click(4);
    EXPECT_EQ(dialogs.errorBoxes("PushButton4_Click"), QStringList{"120: Subscript out of range"});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

TEST_F(Outputs, AFailedSaveReportsLine120AndKeepsTheOldFile)
{
    // The 5000-character text pushes the file past the 512-byte limit set below, so the write
    // fails part of the way through.
    fill({{"/d/a.vsd", "Page-1", QString(5000, u'x')}});
    const QString path = work.filePath("out.txt");
    testing::writeBytes(path, "yesterday's results\r\n");
    dialogs.saveResults.push_back(path);
    dialogs.answers.push_back(Answer::Yes);  // replace it
    {
        // The limit holds only for the click; it is lifted before the file is read back.
        testing::FileSizeLimit diskFull(512);
        click(4);
    }
    const QStringList boxes = dialogs.errorBoxes("PushButton4_Click");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("120: ")) << boxes[0].toStdString();
    // The old contents survive whole: the failed write neither truncated nor replaced them.
    EXPECT_EQ(fileBytes(path), "yesterday's results\r\n");
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

// ---- The save never overwrites a file by surprise -------------------------

// What the other file dialogs returned (drawings, list files) never fills the
// save dialog: it opens empty, or with the last results file saved.
TEST_F(Outputs, TheSaveDialogOffersOnlyTheLastResultsFileSaved)
{
    // The drawing and the list file are what the Add and Load dialogs return; neither may later
    // show up in the save dialog.
    const QString drawing = work.filePath("plan.vsdx");
    const QString list = work.filePath("sets.txt");
    testing::writeBytes(drawing, "");
    testing::writeBytes(list, "pump\n");
    dialogs.openResults.push_back({drawing});
    click(1);  // "Add Visio File(s)"
    fill({{drawing, "Page-1", "pump"}});
    click(4);  // cancelled
    dialogs.openResults.push_back({list});
    click(16);  // "Load"
    click(4);   // cancelled
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(dialogs.saveRequests[0].initialName, "");
    EXPECT_EQ(dialogs.saveRequests[1].initialName, "");

    // Once a save succeeds, its path is the name offered, even after further Add and Load dialogs.
    const QString results = work.filePath("results.txt");
    dialogs.saveResults.push_back(results);
    click(4);
    ASSERT_TRUE(QFile::exists(results));
    dialogs.openResults.push_back({drawing});
    click(1);
    dialogs.openResults.push_back({list});
    click(16);
    click(4);  // cancelled
    ASSERT_EQ(dialogs.saveRequests.size(), 4u);
    EXPECT_EQ(dialogs.saveRequests[3].initialName, results);
}

// An existing file is replaced only on an explicit Yes; the question's
// default is No, and No opens the dialog again in that folder, no name
// filled in.
TEST_F(Outputs, ReplacingAFileAsksFirstAndNoKeepsIt)
{
    fill({{"/d/a.vsd", "Page-1", "x"}});
    const QString drawing = work.filePath("plan.vsd");
    testing::writeBytes(drawing, "a drawing");
    dialogs.saveResults.push_back(drawing);
    dialogs.answers.push_back(Answer::No);
    // Save dialog, question, then the save dialog again, which is cancelled: three calls in all.
    click(4);  // the dialog shown again is cancelled

    ASSERT_EQ(dialogs.calls.size(), 3u);
    EXPECT_EQ(dialogs.calls[1].kind, DialogCall::QuestionDefaultNo);
    EXPECT_EQ(dialogs.calls[1].text, drawing + " already exists.\r\nDo you want to replace it?");
    EXPECT_EQ(dialogs.calls[1].title, "Velmora");
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(dialogs.saveRequests[1].title, "Save List");
    // After No, the dialog opens on the refused file's folder, with no name.
    EXPECT_EQ(dialogs.saveRequests[1].initialName, work.path());
    EXPECT_EQ(fileBytes(drawing), "a drawing");
    EXPECT_EQ(window->pointer(), Pointer::Default);

    // No, then another name in the dialog shown again.
    const QString other = work.filePath("results.txt");
    // Queued replies are used in order: the drawing's name, No, then the other name in the dialog
    // shown again.
    dialogs.saveResults.push_back(drawing);
    dialogs.answers.push_back(Answer::No);
    dialogs.saveResults.push_back(other);
    click(4);
    EXPECT_EQ(fileBytes(drawing), "a drawing");
    EXPECT_EQ(fileBytes(other), "File\tPage\tText\t\r\n/d/a.vsd\tPage-1\tx\t\r\n");

    // Yes replaces the file as a whole.
    dialogs.calls.clear();
    dialogs.saveResults.push_back(drawing);
    dialogs.answers.push_back(Answer::Yes);
    click(4);
    EXPECT_EQ(fileBytes(drawing), "File\tPage\tText\t\r\n/d/a.vsd\tPage-1\tx\t\r\n");
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[1].kind, DialogCall::QuestionDefaultNo);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// ---- "Copy Results To Clipboard" -----------------------------------------

const char *const kCopied = "Results have been copied to the clipboard.\r\rClick a text area where you normally type "
                            "and press Ctrl+V to paste the clipboard.";

TEST_F(Outputs, CopyPutsTheTickedRowsOnTheClipboardAndSaysSo)
{
    // Copy pads each column but the last to its longest entry among all rows, unticked ones
    // included: the file column is 18 wide from "/a/longer/path.vsd", so "a.vsd" gets 13 spaces;
    // the page column is 6 wide from "Page-1", so "P2" gets 4.
    fill({{"a.vsd", "Page-1", "x", true}, {"/a/longer/path.vsd", "P", "unticked"}, {"bb.vsd", "P2", "yy", true}});
    click(8);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "a.vsd             \tPage-1\tx\r\nbb.vsd            \tP2    \tyy\r\n");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, kCopied);
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(dialogs.calls[0].icon, MessageIcon::None);
}

TEST_F(Outputs, CopyingAnEmptyListLeavesTheClipboardAlone)
{
    // The text set beforehand shows that an empty copy leaves the clipboard alone, though the
    // message still appears.
    QGuiApplication::clipboard()->setText("keep me");
    click(8);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep me");
    EXPECT_EQ(dialogs.messages(), QStringList{kCopied});
}

// ---- "Save Results As Excel File" ----------------------------------------

TEST_F(Outputs, TheWorkbookFollowsTheHeaderRuleAndLosesEqualsSignsOutsideFile)
{
    // Equals signs are stripped from page and text cells but kept in file names: "==c==" becomes
    // "c" and "Pa=ge" becomes "Page".
    fill({{"/d/plan=1.vsd", "", "a=b"}, {"/d/x.vsd", "Pa=ge", "==c=="}});
    Pointer duringHandOver = Pointer::Default;
    // Records the pointer at the moment of the hand-over, to check that it is busy during the
    // export.
    dialogs.onCall = [&](const DialogCall &call) {
        if (call.kind == DialogCall::OpenWithDesktop)
            duringHandOver = window->pointer();
    };
    click(13);

    EXPECT_TRUE(dialogs.messages().isEmpty());
    ASSERT_EQ(opened().size(), 1);
    EXPECT_TRUE(opened()[0].startsWith(work.filePath("tmp") + "/"));
    const testing::XlsxSheet sheet = testing::readXlsx(opened()[0]);
    ASSERT_TRUE(sheet.readable);
    const std::map<std::pair<int, int>, QString> expected = {
        {{1, 1}, "File"},          {{1, 2}, "Text"},
        {{2, 1}, "/d/plan=1.vsd"}, {{2, 2}, "ab"},
        {{3, 1}, "/d/x.vsd"},      {{3, 2}, "Page"}, {{3, 3}, "c"},
    };
    EXPECT_EQ(sheet.cells, expected);
    // Three widths: each of the three filled columns has a fitted width.
    EXPECT_EQ(sheet.widths.size(), 3u);  // every filled column fitted
    EXPECT_EQ(duringHandOver, Pointer::Busy);
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

TEST_F(Outputs, EveryExportIsANewWorkbook)
{
    // Two exports of the same list give two files with distinct names; neither overwrites the
    // other.
    fill({{"/d/a.vsd", "P", "t"}});
    click(13);
    click(13);
    ASSERT_EQ(opened().size(), 2);
    EXPECT_NE(opened()[0], opened()[1]);
    EXPECT_EQ(QDir(work.filePath("tmp")).entryList(QDir::Files).size(), 2);
}

TEST_F(Outputs, WithoutASpreadsheetProgramTwoMessagesAndNothingElse)
{
    // With no probe call, the empty-list check comes before the probe.
    click(13);  // an empty list does not even look
    EXPECT_EQ(probes, 0);
    EXPECT_TRUE(dialogs.calls.empty());

    fill({{"/d/a.vsd", "P", "t"}});
    spreadsheetInstalled = false;
    click(13);
    EXPECT_EQ(dialogs.messages(),
              (QStringList{"Excel is not installed on this computer. You need to have it installed to use this "
                           "software without error.",
                           "Excel is not installed on this computer. You need to have it installed to use this "
                           "feature."}));
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(dialogs.calls[1].title, "Velmora");
    EXPECT_TRUE(opened().isEmpty());
    EXPECT_TRUE(QDir(work.filePath("tmp")).isEmpty());
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

TEST_F(Outputs, AListClearedDuringTheExportEndsInErrorBoxesAndTheDefaultPointer)
{
    // Clearing the list during the export's yield gives three error boxes, the last two alike, and
    // the pointer is still restored.
    fill({{"/d/a.vsd", "P", "t"}, {"/d/b.vsd", "P", "t"}});
    clearInTheNextYield();
    click(13);
    EXPECT_EQ(dialogs.errorBoxes("PushButton13_Click"),
              (QStringList{"124: Subscript out of range", "130: Subscript out of range", "130: Subscript out of range"}));
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

TEST_F(Outputs, AWorkbookTheDesktopRefusesIsReportedAtLine172)
{
    fill({{"/d/a.vsd", "P", "t"}});
    // The desktop refuses the workbook; the error box must name the workbook's path.
    dialogs.desktopAccepts = false;
    click(13);
    const QStringList boxes = dialogs.errorBoxes("PushButton13_Click");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("172: ")) << boxes[0].toStdString();
    ASSERT_EQ(opened().size(), 1);
    EXPECT_TRUE(boxes[0].contains(opened()[0]));  // the user can still find it
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

// ---- "Open Selected File" and "Open All Files" ---------------------------

TEST_F(Outputs, OpenSelectedOpensTheSelectedRowsFileOnce)
{
    click(3);
    EXPECT_TRUE(dialogs.calls.empty());  // an empty list: nothing at all

    fill({{"/d/one.vsd", "P", "a"}, {"/d/with space.vsd", "P", "b"}, {"/d/with space.vsd", "P", "c"}});
    // With nothing selected, the first row's file is opened; selectRow(2) then picks the third
    // row, whose file has a space in its name.
    click(3);  // nothing picked yet: the first row
    window->listView2()->selectRow(2);
    click(3);
    EXPECT_EQ(opened(), (QStringList{"/d/one.vsd", "/d/with space.vsd"}));
    EXPECT_TRUE(QUrl(dialogs.calls.back().text).isLocalFile());  // one file, spaces and all
}

TEST_F(Outputs, OpenAllOpensEachDrawingOnceInOrderOfFirstAppearance)
{
    std::vector<Row> rows;
    const QStringList drawings = {"/d/b.vsd", "/d/a.vsd", "/d/c.vsd"};
    // The first 12 rows alternate b and a (i % 2); from row 12 on they cycle b, a, c (i % 3), so c
    // first appears at row 14 and the order of first appearance is b, a, c.
    for (int i = 0; i < 40; ++i)
        rows.push_back({drawings[i < 12 ? i % 2 : i % 3], "P", "t"});
    fill(rows);

    std::vector<Pointer> pointers;
    // Records the pointer at every dialog call; all three hand-overs happen with the busy pointer.
    dialogs.onCall = [&](const DialogCall &) { pointers.push_back(window->pointer()); };
    click(11);
    EXPECT_EQ(opened(), (QStringList{"/d/b.vsd", "/d/a.vsd", "/d/c.vsd"}));
    EXPECT_EQ(pointers, std::vector<Pointer>(3, Pointer::Busy));
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

TEST_F(Outputs, OpenAllComparesNamesExactly)
{
    // Names are compared case-sensitively: Plan and plan are both opened, and the second Plan is
    // skipped.
    fill({{"/d/Plan.vsd", "P", "t"}, {"/d/plan.vsd", "P", "t"}, {"/d/Plan.vsd", "P", "t"}});
    click(11);
    EXPECT_EQ(opened(), (QStringList{"/d/Plan.vsd", "/d/plan.vsd"}));
}

TEST_F(Outputs, OpenAllOnAnEmptyListSaysNothingToOpen)
{
    click(11);
    EXPECT_EQ(dialogs.messages(), QStringList{"Nothing to open."});
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

TEST_F(Outputs, OpenAllSkipsTheRestWhenTheListIsEmptiedInItsYield)
{
    fill({{"/d/a.vsd", "P", "t"}, {"/d/b.vsd", "P", "t"}});
    // Once the list empties during the handler's yield, no file is opened and no message is shown.
    clearInTheNextYield();
    click(11);
    EXPECT_TRUE(opened().isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

}  // namespace
}  // namespace velmora
