/*
 * Tests reading a list file: ReadTextLines turns the file's bytes into lines, listFileEntries
 * keeps the lines that hold something other than spaces, and LoadListFile reports a missing file
 * through a message dialog and a folder through an AppError. Each line case writes its bytes to a
 * file in a temporary folder and compares the lines read back.
 */
#include "gtest_qt.h"
#include "filetree.h"
#include "scripteddialogs.h"
#include "search/listfile.h"
#include "shell/apperror.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::search {
namespace {

struct LinesCase {
    const char *name;
    QByteArray bytes;
    QStringList lines;
};

class ReadLines : public ::testing::TestWithParam<LinesCase> {
protected:
    QTemporaryDir dir;
};

// CR LF, a lone LF and a lone CR each end a line, while LF followed by CR counts as two breaks. A
// break at the very end adds no empty line, but an empty file still gives one empty line.
TEST_P(ReadLines, SplitsAtEveryKindOfLineEnd)
{
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    testing::writeBytes(path, GetParam().bytes);
    EXPECT_EQ(ReadTextLines(path), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadLines,
    ::testing::Values(
        LinesCase{"EmptyFileIsOneEmptyLine", "", {""}},
        LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        LinesCase{"LoneLfAndLoneCr", "a\nb\rc", {"a", "b", "c"}},
        LinesCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
        LinesCase{"OnlyABreak", "\r\n", {""}},
        LinesCase{"BlankLinesKept", "a\r\n\r\n   \r\n", {"a", "", "   "}},
        LinesCase{"Windows1252", "caf\xe9 \x80\x93", {QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac\xe2\x80\x9c")}}),
    [](const auto &info) { return std::string(info.param.name); });

// Lists written by Linux editors are UTF-8; a file that is not valid UTF-8
// is read as Windows-1252, whatever bytes it starts with.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ReadLines,
    ::testing::Values(
        LinesCase{"Utf8", "caf\xc3\xa9\n\xd0\x9d\xd0\xb0\xd1\x81\xd0\xbe\xd1\x81\r\n\xe2\x82\xac 5\n",
                  {QString::fromUtf8("caf\xc3\xa9"), QString::fromUtf8("\xd0\x9d\xd0\xb0\xd1\x81\xd0\xbe\xd1\x81"),
                   QString::fromUtf8("\xe2\x82\xac 5")}},
        LinesCase{"Utf8ByteOrderMarkIsNoPartOfTheFirstLine", "\xef\xbb\xbf" "caf\xc3\xa9\r\nb",
                  {QString::fromUtf8("caf\xc3\xa9"), "b"}},
        LinesCase{"OneInvalidSequenceMakesTheWholeFileWindows1252", "caf\xc3\xa9\nna\xefve\n",
                  {QString::fromUtf8("caf\xc3\x83\xc2\xa9"), QString::fromUtf8("na\xc3\xafve")}},
        LinesCase{"ASequenceCutAtTheEndIsNotUtf8", "ab\xe2\x82", {QString::fromUtf8("ab\xc3\xa2\xe2\x80\x9a")}},
        LinesCase{"EncodedSurrogateIsNotUtf8", "\xed\xa0\x80", {QString::fromUtf8("\xc3\xad\xc2\xa0\xe2\x82\xac")}},
        LinesCase{"OverlongFormIsNotUtf8", "\xc0\xaf", {QString::fromUtf8("\xc3\x80\xc2\xaf")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ListFileEntries, SkipBlankAndSpaceOnlyLinesAndKeepSpacesOfTheRest)
{
    // A line of spaces only is skipped, but a tab-only line is kept, and the spaces around " beta
    // " stay.
    EXPECT_EQ(listFileEntries({"alpha", "", "   ", " beta ", "\t", "a::b"}),
              (QStringList{"alpha", " beta ", "\t", "a::b"}));
    EXPECT_TRUE(listFileEntries({""}).isEmpty());
}

TEST(LoadListFile, AMissingFileSaysSoAndAFolderCannotBeRead)
{
    QTemporaryDir dir;
    testing::ScriptedDialogs dialogs;
    // A missing file gives an empty list and exactly one message, titled with the name passed in.
    EXPECT_TRUE(LoadListFile(dir.filePath("none.txt"), dialogs, "Velmora").isEmpty());
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, testing::DialogCall::Message);
    EXPECT_EQ(dialogs.calls[0].text, "File not found");
    EXPECT_EQ(dialogs.calls[0].title, "Velmora");

    dialogs.calls.clear();
    try {
        // A folder throws PermissionDenied and shows no dialog, unlike a missing file.
        LoadListFile(dir.path(), dialogs, "Velmora");
        ADD_FAILURE() << "a folder was read as a list";
    } catch (const AppError &error) {
        EXPECT_EQ(error.number(), errors::PermissionDenied);
    }
    EXPECT_TRUE(dialogs.calls.empty());
}

}  // namespace
}  // namespace velmora::search
