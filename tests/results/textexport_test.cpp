/*
 * Tests how a results list is saved as a text file and copied to the clipboard. The Results
 * fixture builds a three-column list whose files live in a temporary folder. The file tests
 * compare the exact bytes SaveListAsText writes, and check that an empty list or a failed write
 * leaves any old file as it was. The clipboard tests check how ClipboardText pads and trims its
 * columns, and use FlakyClipboard to count the tries CopyListToClipboard makes when the clipboard
 * refuses.
 */
#include "filesizelimit.h"
#include "filetree.h"
#include "gtest_qt.h"
#include "results/resultsmodel.h"
#include "results/textexport.h"
#include "shell/apperror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::results {
namespace {

using testing::fileBytes;
using testing::writeBytes;

// One row given as UTF-16 literals; ticked is read only by fill, which checks the row after adding
// it.
struct Row {
    const char16_t *file, *page, *text;
    bool ticked = false;
};

// A results list set up as the window sets it up, with the given rows.
class Results : public ::testing::Test {
protected:
    ResultsModel list;
    QTemporaryDir dir;

    void fill(std::initializer_list<Row> rows)
    {
        list.addColumn(QStringLiteral("File"));
        list.addColumn(QStringLiteral("Page"));
        list.addColumn(QStringLiteral("Text"));
        for (const Row &r : rows) {
            list.AddResultRow(QString::fromUtf16(r.file), QString::fromUtf16(r.page), QString::fromUtf16(r.text));
            // Right after the add, ResultCount is the number of the row just added, counted from
            // 1, so this ticks that row.
            if (r.ticked)
                list.setResultChecked(list.ResultCount(), true);
        }
    }
    // Every path points into the temporary folder, which goes away with the fixture.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

// ---- the text file -------------------------------------------------------

struct FileCase {
    const char *name;
    std::vector<Row> rows;
    QByteArray bytes;
};

class ResultsFile : public Results, public ::testing::WithParamInterface<FileCase> {};

// The rows are added without ticks and still all reach the file, so saving does not depend on
// ticks.
TEST_P(ResultsFile, HasTheExactBytes)
{
    list.addColumn(QStringLiteral("File"));
    list.addColumn(QStringLiteral("Page"));
    list.addColumn(QStringLiteral("Text"));
    for (const Row &r : GetParam().rows)
        list.AddResultRow(QString::fromUtf16(r.file), QString::fromUtf16(r.page), QString::fromUtf16(r.text));
    SaveListAsText(list, path("out.txt"));
    EXPECT_EQ(fileBytes(path("out.txt")), GetParam().bytes);
}

// Each field, the last one too, is followed by a TAB, and each line ends with CR LF.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ResultsFile,
    ::testing::Values(
        FileCase{"TwoFullRows",
                 {{u"a.vsd", u"Page-1", u"x"}, {u"bb.vsd", u"P2", u"yy"}},
                 "File\tPage\tText\t\r\na.vsd\tPage-1\tx\t\r\nbb.vsd\tP2\tyy\t\r\n"},
        // The header follows the first row only; an empty field moves the
        // fields after it one column to the left.
        FileCase{"FirstRowWithoutPage",
                 {{u"a.vsd", u"", u"x"}, {u"b.vsd", u"P2", u"y"}},
                 "File\tText\t\r\na.vsd\tx\t\r\nb.vsd\tP2\ty\t\r\n"},
        // Windows-1252 where it can, "?" where it cannot; no byte-order mark.
        FileCase{"CodePage",
                 {{u"/d/caf\u00e9.vsd", u"\u20ac", u"\u6f22 \U0001F600 \u2013"}},
                 "File\tPage\tText\t\r\n/d/caf\xe9.vsd\t\x80\t? ? \x96\t\r\n"},
        // No quoting: a line break in an excerpt splits its row.
        FileCase{"LineBreakInExcerpt",
                 {{u"a.vsd", u"P", u"one\ntwo"}},
                 "File\tPage\tText\t\r\na.vsd\tP\tone\ntwo\t\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty list throws SubscriptOutOfRange before anything is written: an old file keeps its bytes
// and a new one is never created.
TEST_F(Results, AnEmptyListWritesNothingAndReportsOutOfRange)
{
    fill({});
    writeBytes(path("old.txt"), "old");
    try {
        SaveListAsText(list, path("old.txt"));
        FAIL() << "no error";
    } catch (const AppError &error) {
        EXPECT_EQ(error.number(), errors::SubscriptOutOfRange);
    }
    EXPECT_EQ(fileBytes(path("old.txt")), "old");
    EXPECT_THROW(SaveListAsText(list, path("new.txt")), AppError);
    EXPECT_FALSE(QFile::exists(path("new.txt")));
}

TEST_F(Results, SavingReplacesALongerFileWholeAndKeepsTheNameAsGiven)
{
    fill({{u"a", u"b", u"c"}});
    // The old file is longer than the new content, so any leftover tail bytes would show in the
    // comparison below.
    writeBytes(path("list"), QByteArray(5000, 'z'));
    QFile::setPermissions(path("list"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    SaveListAsText(list, path("list"));
    EXPECT_EQ(fileBytes(path("list")), "File\tPage\tText\t\r\na\tb\tc\t\r\n");
    // The replacement keeps the old file's permissions.
    EXPECT_EQ(QFile::permissions(path("list")) & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup);
    // Only the saved name is left, with no side file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list"});
}

TEST_F(Results, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    fill({});
    // The 8000-character excerpt makes the file larger than the 1024 given to the limit, so the
    // write fails inside the block; the limit ends with the block, before the checks.
    list.AddResultRow(QStringLiteral("a.vsd"), QStringLiteral("Page-1"), QString(8000, u'x'));
    writeBytes(path("results.txt"), "the old results\r\n");
    {
        testing::FileSizeLimit full(1024);
        EXPECT_THROW(SaveListAsText(list, path("results.txt")), AppError);
    }
    EXPECT_EQ(fileBytes(path("results.txt")), "the old results\r\n");
    // Hidden is included so that a dot-named temporary file would also be listed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"results.txt"});
}

TEST_F(Results, AMissingFolderIsPathNotFound)
{
    try {
        WriteTextFile(QStringLiteral("x"), path("no/such/folder.txt"));
        FAIL() << "no error";
    } catch (const AppError &error) {
        EXPECT_EQ(error.number(), errors::PathNotFound);
    }
}

// ---- the clipboard copy --------------------------------------------------

TEST_F(Results, ClipboardLinesArePaddedAndTrimmed)
{
    // Columns other than the last are padded to their widest field: "a.vsd" gets one space to
    // match "bb.vsd", and "P2" gets four to match "Page-1".
    fill({{u"a.vsd", u"Page-1", u"x", true}, {u"bb.vsd", u"P2", u"yy", true}});
    EXPECT_EQ(ClipboardText(list), "a.vsd \tPage-1\tx\r\nbb.vsd\tP2    \tyy\r\n");
}

TEST_F(Results, ClipboardWidthsCountUntickedRowsAndEmptyFieldsStayAligned)
{
    // The unticked first row still sets the File width: its 21 characters are why "a.vsd" gets 16
    // spaces.
    fill({{u"/a/very/long/path.vsd", u"P", u"t", false},
          {u"a.vsd", u"Page-1", u"", true},
          {u"b.vsd", u"", u"tail  ", true}});
    const QString pad(16, u' ');
    // Row 2 ends with the TAB before its empty Text; row 3 loses the spaces
    // at the end of its Text but keeps its blank Page column.
    EXPECT_EQ(ClipboardText(list), "a.vsd" + pad + "\tPage-1\t\r\n"
                                   + "b.vsd" + pad + "\t      \ttail\r\n");
}

// A list with rows but none ticked gives an empty string.
TEST_F(Results, ClipboardWithNoTickedRowIsEmpty)
{
    fill({{u"a.vsd", u"P", u"x", false}});
    EXPECT_EQ(ClipboardText(list), "");
}

// clear and setText each refuse their first `refusals` calls, counted separately, before they
// work.
class FlakyClipboard : public Clipboard {
public:
    int refusals = 0;  // attempts refused before each step works
    int clears = 0, sets = 0;
    QString text = QStringLiteral("before");
    bool clear() override
    {
        if (++clears <= refusals)
            return false;
        text.clear();
        return true;
    }
    bool setText(const QString &t) override
    {
        if (++sets <= refusals)
            return false;
        text = t;
        return true;
    }
};

TEST_F(Results, ABusyClipboardIsTriedAgainAndAnEmptyListLeavesItAlone)
{
    FlakyClipboard clipboard;
    fill({});
    CopyListToClipboard(list, clipboard);
    EXPECT_EQ(clipboard.text, "before");
    // With nothing to copy, the clipboard is neither cleared nor set.
    EXPECT_EQ(clipboard.clears + clipboard.sets, 0);

    list.AddResultRow(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    list.setResultChecked(1, true);
    clipboard.refusals = 5;
    CopyListToClipboard(list, clipboard);
    EXPECT_EQ(clipboard.text, "a\tb\tc\r\n");
    // Five refused setText calls and the sixth that works.
    EXPECT_EQ(clipboard.sets, 6);

    FlakyClipboard never;
    // Every try is refused: the copy gives up after kClipboardAttempts setText calls without
    // throwing, and the old text stays.
    never.refusals = kClipboardAttempts;
    EXPECT_NO_THROW(CopyListToClipboard(list, never));
    EXPECT_EQ(never.text, "before");
    EXPECT_EQ(never.sets, kClipboardAttempts);
}

}  // namespace
}  // namespace velmora::results
