/*
 * Drives the main window through its fake dialogs to check how search sets are added, removed,
 * cleared, loaded from list files and kept in the FindSets setting. Each helper queues an answer
 * in dialogs.inputs, dialogs.answers or dialogs.openResults and then clicks a button, so the click
 * takes the next queued answer, while dialogs.calls records the boxes shown. The setting is read
 * raw, which shows the "::" put before every set. restart() builds a new window over the same
 * settings, so a test can check what comes back at start-up. The parametrised round trip shows how
 * a set holding "::" or ending in ":" splits on the way back.
 */
#include <QStringList>

#include "app/mainwindow.h"
#include "filetree.h"
#include "fakeserver.h"
#include "filelist/filelistmodel.h"
#include "gtest_qt.h"
#include "results/resultsmodel.h"
#include "startedwindowfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {

using testing::DialogCall;
using testing::FakePage;
using testing::FakeServer;

namespace {

class SearchSets : public testing::StartedWindow<FakeServer> {
protected:
    // Holds the list files that listFile() writes, for as long as the fixture lives.
    QTemporaryDir lists;

    void SetUp() override { restart(); }

    // A new window over the same settings, as after closing the program.
    void restart()
    {
        startWindow();
        // Dropping the calls recorded while the window started means each test counts only its own
        // boxes; for example, one add gives exactly one call.
        dialogs.calls.clear();
    }

    // Reads the combo items from index 0 upward, so the order matches the order the sets were
    // added or loaded; an empty combo gives an empty list.
    QStringList entries() const
    {
        QStringList all;
        for (int i = 0; i < window->combo1()->count(); ++i)
            all << window->combo1()->itemText(i);
        return all;
    }
    // Queues the text as the answer to the next input box, then clicks button 12, which asks for
    // it; an empty answer acts as a cancelled box.
    void add(const QString &text)
    {
        dialogs.inputs.push_back(text);
        window->pushButton(12)->click();
    }
    // The bytes go to disk unconverted, so a test chooses the line ends and the encoding of the
    // list file itself.
    QString listFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = lists.filePath(name);
        testing::writeBytes(path, bytes);
        return path;
    }
    // Queues the paths that the open dialog returns, then clicks button 16; an empty list acts as
    // a cancelled dialog.
    void load(const QStringList &chosen)
    {
        dialogs.openResults.push_back(chosen);
        window->pushButton(16)->click();
    }
};

TEST_F(SearchSets, AddedSetsAreStoredAfterEachAdditionAndComeBackAtStartUp)
{
    add("alpha");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, DialogCall::InputBox);
    EXPECT_EQ(dialogs.calls[0].text, "Enter set:");
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(dialogs.calls[0].detail, "search for this");
    // The set is written as soon as it is added, with "::" before it, so "alpha" becomes "::alpha"
    // and the next set is appended as "::beta gamma".
    EXPECT_EQ(settings.raw("FindSets"), "::alpha");
    add("beta gamma");
    EXPECT_EQ(settings.raw("FindSets"), "::alpha::beta gamma");

    restart();
    EXPECT_EQ(entries(), (QStringList{"alpha", "beta gamma"}));
}

TEST_F(SearchSets, ACancelledAnswerAddsNothing)
{
    // An empty answer neither adds an entry nor creates the setting.
    add("");
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(settings.has("FindSets"));
    // Spaces around the text are kept, both in the combo and in the stored value.
    add("  x  ");
    add("");
    EXPECT_EQ(entries(), QStringList{"  x  "});
    EXPECT_EQ(settings.raw("FindSets"), "::  x  ");
}

// One round-trip case: the name of the generated test, the sets added in order, the raw FindSets
// value expected after the adds, and the entries expected after a restart.
struct RoundTrip {
    const char *name;
    QStringList added;
    QString stored;
    QStringList afterRestart;
};

class SearchSetRoundTrip : public SearchSets, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(SearchSetRoundTrip, SplitsAtEverySeparatorOnTheWayBack)
{
    for (const QString &text : GetParam().added)
        add(text);
    EXPECT_EQ(entries(), GetParam().added);
    EXPECT_EQ(settings.raw("FindSets"), GetParam().stored);
    restart();
    EXPECT_EQ(entries(), GetParam().afterRestart);
}

// Reading back splits the stored value at each "::". So "a::b" stored as "::a::b" returns as "a"
// and "b", and "a:" followed by "b" stored as "::a:::b" returns as "a" and ":b". The lambda names
// each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Stored, SearchSetRoundTrip,
    ::testing::Values(RoundTrip{"TwoPlainSets", {"alpha", "beta"}, "::alpha::beta", {"alpha", "beta"}},
                      RoundTrip{"SeparatorInsideASet", {"a::b"}, "::a::b", {"a", "b"}},
                      RoundTrip{"ColonAtTheEnd", {"a:", "b"}, "::a:::b", {"a", ":b"}},
                      RoundTrip{"SetsWithSpaces", {" a ", "b c"}, ":: a ::b c", {" a ", "b c"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchSets, MinusRemovesTheChosenSetAndStoresTheRest)
{
    add("alpha");
    add("beta");
    add("gamma");
    // Index 1 is "beta"; button 14 removes whichever set the combo has chosen, and the rest are
    // stored at once.
    window->combo1()->setCurrentIndex(1);
    window->pushButton(14)->click();
    EXPECT_EQ(entries(), (QStringList{"alpha", "gamma"}));
    EXPECT_EQ(settings.raw("FindSets"), "::alpha::gamma");

    window->combo1()->setCurrentIndex(0);
    window->pushButton(14)->click();
    // The second click removes "gamma", so after a removal the set left in its place is the one
    // chosen.
    window->pushButton(14)->click();
    EXPECT_TRUE(entries().isEmpty());
    // Emptying the list by removals still writes the setting, as an empty value, unlike a
    // cancelled add, which leaves it absent.
    EXPECT_TRUE(settings.has("FindSets"));
    EXPECT_EQ(settings.raw("FindSets"), "");

    // Nothing chosen: nothing removed, the list stored again.
    window->pushButton(14)->click();
    EXPECT_EQ(settings.raw("FindSets"), "");
    // With nothing chosen, the click shows no error box from the button's handler.
    EXPECT_TRUE(dialogs.errorBoxes("PushButton14_Click").isEmpty());
    restart();
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(SearchSets, ClrAsksFirstAndEmptiesOnlyOnYes)
{
    add("alpha");
    add("beta");
    dialogs.calls.clear();
    // No is queued for the confirmation question, so the click must leave both the entries and the
    // stored value as they were.
    dialogs.answers.push_back(Answer::No);
    window->pushButton(15)->click();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Question);
    EXPECT_EQ(dialogs.calls[0].text, "Are you sure you want to clear this list??");
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");
    EXPECT_EQ(entries().size(), 2);
    EXPECT_EQ(settings.raw("FindSets"), "::alpha::beta");

    dialogs.answers.push_back(Answer::Yes);
    window->pushButton(15)->click();
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(settings.raw("FindSets"), "");
    restart();
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(SearchSets, LoadAppendsTheLinesOfAListFile)
{
    add("first");
    // A file name from earlier is set so that the test can see the load replace it with the chosen
    // path.
    window->commonDialogFileName() = "/earlier/name.vsd";
    // CRLF lines, one of them empty and one only spaces; both blank lines are dropped, while "
    // beta " keeps its spaces.
    const QString path = listFile("sets.txt", "alpha\r\n\r\n   \r\n beta \r\n");
    load({path});

    ASSERT_EQ(dialogs.openRequests.size(), 1u);
    const OpenFileRequest &request = dialogs.openRequests[0];
    EXPECT_EQ(request.title, "Load List(s) - Hold Ctrl to select multiple list files");
    EXPECT_EQ(request.filter, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");
    EXPECT_TRUE(request.multiple);
    // The dialog gets no start folder even though a file name from earlier is set.
    EXPECT_TRUE(request.initialFolder.isEmpty());

    EXPECT_EQ(entries(), (QStringList{"first", "alpha", " beta "}));
    EXPECT_EQ(settings.raw("FindSets"), "::first::alpha:: beta ");
    EXPECT_EQ(window->commonDialogFileName(), path);
    // After the load the pointer is back to the default.
    EXPECT_EQ(window->pointer(), Pointer::Default);
    EXPECT_EQ(dialogs.messages(), QStringList());
}

TEST_F(SearchSets, TwoListFilesLoadInTheDialogsOrderPastMissingAndUnreadableOnes)
{
    const QString one = listFile("one.txt", "b1\nb2");
    const QString two = listFile("two.txt", "a1\ra2\r");
    // The dialog returns two.txt (bare CR line ends), a missing file, the temporary folder itself,
    // and one.txt (LF ends, no final line end). The entries follow that order, a1 and a2 before b1
    // and b2, and the load goes on past both bad entries.
    load({two, lists.filePath("gone.txt"), lists.path(), one});

    EXPECT_EQ(entries(), (QStringList{"a1", "a2", "b1", "b2"}));
    EXPECT_EQ(settings.raw("FindSets"), "::a1::a2::b1::b2");
    QStringList shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "File not found");
    // The missing file gives a message box, while the folder gives an error box from the button's
    // handler.
    EXPECT_EQ(dialogs.errorBoxes("PushButton16_Click"), QStringList{"134: Permission denied"});
    EXPECT_EQ(window->pointer(), Pointer::Default);
}

TEST_F(SearchSets, ACancelledOrEmptyLoadStoresNothing)
{
    window->commonDialogFileName() = "/earlier/name.vsd";
    // A cancelled dialog clears the file name kept from earlier.
    load({});
    EXPECT_EQ(window->commonDialogFileName(), "");
    load({listFile("empty.txt", "")});
    // An empty file and a file of blank lines add nothing, so the setting is still absent
    // afterwards.
    load({listFile("blank.txt", "  \r\n\r\n")});
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_FALSE(settings.has("FindSets"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(SearchSets, TheMultipleModeSearchesEachSetAsListedDuplicatesIncluded)
{
    // One page whose text holds "alpha" twice, so "and al" matches only once, across the middle of
    // the text.
    server.drawings["/d/a.vsd"] = {FakePage{"Page-1", {QString("alpha and alpha")}}};
    window->fileList().AddFileEntry("/d/a.vsd");
    add("alpha");
    add("alpha");
    add("and al");
    // Option 4 picks the mode that searches with each stored set, and button 7 starts the search.
    window->selectOption(4);
    window->pushButton(7)->click();

    QStringList excerpts;
    for (const auto &row : window->results().rows())
        excerpts << row.text;
    // Each "alpha" set yields two rows, one per occurrence, the second starting with "..."; the
    // duplicate set is searched again rather than merged, and "and al" gives the fifth row.
    EXPECT_EQ(excerpts, (QStringList{"alpha and alpha", "...alpha and alpha", "alpha and alpha", "...alpha and alpha",
                                     "alpha and alpha"}));
}

// Sets restored at start-up, added or loaded are listed but none is chosen
// until the user picks one: "-" then removes nothing.
TEST_F(SearchSets, MinusRemovesNothingUntilASetIsChosen)
{
    add("alpha");
    add("beta");
    restart();
    // After a restart no set is chosen (index -1, empty text), so the click below removes nothing
    // and the stored value is unchanged.
    EXPECT_EQ(window->combo1()->currentIndex(), -1);
    EXPECT_EQ(window->combo1()->currentText(), "");
    window->pushButton(14)->click();
    EXPECT_EQ(entries(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(settings.raw("FindSets"), "::alpha::beta");

    add("gamma");
    load({listFile("sets.txt", "delta\n")});
    window->pushButton(14)->click();
    // Neither adding nor loading chooses a set, so "-" still removes nothing.
    EXPECT_EQ(entries(), (QStringList{"alpha", "beta", "gamma", "delta"}));

    // Clearing first makes the next add and load fill an empty combo, where a QComboBox would
    // otherwise choose the first item added; the index stays -1 all the same.
    dialogs.answers.push_back(Answer::Yes);
    window->pushButton(15)->click();
    add("first into an empty list");
    load({listFile("more.txt", "loaded into an empty list\n")});
    EXPECT_EQ(window->combo1()->currentIndex(), -1);
    window->pushButton(14)->click();
    EXPECT_EQ(entries().size(), 2);

    // The user's choice is what "-" removes.
    window->combo1()->setCurrentIndex(1);
    window->pushButton(14)->click();
    EXPECT_EQ(entries(), QStringList{"first into an empty list"});
    EXPECT_EQ(settings.raw("FindSets"), "::first into an empty list");
}

// A list saved as UTF-8, as every Linux editor writes it, finds its text.
TEST_F(SearchSets, AUtf8ListFileFindsItsTexts)
{
    // The page text and the list file hold the same non-ASCII text as UTF-8 bytes, and the list
    // file has no byte-order mark.
    server.drawings["/d/a.vsd"] = {FakePage{"Page-1", {QString::fromUtf8("Caf\xc3\xa9 Stra\xc3\x9f" "e")}}};
    window->fileList().AddFileEntry("/d/a.vsd");
    load({listFile("sets.txt", "caf\xc3\xa9\nStra\xc3\x9f" "e\n")});
    // The entries equal the UTF-8 reading of the file's bytes.
    EXPECT_EQ(entries(), (QStringList{QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("Stra\xc3\x9f" "e")}));
    window->selectOption(4);
    window->pushButton(7)->click();
    // Two results: the page is found once for each loaded set.
    EXPECT_EQ(window->results().ResultCount(), 2);
}

}  // namespace
}  // namespace velmora
