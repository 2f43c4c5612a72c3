/*
 * Drives the main window through its layout, start-up and event handlers against a temporary
 * program folder and settings store, with scripted dialogs recording every message box and desktop
 * open. Tests get their window through make or started rather than in SetUp, so each can first
 * write settings or place files in the program folder, and can pass an automation server and the
 * random draw used at start-up. Expectations read back widgets, the recorded dialog calls and the
 * raw stored settings, so a change in wording, geometry or stored form shows up here. The last
 * test checks applicationTitleFor alone, without a window.
 */
#include "app/mainwindow.h"
#include "filelist/filelistmodel.h"
#include "filelist/samples.h"
#include "filetree.h"
#include "results/resultsmodel.h"
#include "search/engineserver.h"
#include "shell/apperror.h"
#include "shell/errortrap.h"
#include "shell/settings.h"
#include "startedwindowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
using testing::DialogCall;
using testing::ScriptedDialogs;

namespace {

// An automation server that cannot create instances.
class MissingServer : public search::AutomationServer {
public:
    // Neither route yields an instance: creating one throws error 429 and attaching to a running
    // one returns nullptr, which is how the start-up check for a missing drawing engine is
    // reached.
    std::shared_ptr<search::AutomationApplication> createInstance() override
    {
        throw AppError(429, "ActiveX component can't create object");
    }
    std::shared_ptr<search::AutomationApplication> attachRunning() override { return nullptr; }
};

// The window is built by each test instead of SetUp, so settings and program-folder files written
// before make or started are in place when the window reads them.
class Window : public testing::StartedWindow<search::EngineServer, ::testing::Test, ScriptedDialogs> {
protected:
    // Each test builds its own window over the temporary program folder; the
    // vendor-page draw never hits unless a test asks for it.
    void SetUp() override {}

    // Stores the draw before building, so the random source the window gets returns this value;
    // the default 0.5 falls outside the range that opens the vendor page.
    MainWindow &make(search::AutomationServer *server = nullptr, double random = 0.5)
    {
        draw = random;
        return buildWindow(server);
    }
    // Same as make but through startWindow; a test may call it more than once, as the draw and
    // cursor tests do, each call replacing the window with a new one.
    MainWindow &started(search::AutomationServer *server = nullptr, double random = 0.5)
    {
        draw = random;
        return startWindow(server);
    }
    // Creates any missing folders first, so nested paths such as Samples/flow.vdx can be placed in
    // an empty program folder.
    void putFile(const QString &relative, const QByteArray &content)
    {
        const QString path = programFolder.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        testing::writeBytes(path, content);
    }
};

// Integer division by 15 truncates, e.g. (120, 120, 7800, 405) becomes (8, 8, 520, 27), so the
// expected geometry matches only if the window converts the same way.
QRect twipsRect(int left, int top, int width, int height)
{
    return {left / 15, top / 15, width / 15, height / 15};
}

}  // namespace

// Built with make only: geometry, captions, parents and fonts are checked without relying on
// anything start-up does.
TEST_F(Window, EveryControlHasItsPlaceCaptionAndFont)
{
    MainWindow &w = make();
    EXPECT_EQ(w.size(), QSize(536, 670));
    // Equal minimum and maximum sizes are what pins the window at 536 by 670.
    EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "the window is not resizable";

    const struct {
        int number;
        const char *caption;
        QRect at;
        QWidget *parent;
    } buttons[] = {
        {5, "Help", twipsRect(120, 120, 7800, 405), &w},
        {1, "Add Visio File(s)", twipsRect(120, 2300, 3840, 405), &w},
        {6, "Add All Visio File(s) In Folder", twipsRect(4080, 2300, 3840, 405), &w},
        {9, "Clear List", twipsRect(120, 2810, 3840, 405), &w},
        {10, "Load Sample/Example Files", twipsRect(4080, 2810, 3840, 405), &w},
        {12, "+", twipsRect(5280, 735, 360, 345), w.frame1()},
        {14, "-", twipsRect(5760, 735, 360, 345), w.frame1()},
        {16, "Load", twipsRect(6240, 735, 750, 345), w.frame1()},
        {15, "Clr", twipsRect(7100, 735, 460, 345), w.frame1()},
        {7, "Start Searching", twipsRect(240, 1230, 7320, 405), w.frame1()},
        {3, "Open Selected File", twipsRect(120, 7990, 3840, 405), &w},
        {11, "Open All Files", twipsRect(4080, 7990, 3840, 405), &w},
        {4, "Save Results As Text File", twipsRect(120, 8500, 3840, 405), &w},
        {13, "Save Results As Excel File", twipsRect(4080, 8500, 3840, 405), &w},
        {8, "Copy Results To Clipboard", twipsRect(120, 9010, 3840, 405), &w},
        {2, "Clear List", twipsRect(4080, 9010, 3840, 405), &w},
    };
    // Each button is looked up by its number and must carry the object name PushButtonN, the
    // 11.25-point bold font and the listed parent, so a button moved into or out of a frame fails
    // here.
    for (const auto &b : buttons) {
        QPushButton *button = w.pushButton(b.number);
        EXPECT_EQ(button->text(), b.caption) << b.number;
        EXPECT_EQ(button->geometry(), b.at) << b.number;
        EXPECT_EQ(button->parentWidget(), b.parent) << b.number;
        EXPECT_EQ(button->objectName(), QString("PushButton%1").arg(b.number));
        EXPECT_DOUBLE_EQ(button->font().pointSizeF(), 11.25);
        EXPECT_TRUE(button->font().bold());
    }

    const struct {
        int number;
        const char *caption;
        QRect at;
        QWidget *parent;
    } options[] = {
        {3, "Search for this:", twipsRect(240, 330, 1695, 255), w.frame1()},
        {4, "Search for multiple:", twipsRect(240, 780, 2055, 255), w.frame1()},
        {2, "Ignore case", twipsRect(240, 300, 1365, 285), w.frame2()},
        {1, "Match case", twipsRect(1800, 300, 1365, 300), w.frame2()},
    };
    for (const auto &o : options) {
        EXPECT_EQ(w.option(o.number)->text(), o.caption);
        EXPECT_EQ(w.option(o.number)->geometry(), o.at) << o.number;
        EXPECT_EQ(w.option(o.number)->parentWidget(), o.parent);
    }

    EXPECT_EQ(w.frame1()->title(), "Search Options");
    EXPECT_EQ(w.frame1()->geometry(), twipsRect(120, 3270, 7800, 1875));
    EXPECT_EQ(w.frame2()->title(), "Case Options");
    EXPECT_EQ(w.frame2()->geometry(), twipsRect(120, 5205, 7800, 720));
    EXPECT_EQ(w.text1()->geometry(), twipsRect(2400, 300, 5160, 345));
    EXPECT_EQ(w.combo1()->geometry(), twipsRect(2400, 735, 2760, 345));
    // A combo box that accepts typing would let sets in without the + button.
    EXPECT_FALSE(w.combo1()->isEditable()) << "sets are added through the + button";
    EXPECT_EQ(w.listView1()->geometry(), twipsRect(120, 630, 7800, 1575));
    EXPECT_EQ(w.listView2()->geometry(), twipsRect(120, 6030, 7800, 1860));
    EXPECT_EQ(w.progressBar1()->geometry(), twipsRect(120, 9530, 7800, 405));
    for (QWidget *list : {static_cast<QWidget *>(w.listView1()), static_cast<QWidget *>(w.listView2())}) {
        EXPECT_DOUBLE_EQ(list->font().pointSizeF(), 9);
        EXPECT_TRUE(list->font().bold());
    }
    EXPECT_TRUE(w.listView1()->toolTip().startsWith("Drag and drop files here. Double-click item to remove it."));

    EXPECT_EQ(w.command1()->text(), "Command1");
    // Command1 exists with its caption but must stay outside the window's rectangle, so it never
    // shows.
    EXPECT_FALSE(w.rect().intersects(w.command1()->geometry())) << "Command1 lies outside the visible area";
    EXPECT_EQ(w.progressText(), "Progress Bar");
    EXPECT_EQ(w.progressValue(), 0);
}

TEST_F(Window, AFirstStartWithAnEmptyStore)
{
    // With no settings and no files in the program folder, start-up must raise no dialog at all,
    // not even the vendor page, since the draw is 0.5.
    MainWindow &w = started();
    EXPECT_TRUE(dialogs.calls.empty()) << "a first start asks and reports nothing";
    EXPECT_EQ(w.windowTitle(), "Velmora");
    EXPECT_EQ(w.applicationTitle(), "Velmora");
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(w.option(2)->isChecked());
    EXPECT_TRUE(w.option(3)->isChecked());
    EXPECT_FALSE(w.option(1)->isChecked());
    EXPECT_FALSE(w.option(4)->isChecked());
    EXPECT_EQ(w.text1()->text(), "");
    EXPECT_EQ(w.combo1()->count(), 0);
    EXPECT_FALSE(w.skinApplied());
    EXPECT_FALSE(w.customPointerImage().has_value());

    // The columns of both lists.
    EXPECT_EQ(w.fileList().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), " Visio File(s)");
    // Column widths follow the same 15-to-1 truncation as twipsRect: 7000/15 is 466, 2500/15 is
    // 166, 1500/15 is 100 and 3000/15 is 200.
    EXPECT_EQ(w.listView1()->columnWidth(0), 7000 / 15);
    EXPECT_EQ(w.results().columnCount(), 3);
    EXPECT_EQ(w.results().ResultColumnTitle(1), "File");
    EXPECT_EQ(w.results().ResultColumnTitle(2), "Page");
    EXPECT_EQ(w.results().ResultColumnTitle(3), "Text");
    EXPECT_EQ(w.listView2()->columnWidth(0), 2500 / 15);
    EXPECT_EQ(w.listView2()->columnWidth(1), 1500 / 15);
    EXPECT_EQ(w.listView2()->columnWidth(2), 3000 / 15);

    // The option pairs were stored as the restore selected them.
    EXPECT_EQ(settings.raw("Option2"), "True");
    EXPECT_EQ(settings.raw("Option3"), "True");
    EXPECT_EQ(settings.raw("Option4"), "False");
}

TEST_F(Window, StartUpRestoresTextSetsAndOptions)
{
    WriteSetting("Text1", " a ");
    // Splitting on "::" gives "", "alpha", "beta gamma", "", "a" and ":b"; the empty pieces are
    // dropped and the lone colon stays with b, as the expected list below shows.
    WriteSetting("FindSets", "::alpha::beta gamma::::a:::b");
    WriteSetting("Option1", "True");
    WriteSetting("Option2", "False");
    WriteSetting("Option3", "False");
    WriteSetting("Option4", "True");
    MainWindow &w = started();
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(w.text1()->text(), " a ");
    QStringList sets;
    for (int i = 0; i < w.combo1()->count(); ++i)
        sets << w.combo1()->itemText(i);
    EXPECT_EQ(sets, (QStringList{"alpha", "beta gamma", "a", ":b"}));
    EXPECT_TRUE(w.option(1)->isChecked());
    EXPECT_FALSE(w.option(2)->isChecked());
    // Restoring a non-empty text selects "Search for this:" and stores the
    // pair before the mode is read back, so the single-text mode wins.
    EXPECT_TRUE(w.option(3)->isChecked());
    EXPECT_FALSE(w.option(4)->isChecked());
    EXPECT_EQ(settings.raw("Option3"), "True");
}

TEST_F(Window, AnEmptyTextRestoresTheStoredMode)
{
    // "0" reads as unchecked and "-1" as checked, so the restore accepts numeric forms of the
    // stored booleans as well as True and False.
    WriteSetting("Option3", "0");
    WriteSetting("Option4", "-1");
    MainWindow &w = started();
    EXPECT_FALSE(w.option(3)->isChecked());
    EXPECT_TRUE(w.option(4)->isChecked());
}

TEST_F(Window, AStepThatFailsIsReportedAndStartUpGoesOn)
{
    // A value that is neither form makes the restore of Option2 fail with a type mismatch, while
    // the text set after it must still be restored.
    WriteSetting("Option2", "maybe");
    WriteSetting("Text1", "kept");
    MainWindow &w = started();
    const QStringList boxes = dialogs.messages();
    ASSERT_EQ(boxes.size(), 1);
    // The whole box text is compared: description, the location in start-up, and the support line
    // with kSupportAddress appended.
    EXPECT_EQ(boxes[0], QString("Type mismatch\r\nin Brindlemoor2021/08/31.Form1.Form_Load at line 166\r\r"
                                "Please email screenshot of this message to ")
                            + kSupportAddress);
    EXPECT_EQ(dialogs.calls[0].title, "Application Error");
    // The steps after it ran.
    EXPECT_EQ(w.text1()->text(), "kept");
    EXPECT_TRUE(w.option(3)->isChecked());
    EXPECT_EQ(w.results().columnCount(), 3);
}

TEST_F(Window, AMissingDrawingEngineIsToldAndStartUpGoesOn)
{
    // The server outlives the window here because it is a local of the test and the window holds
    // only a pointer to it.
    MissingServer missing;
    MainWindow &w = started(&missing);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].text, "Visio is not installed on this computer. You need to have it installed to use "
                                     "this software without error.");
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    // The missing-engine notice is a plain message with no icon and the application's own title,
    // unlike the "Application Error" box of a failing step.
    EXPECT_EQ(dialogs.calls[0].icon, MessageIcon::None);
    EXPECT_TRUE(w.option(2)->isChecked());
}

TEST_F(Window, TheVendorPageOpensOnlyWhenTheDrawHitsSeven)
{
    const struct {
        double random;
        bool opens;
    } draws[] = {{0.0, false}, {0.059, false}, {0.06, true}, {0.0699, true}, {0.07, false}, {0.999, false}};
    for (const auto &d : draws) {
        dialogs.calls.clear();
        started(nullptr, d.random);
        // Only the first recorded call is looked at, since an open, when it happens, is the only
        // dialog this start-up makes.
        const bool opened = !dialogs.calls.empty() && dialogs.calls[0].kind == DialogCall::OpenWithDesktop;
        EXPECT_EQ(opened, d.opens) << d.random;
        if (opened) {
            EXPECT_TRUE(dialogs.calls[0].text.startsWith("https://"));
        }
    }
}

TEST_F(Window, TheSampleListIsTakenAtTheFirstStart)
{
    putFile("Samples/network.vsdx", "x");
    putFile("Samples/flow.vdx", "y");
    started();
    // The snapshot is stored scrambled and joined by "|"; sorting the split paths makes the check
    // independent of the order the folder is listed in.
    const QString stored = filelist::UnscrambleText(settings.raw("Snapshot"), filelist::kScrambleKey);
    QStringList paths = stored.split('|');
    paths.sort();
    EXPECT_EQ(paths, (QStringList{programFolder.filePath("Samples/flow.vdx"),
                                  programFolder.filePath("Samples/network.vsdx")}));
}

TEST_F(Window, TheSkinIsAppliedOnlyWhenItsFileExists)
{
    // The skin file is a style sheet; its colour rule is looked for verbatim in the window's style
    // sheet to show that the file's text was applied.
    putFile("x/o.cjs", "QPushButton { color: rgb(10, 20, 30); }");
    MainWindow &w = started();
    EXPECT_TRUE(w.skinApplied());
    EXPECT_TRUE(w.styleSheet().contains("rgb(10, 20, 30)"));
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(Window, TheHandCursorShowsOverButtonsUnlessBusy)
{
    QFile shipped(QStringLiteral(VELMORA_BIN_DIR "/HAND-M.CUR"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << "the build draws the hand cursor";
    putFile("HAND-M.CUR", shipped.readAll());
    MainWindow &w = started();
    ASSERT_TRUE(w.customPointerImage().has_value());
    EXPECT_FALSE(w.customPointerImage()->pixmap().isNull());

    // Hovering a button shows the custom pointer as a bitmap cursor, and the background returns to
    // the default pointer.
    w.hoverButton(1);
    EXPECT_EQ(w.pointer(), Pointer::Custom);
    EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
    w.hoverBackground();
    EXPECT_EQ(w.pointer(), Pointer::Default);

    // Once busy, hovering buttons 1 and the background leaves the busy pointer; button 7 is the
    // single exception.
    w.setPointer(Pointer::Busy);
    w.hoverButton(1);
    w.hoverBackground();
    EXPECT_EQ(w.pointer(), Pointer::Busy) << "neither half replaces the busy pointer";
    w.hoverButton(7);
    EXPECT_EQ(w.pointer(), Pointer::Custom) << "the start/stop button shows the hand during a run";
}

// Without a hand cursor of its own (none there, or one that cannot be
// loaded, which start-up reports at the load's line) the window points with
// the desktop's own hand, never with an empty image.
TEST_F(Window, WithoutAUsableCursorFileTheButtonsShowTheDesktopsHand)
{
    const struct {
        const char *name;
        std::function<void()> place;
        const char *error;  // the description in start-up's error box, if any
    } cases[] = {
        {"no cursor file", [] {}, nullptr},
        {"a damaged cursor file", [this] { putFile("HAND-M.CUR", "not a cursor"); }, "Invalid picture"},
        {"a folder in its place", [this] { ASSERT_TRUE(QDir(programFolder.path()).mkdir("HAND-M.CUR")); },
         "File not found"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both removals run because the previous case may have left either a folder or a file
        // named HAND-M.CUR, and a new case must start without either.
        QDir(programFolder.filePath("HAND-M.CUR")).removeRecursively();
        QFile::remove(programFolder.filePath("HAND-M.CUR"));
        dialogs.calls.clear();
        c.place();
        MainWindow &w = started();
        const QStringList boxes = dialogs.messages();
        if (c.error) {
            ASSERT_EQ(boxes.size(), 1);
            // Only the start of the box is compared, from the description through the location
            // line in start-up, so the support line after it may change without failing these
            // cases.
            EXPECT_TRUE(boxes[0].startsWith(QString(c.error) + "\r\nin Brindlemoor2021/08/31.Form1.Form_Load at line 106\r"))
                << boxes[0].toStdString();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_FALSE(w.customPointerImage().has_value());
        w.hoverButton(3);
        EXPECT_EQ(w.pointer(), Pointer::Custom);
        // Without an image of its own the button still reports the custom pointer, but the cursor
        // shape is the desktop's pointing hand, and the background goes back to the arrow.
        EXPECT_EQ(w.cursor().shape(), Qt::PointingHandCursor);
        w.hoverBackground();
        EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(Window, HelpShowsItsMessage)
{
    MainWindow &w = started();
    w.pushButton(5)->click();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].text.startsWith("Make sure the Word file is not password protected before using."
                                                 "\r\rQuestions? Please contact Team Mirrowen at https://"));
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(dialogs.calls[0].icon, MessageIcon::None);
}

TEST_F(Window, TheOptionPairsAndTheTextAreStoredAsTheyChange)
{
    MainWindow &w = started();
    w.option(1)->click();
    EXPECT_EQ(settings.raw("Option1"), "True");
    EXPECT_EQ(settings.raw("Option2"), "False");

    // Giving the set list focus switches to "Search for multiple:" and stores both halves of that
    // pair at once.
    w.combo1GotFocus();
    EXPECT_TRUE(w.option(4)->isChecked());
    EXPECT_EQ(settings.raw("Option3"), "False");
    EXPECT_EQ(settings.raw("Option4"), "True");

    w.text1()->setText("visio");
    EXPECT_EQ(settings.raw("Text1"), "visio");
    EXPECT_TRUE(w.option(3)->isChecked()) << "typing selects the single-text mode";
    EXPECT_EQ(settings.raw("Option3"), "True");
    EXPECT_EQ(settings.raw("Option4"), "False");

    // Clearing the text keeps the key with an empty value; the stored setting is not removed.
    w.text1()->clear();
    EXPECT_TRUE(settings.has("Text1"));
    EXPECT_EQ(settings.raw("Text1"), "");
}

TEST_F(Window, ClosingEndsTheProgramAtOnce)
{
    MainWindow &w = started();
    ASSERT_TRUE(showWindow());
    w.close();
    // The exit handler set by the fixture counts calls instead of leaving the process, so exactly
    // one call shows closing ends the program once.
    EXPECT_EQ(exits, 1);
}

TEST(ApplicationTitle, DropsWordsFromTheEnd)
{
    const struct {
        const char *name;
        const char *title;
    } cases[] = {
        {"Velmora", "Velmora"},
        {"Velmora Drawing Search", "Velmora Drawing"},
        {"Velmora Search Tool For Every Visio Drawing Archive", "Velmora Search Tool For Every Visio"},
        {"Averyveryveryveryveryveryveryveryverylongword tail", "Averyveryveryveryveryveryveryveryverylongword"},
    };
    // A single word stays as it is, while longer names lose words from the end, down to two words
    // for "Velmora Drawing Search" and to the lone overlong word when only "tail" follows it.
    for (const auto &c : cases)
        EXPECT_EQ(applicationTitleFor(c.name), c.title) << c.name;
}

}  // namespace velmora
