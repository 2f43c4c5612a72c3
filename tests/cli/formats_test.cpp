// The output formats in-process: the bytes each makes of a row, and rows
// handed on in bounded pieces however long a field is.
#include "cli/textsink.h"

#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::cli {
namespace {

// The bytes a format makes of a header (for the first row) and its rows.
QByteArray formatted(const RowFormat &format, const std::vector<FoundRow> &rows)
{
    // The header comes from the first row alone, so rows must not be empty. In the first case the
    // first row has an empty page, so the header has no Page column, yet the second row's "P" is
    // still written as a field.
    QByteArray all = format.header(rows.front());
    // The sink takes each piece it is handed and returns true to accept it; a sink that returns
    // false refuses further pieces, as the last test shows.
    RowBytes bytes([&](QByteArray &piece) {
        all += piece;
        return true;
    });
    for (const FoundRow &row : rows)
        format.appendRow(bytes, row);
    // RowBytes may still hold bytes until flush, so flush runs before the result is read.
    bytes.flush();
    return all;
}

// A file name byte that is no valid UTF-8 (0xff), as the path sources hold it.
const QString oddByte = QString(QChar(char16_t(0xdc00 + 0xff)));

// One list of rows, with the exact bytes each of the four formats built below must make of it.
struct FormatCase {
    const char *name;
    std::vector<FoundRow> rows;
    QByteArray tsv;       // UTF-8
    QByteArray tsv1252;   // Windows-1252
    QByteArray terminal;  // UTF-8 to a terminal
    QByteArray json;
};

TEST(OutputFormats, MakeTheExactBytesOfEachRow)
{
    const FormatCase cases[] = {
        {"plain rows, the header from the first",
         {{"a.vsd", "", "x"}, {"b.vsd", "P", "y"}},
         "File\tText\t\r\na.vsd\tx\t\r\nb.vsd\tP\ty\t\r\n",
         "File\tText\t\r\na.vsd\tx\t\r\nb.vsd\tP\ty\t\r\n",
         "File\tText\t\r\na.vsd\tx\t\r\nb.vsd\tP\ty\t\r\n",
         "{\"file\":\"a.vsd\",\"page\":\"\",\"text\":\"x\"}\n{\"file\":\"b.vsd\",\"page\":\"P\",\"text\":\"y\"}\n"},
        {"beyond ASCII",
         {{u"caf\u00e9.vsd"_qs, u"\u20ac"_qs, u"\u6f22 \U0001F600"_qs}},
         "File\tPage\tText\t\r\ncaf\xc3\xa9.vsd\t\xe2\x82\xac\t\xe6\xbc\xa2 \xf0\x9f\x98\x80\t\r\n",
         "File\tPage\tText\t\r\ncaf\xe9.vsd\t\x80\t? ?\t\r\n",
         "File\tPage\tText\t\r\ncaf\xc3\xa9.vsd\t\xe2\x82\xac\t\xe6\xbc\xa2 \xf0\x9f\x98\x80\t\r\n",
         "{\"file\":\"caf\xc3\xa9.vsd\",\"page\":\"\xe2\x82\xac\",\"text\":\"\xe6\xbc\xa2 \xf0\x9f\x98\x80\"}\n"},
        {"control characters: as they are, escaped on a terminal",
         {{"a.vsd", "P\x1b", "one\ntwo\t\"q\"\\"}},
         "File\tPage\tText\t\r\na.vsd\tP\x1b\tone\ntwo\t\"q\"\\\t\r\n",
         "File\tPage\tText\t\r\na.vsd\tP\x1b\tone\ntwo\t\"q\"\\\t\r\n",
         "File\tPage\tText\t\r\na.vsd\tP\\033\tone\\ntwo\\t\"q\"\\\t\r\n",
         "{\"file\":\"a.vsd\",\"page\":\"P\\u001b\",\"text\":\"one\\ntwo\\t\\\"q\\\"\\\\\"}\n"},
        {"marks that reorder the line: as they are, escaped on a terminal; others kept",
         {{"a.vsd", u"P\u202e1gp.exe"_qs, u"x\u2066y\u2069 \u05d0\u200f"_qs}},
         "File\tPage\tText\t\r\na.vsd\tP\xe2\x80\xae" "1gp.exe\tx\xe2\x81\xa6y\xe2\x81\xa9 \xd7\x90\xe2\x80\x8f\t\r\n",
         "File\tPage\tText\t\r\na.vsd\tP?1gp.exe\tx?y? ??\t\r\n",
         "File\tPage\tText\t\r\na.vsd\tP\\u202e1gp.exe\tx\\u2066y\\u2069 \xd7\x90\xe2\x80\x8f\t\r\n",
         "{\"file\":\"a.vsd\",\"page\":\"P\xe2\x80\xae" "1gp.exe\",\"text\":\"x\xe2\x81\xa6y\xe2\x81\xa9 \xd7\x90\xe2\x80\x8f\"}\n"},
        {"a file name byte that is no UTF-8",
         {{"/d/x" + oddByte + ".vsd", "P", "t"}},
         "File\tPage\tText\t\r\n/d/x\\377.vsd\tP\tt\t\r\n",
         "File\tPage\tText\t\r\n/d/x\\377.vsd\tP\tt\t\r\n",
         "File\tPage\tText\t\r\n/d/x\\377.vsd\tP\tt\t\r\n",
         "{\"file\":\"/d/x\\udcff.vsd\",\"page\":\"P\",\"text\":\"t\"}\n"},
        {"a file name beyond U+FFFF, whose second half looks like a byte",
         {{u"/d/plan \U0001F4D0"_qs + oddByte + ".vsd", "P", "t"}},
         "File\tPage\tText\t\r\n/d/plan \xf0\x9f\x93\x90\\377.vsd\tP\tt\t\r\n",
         "File\tPage\tText\t\r\n/d/plan ?\\377.vsd\tP\tt\t\r\n",
         "File\tPage\tText\t\r\n/d/plan \xf0\x9f\x93\x90\\377.vsd\tP\tt\t\r\n",
         "{\"file\":\"/d/plan \xf0\x9f\x93\x90\\udcff.vsd\",\"page\":\"P\",\"text\":\"t\"}\n"},
        {"where a row was found: a last column, encoded and escaped as any field",
         {{"a.vsd", "", "x", "text"}, {"b.vsd", "P", "y", u"data:Pr\u00e9\tx"_qs}},
         "File\tText\tWhere\t\r\na.vsd\tx\ttext\t\r\nb.vsd\tP\ty\tdata:Pr\xc3\xa9\tx\t\r\n",
         "File\tText\tWhere\t\r\na.vsd\tx\ttext\t\r\nb.vsd\tP\ty\tdata:Pr\xe9\tx\t\r\n",
         "File\tText\tWhere\t\r\na.vsd\tx\ttext\t\r\nb.vsd\tP\ty\tdata:Pr\xc3\xa9\\tx\t\r\n",
         "{\"file\":\"a.vsd\",\"page\":\"\",\"text\":\"x\",\"where\":\"text\"}\n"
         "{\"file\":\"b.vsd\",\"page\":\"P\",\"text\":\"y\",\"where\":\"data:Pr\xc3\xa9\\tx\"}\n"},
    };
    // Both TSV forms share the same escaping and differ only in encoding; the third TSV form adds
    // the terminal flag.
    const TsvFormat tsv(Encoding::Utf8);
    const TsvFormat tsv1252(Encoding::Windows1252);
    const TsvFormat terminal(Encoding::Utf8, true);
    const JsonFormat json;
    for (const FormatCase &c : cases) {
        EXPECT_EQ(formatted(tsv, c.rows), c.tsv) << c.name;
        EXPECT_EQ(formatted(tsv1252, c.rows), c.tsv1252) << c.name;
        EXPECT_EQ(formatted(terminal, c.rows), c.terminal) << c.name;
        EXPECT_EQ(formatted(json, c.rows), c.json) << c.name;
    }
}

TEST(OutputFormats, MakeFormatFollowsTheOptions)
{
    const std::vector<FoundRow> rows = {{"a", "", "\x01"}};
    Options options;
    // With default Options the format is TSV, and the second argument turns on terminal escaping:
    // byte 0x01 is written raw when it is false and as \001 when it is true.
    EXPECT_EQ(formatted(*makeFormat(options, false), rows), "File\tText\t\r\na\t\x01\t\r\n");
    EXPECT_EQ(formatted(*makeFormat(options, true), rows), "File\tText\t\r\na\t\\001\t\r\n");
    options.format = Format::Json;
    EXPECT_EQ(formatted(*makeFormat(options, true), rows), "{\"file\":\"a\",\"page\":\"\",\"text\":\"\\u0001\"}\n");
}

TEST(RowBytes, HandsALongFieldOnInBoundedPiecesAndStopsWhenRefused)
{
    // A field of four megabytes (in UTF-8) never sits whole in one piece.
    const QString longPage(2 * 1024 * 1024, QChar(u'\u00e9'));
    std::vector<qsizetype> sizes;
    QByteArray all;
    RowBytes bytes([&](QByteArray &piece) {
        sizes.push_back(piece.size());
        all += piece;
        return true;
    });
    TsvFormat(Encoding::Utf8).appendRow(bytes, {"a.vsd", longPage, "x"});
    bytes.flush();
    // More than ten pieces shows that the field was split rather than handed on whole.
    ASSERT_GT(sizes.size(), 10u);
    for (const qsizetype size : sizes)
        EXPECT_LT(size, 2 * RowBytes::kPiece);
    // Joined together, the pieces are exactly the row's bytes, so splitting neither loses nor
    // repeats a byte.
    EXPECT_EQ(all, "a.vsd\t" + longPage.toUtf8() + "\tx\t\r\n");

    int handed = 0;
    // ++handed makes the sink accept the first piece (1 < 2) and refuse the second (2 < 2 is
    // false).
    RowBytes refused([&](QByteArray &) { return ++handed < 2; });
    JsonFormat().appendRow(refused, {"a.vsd", longPage, "x"});
    // Once refused, ok() stays false and flush reports failure too, while the sink is never called
    // again, so handed stays 2.
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.flush());
    EXPECT_EQ(handed, 2) << "nothing more is handed on once refused";
}

}  // namespace
}  // namespace velmora::cli
