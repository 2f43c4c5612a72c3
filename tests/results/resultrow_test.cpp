// The layout of the results text file as one rule: the window's text file
// and velmora-search's tsv output both write their lines through it.
#include "results/resultrow.h"
#include "shell/apperror.h"

#include "gtest_qt.h"

#include <gtest/gtest.h>

namespace velmora::results {
namespace {

// The pieces of a line, fields in brackets, so a test sees which piece the
// layout took for the drawing's text and which for its own marks.
struct Pieces {
    QString text;
    void field(const QString &field) { text += u'[' + field + u']'; }
    void mark(QLatin1StringView mark) { text += mark; }
};

struct LineCase {
    const char *name;
    ResultRow row;
    QString header;
    QString line;
};

TEST(ResultRowLayout, WritesTheFilledFieldsEachFollowedByATab)
{
    const LineCase cases[] = {
        {"all three", {"a.vsd", "Page-1", "x"}, "[File]\t[Page]\t[Text]\t\r\n", "[a.vsd]\t[Page-1]\t[x]\t\r\n"},
        {"no page", {"a.vsd", "", "x"}, "[File]\t[Text]\t\r\n", "[a.vsd]\t[x]\t\r\n"},
        {"text only", {"", "", "x y"}, "[Text]\t\r\n", "[x y]\t\r\n"},
        {"nothing", {"", "", ""}, "\r\n", "\r\n"},
        // A space is a field like any other; a line break inside a field is
        // the field's own.
        {"spaces and breaks", {" ", "P", "one\ntwo"}, "[File]\t[Page]\t[Text]\t\r\n", "[ ]\t[P]\t[one\ntwo]\t\r\n"},
    };
    for (const LineCase &c : cases) {
        Pieces header;
        writeHeaderLine(c.row, header);
        EXPECT_EQ(header.text, c.header) << c.name;
        Pieces line;
        writeRowLine(c.row, line);
        EXPECT_EQ(line.text, c.line) << c.name;
    }
}

TEST(ResultRowLayout, TheHeaderTakesTheTitlesItIsGiven)
{
    Pieces header;
    writeHeaderLine(ResultRow{"a", "", "c"}, [](int column) { return QString::number(column * 10); }, header);
    EXPECT_EQ(header.text, "[10]\t[30]\t\r\n");
}

TEST(ResultRowLayout, ColumnsCountFromOneAndAnyOtherIsOutOfRange)
{
    ResultRow row{"f", "p", "t"};
    EXPECT_EQ(fieldOf(row, 1), "f");
    EXPECT_EQ(fieldOf(row, 3), "t");
    fieldOf(row, 2) = "changed";
    EXPECT_EQ(row.page, "changed");
    EXPECT_EQ(columnTitle(2), "Page");
    for (const int column : {0, 4}) {
        EXPECT_THROW(fieldOf(row, column), AppError) << column;
        EXPECT_THROW(columnTitle(column), AppError) << column;
    }
}

}  // namespace
}  // namespace velmora::results
