// One results row and the layout of the results text file, which the
// window's "Save Results As Text File" writes and velmora-search's tsv output
// follows: a header line naming the columns whose field is filled in the
// first row, then one line per row. Every filled field is followed by a TAB,
// every line ends with CR LF, and empty fields are left out, so the fields
// after an empty one move a column to the left.
#pragma once

#include <QLatin1StringView>
#include <QString>

namespace velmora::results {

// One occurrence found: the drawing's path, the page's name, the excerpt.
struct ResultRow {
    QString file;
    QString page;
    QString text;
};

// File, Page, Text.
inline constexpr int kColumns = 3;

// The title of the 1-based column: "File", "Page" or "Text".
QString columnTitle(int column);

// The field of `row` in the 1-based column.
const QString &fieldOf(const ResultRow &row, int column);
QString &fieldOf(ResultRow &row, int column);

// A field as the results list shows it and the text file, the clipboard and
// the spreadsheet write it: a File's bytes that are no valid UTF-8 as \ooo
// (common/nativepath.h), as velmora-search writes them; the list keeps the
// bytes for opening the file.
QString shownField(const QString &field, int column);

// Whether a field is written: an empty one takes no place in a line (nor a
// cell in the spreadsheet).
inline bool isWritten(const QString &field)
{
    return !field.isEmpty();
}

inline constexpr QLatin1StringView kFieldEnd("\t");
inline constexpr QLatin1StringView kLineEnd("\r\n");

// Writes one line of the layout to `out`: for every column whose field in
// `decides` is written, out.field(content(column)) and out.mark(kFieldEnd);
// then out.mark(kLineEnd). A field is the drawing's own text; a mark is the
// layout's.
template <class Out, class Content>
void writeLine(const ResultRow &decides, Content &&content, Out &out)
{
    for (int column = 1; column <= kColumns; ++column) {
        if (isWritten(fieldOf(decides, column))) {
            out.field(content(column));
            out.mark(kFieldEnd);
        }
    }
    out.mark(kLineEnd);
}

// The header line for a list whose first row is `first`; title(column) names
// a column.
template <class Out, class Title>
void writeHeaderLine(const ResultRow &first, Title &&title, Out &out)
{
    writeLine(first, title, out);
}

template <class Out>
void writeHeaderLine(const ResultRow &first, Out &out)
{
    writeLine(first, columnTitle, out);
}

// The line of one row.
template <class Out>
void writeRowLine(const ResultRow &row, Out &out)
{
    writeLine(row, [&](int column) -> const QString & { return fieldOf(row, column); }, out);
}

}  // namespace velmora::results
