/*
 * Checks how clicking button 10 fills the file list from the Samples subfolder of the folder the
 * window starts over. Each fixture starts the window over its own FileTree instead of the default
 * program folder. Each click adds only the samples not yet listed and always asks whether to open
 * that folder. Yes hands the folder to the desktop. ShippedSamples starts over the build's real
 * samples, searches them with button 7, and counts the result rows each file gives.
 */
#include "filelist/samples.h"
#include "filetree.h"
#include "filesources_fixture.h"
#include "results/resultsmodel.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

#include <set>

namespace velmora {
namespace {

using testing::DialogCall;

// The exact question each click must show, titled with the application title.
const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view "
    "them before working with them)?");

class Samples : public testing::FileSourcesTest {
protected:
    // Created in the order network, flow, office, yet the samples are expected in name order:
    // flow, network, office.
    testing::FileTree program{{"Samples/network.vsdx", "Samples/flow.vdx", "Samples/office.vsdx"}};

    // Replaces the fixture's SetUp so the window starts over this tree's root rather than
    // programFolder.
    void SetUp() override { start(program.root()); }
};

TEST_F(Samples, EachClickAddsTheSamplesNotListedAndAsksAboutTheFolder)
{
    const QStringList samples{program.path("Samples/flow.vdx"), program.path("Samples/network.vsdx"),
                              program.path("Samples/office.vsdx")};
    // With no answers scripted, the question is answered No. The click still sets text1 to "this"
    // and stores it under Text1.
    click(10);
    EXPECT_EQ(entries(), samples);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, DialogCall::Question);
    EXPECT_EQ(dialogs.calls[0].text, kQuestion);
    EXPECT_EQ(dialogs.calls[0].title, window->applicationTitle());
    EXPECT_EQ(window->text1()->text(), "this");
    EXPECT_EQ(settings.raw("Text1"), "this");

    click(10);
    EXPECT_EQ(entries(), samples) << "listed samples are not added twice";
    EXPECT_EQ(callsOf(DialogCall::Question).size(), 2u);

    // removeEntry counts from 1, so 2 drops network.vsdx. The next click appends it at the end,
    // giving flow, office, network.
    window->fileList().removeEntry(2);
    click(10);
    EXPECT_EQ(entries(), (QStringList{samples[0], samples[2], samples[1]}));
    EXPECT_TRUE(callsOf(DialogCall::OpenWithDesktop).empty()) << "every answer was No";
}

TEST_F(Samples, YesOpensTheSamplesFolderWithTheDesktop)
{
    dialogs.answers = {Answer::Yes};
    click(10);
    const auto opened = callsOf(DialogCall::OpenWithDesktop);
    ASSERT_EQ(opened.size(), 1u);
    // The opened URL names the folder with a trailing slash.
    EXPECT_EQ(QUrl(opened[0].text), QUrl::fromLocalFile(program.path("Samples") + "/"));
    EXPECT_EQ(window->text1()->text(), "this");
}

TEST_F(Samples, SamplesThatNoLongerExistArePassedOverSilently)
{
    // Removed after the window started, so only the click's own listing can notice it is gone.
    QFile::remove(program.path("Samples/network.vsdx"));
    click(10);
    EXPECT_EQ(entries(), (QStringList{program.path("Samples/flow.vdx"), program.path("Samples/office.vsdx")}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

class NoSamples : public testing::FileSourcesTest {
protected:
    // A trailing slash makes an empty Samples folder.
    testing::FileTree program{{"Samples/"}};
    void SetUp() override { start(program.root()); }
};

TEST_F(NoSamples, AnEmptySamplesFolderKeepsTheListEmptyAtEveryStart)
{
    EXPECT_EQ(settings.raw("Snapshot"), "");
    click(10);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(callsOf(DialogCall::Question).size(), 1u);
    EXPECT_EQ(window->text1()->text(), "this");

    // A sample put in later is taken at the next start, as the list is
    // still empty.
    testing::writeBytes(program.path("Samples/late.vsdx"), "");
    // Restarting over the same folder with the list still empty lets the new file be taken.
    start(program.root());
    click(10);
    EXPECT_EQ(entries(), QStringList{program.path("Samples/late.vsdx")});
}

// The drawings the build lays beside the executables.
class ShippedSamples : public testing::FileSourcesTest {
protected:
    // Starts no window, because the test first needs the build's folder.
    void SetUp() override {}
};

TEST_F(ShippedSamples, LoadingThenSearchingGivesRowsFromEverySample)
{
    const QString binFolder = QStringLiteral(VELMORA_BIN_DIR);
    const QStringList shipped = QDir(binFolder + "/Samples").entryList(QDir::Files, QDir::Name);
    ASSERT_GE(shipped.size(), 4) << "the build makes the sample drawings";
    std::set<QString> kinds;
    for (const QString &name : shipped)
        kinds.insert(QFileInfo(name).suffix());
    EXPECT_TRUE(kinds.count("vsdx") && kinds.count("vdx"));

    start(binFolder);
    click(10);
    ASSERT_EQ(window->fileList().count(), shipped.size());
    // The search must report "Done.", and every shipped sample must give at least three result
    // rows.
    click(7);
    EXPECT_TRUE(dialogs.messages().contains("Done.")) << dialogs.messages().join(" / ").toStdString();

    std::map<QString, int> rowsPerFile;
    // Rows count from 1, and field 1 holds the file's full path.
    for (int row = 1; row <= window->results().ResultCount(); ++row)
        ++rowsPerFile[window->results().ResultField(row, 1)];
    for (const QString &name : shipped)
        EXPECT_GE(rowsPerFile[binFolder + "/Samples/" + name], 3) << name.toStdString();
}

}  // namespace
}  // namespace velmora
