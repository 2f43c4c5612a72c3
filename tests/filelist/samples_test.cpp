/*
 * These tests check the text scrambling that is used to store the sample file list, and the list's
 * path from a Samples folder into a setting and back into a FileListModel. Scrambling shifts each
 * character's code-page byte by the matching key character and wraps within 1 to 255.
 * BuildSampleList lists the files directly in the program folder's Samples folder, joins them with
 * bars, scrambles the result and stores it under "Snapshot". LoadSampleFiles then reads that
 * setting back into a list.
 */
#include "bytecodes.h"
#include "filelist/filelistmodel.h"
#include "filelist/samples.h"
#include "filetree.h"
#include "scripteddialogs.h"
#include "shell/codepage.h"
#include "shell/settings.h"
#include "tempsettings.h"

namespace velmora::filelist {
namespace {

QString fromCodes(std::initializer_list<int> codes)
{
    // Turns raw byte codes into text through the code page, so a test can name exact byte values.
    return codepage::decodeWindows1252(testing::bytesOf(codes));
}

std::vector<int> codesOf(const QString &text)
{
    std::vector<int> codes;
    for (const char c : codepage::encodeWindows1252(text))
        codes.push_back(static_cast<unsigned char>(c));
    return codes;
}

TEST(Scramble, ShiftsByTheKeyModulo255)
{
    const QString key = fromCodes({100});
    const struct {
        int plain, scrambled;
    } cases[] = {{200, 45}, {155, 255}, {1, 101}, {156, 1}, {255, 100}};
    for (const auto &c : cases) {
        EXPECT_EQ(codesOf(ScrambleText(fromCodes({c.plain}), key)), std::vector<int>{c.scrambled}) << c.plain;
        EXPECT_EQ(codesOf(UnscrambleText(fromCodes({c.scrambled}), key)), std::vector<int>{c.plain}) << c.scrambled;
    }
    // Empty text scrambles to empty text.
    EXPECT_EQ(ScrambleText(QString(), kScrambleKey), QString());
}

TEST(Scramble, EveryCodeComesBackAndTheKeyStartsOverAfterItsLastLetter)
{
    QByteArray all;
    // Code 0 is left out. Every other byte must survive the round trip, and the scrambled output
    // must stay within 1 to 255.
    for (int code = 1; code <= 255; ++code)
        all += char(code);
    const QString plain = codepage::decodeWindows1252(all);
    const QString scrambled = ScrambleText(plain, kScrambleKey);
    EXPECT_EQ(UnscrambleText(scrambled, kScrambleKey), plain);
    for (const int code : codesOf(scrambled))
        EXPECT_TRUE(code >= 1 && code <= 255);

    // "quillarn": the ninth character is shifted by "q" again.
    const std::vector<int> codes = codesOf(ScrambleText(QStringLiteral("aaaaaaaaa"), kScrambleKey));
    // 'a' + 'q' is 210, which is below 255, so no wrap takes place.
    EXPECT_EQ(codes[0], 'a' + 'q');
    EXPECT_EQ(codes[8], codes[0]);
    EXPECT_NE(codes[1], codes[0]);
}

class SampleList : public ::testing::Test {
protected:
    testing::TempSettings settings;
    testing::ScriptedDialogs dialogs;
    FileListModel list;
};

TEST_F(SampleList, EverySampleFileIsStoredAndComesBackFromAnyProgramFolder)
{
    // A program folder whose name the code page cannot hold, with the
    // separator of the list and an escape character in it.
    const QString folder = QString::fromUtf8("Программа 100% | 𝄞 €");
    // The hidden file and the "~$" file are expected in the list. The file in "sub" is not,
    // because only files directly in Samples are taken.
    testing::FileTree tree({folder + "/Samples/b.vsdx", folder + "/Samples/a.vdx", folder + "/Samples/.hidden.vsd",
                            folder + "/Samples/~$a.vdx", folder + "/Samples/sub/no.vsd"});
    const QString program = tree.path(folder);
    BuildSampleList(program);

    const QString stored = settings.raw("Snapshot");
    ASSERT_FALSE(stored.isEmpty());
    // The order follows code order (".", "a", "b", "~"), not the order in which the files were
    // made.
    const QStringList expected{program + "/Samples/.hidden.vsd", program + "/Samples/a.vdx",
                               program + "/Samples/b.vsdx", program + "/Samples/~$a.vdx"};
    // The paths come back intact even though the folder name holds a bar and characters the code
    // page cannot encode.
    EXPECT_EQ(samplePaths(UnscrambleText(stored, kScrambleKey)), expected);

    LoadSampleFiles(list, dialogs, "Velmora", program);
    EXPECT_EQ(list.entries(), expected);
}

TEST_F(SampleList, APlainFolderIsStoredAsThePathsJoinedByBars)
{
    testing::FileTree tree({"Prog/Samples/net.vsdx", "Prog/Samples/flow.vdx"});
    BuildSampleList(tree.path("Prog"));
    // "flow" comes before "net" even though "net" was made first. This shows the stored text is
    // sorted and joined by one bar.
    EXPECT_EQ(UnscrambleText(settings.raw("Snapshot"), kScrambleKey),
              tree.path("Prog/Samples/flow.vdx") + "|" + tree.path("Prog/Samples/net.vsdx"));
}

TEST_F(SampleList, AnEmptyOrMissingSamplesFolderStoresTheEmptyText)
{
    testing::FileTree tree({"Prog/Samples/"});
    BuildSampleList(tree.path("Prog"));
    // An empty Samples folder still writes the setting, as empty text. A missing folder writes the
    // same.
    EXPECT_TRUE(settings.has("Snapshot"));
    EXPECT_EQ(settings.raw("Snapshot"), "");
    BuildSampleList(tree.path("Nowhere"));
    EXPECT_EQ(settings.raw("Snapshot"), "");
}

TEST_F(SampleList, LoadingWithoutAStoredListAddsNothingButStillAsks)
{
    testing::FileTree tree({"Prog/Samples/a.vsdx"});
    LoadSampleFiles(list, dialogs, "Velmora", tree.path("Prog"));
    EXPECT_EQ(list.count(), 0);
    // A single question dialog is expected even though nothing was added.
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, testing::DialogCall::Question);
}

}  // namespace
}  // namespace velmora::filelist
