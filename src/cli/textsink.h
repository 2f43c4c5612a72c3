// The output formats, interchangeable: each turns rows into bytes, and the
// run decides when those bytes are written. Formats are used by several
// threads at once and hold no state of their own.
#pragma once

#include "cli/options.h"
#include "results/resultrow.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

namespace velmora::cli {

using results::ResultRow;

// A row as the command line writes it: the results file's row and, when a
// search looks beyond shape text, where in the shape it was found ("text",
// "name", "data:Label", "user:Name", "link:Description" or "link", as
// search::SearchedValue names it); empty otherwise, and then nothing is
// written for it.
struct FoundRow : ResultRow {
    FoundRow(ResultRow row, QString where = {}) : ResultRow(std::move(row)), where(std::move(where)) {}
    FoundRow(QString file, QString page, QString text, QString where = {})
        : ResultRow{std::move(file), std::move(page), std::move(text)}, where(std::move(where))
    {
    }
    QString where;
};

// Bytes of rows on their way out. A format appends to it; whenever the
// bytes pass kPiece they are handed on, between two rows or inside a long
// field, so a row never has to sit whole in memory however long it is (a
// page name may run to megabytes, and one drawing can hold millions of
// rows).
class RowBytes {
public:
    static constexpr qsizetype kPiece = 64 * 1024;

    // handOn takes the bytes so far (it may swap them out or leave them);
    // false stops the rows: nothing more is appended.
    explicit RowBytes(std::function<bool(QByteArray &bytes)> handOn) : handOn_(std::move(handOn)) {}

    void append(char c) { bytes_ += c; }
    void append(QByteArrayView bytes) { bytes_ += bytes; }

    // Appends text through encode(out, slice), a slice of at most a few
    // thousand characters at a time (a surrogate pair is never split).
    void appendText(QStringView text, void (*encode)(QByteArray &out, QStringView slice));

    // Hands the bytes on when they have passed kPiece; false once the rows
    // are to stop.
    bool spill()
    {
        if (bytes_.size() >= kPiece)
            flush();
        return ok_;
    }

    // Hands on whatever is left; false once the rows are to stop.
    bool flush();

    bool ok() const { return ok_; }

private:
    std::function<bool(QByteArray &)> handOn_;
    QByteArray bytes_;
    bool ok_ = true;
};

class RowFormat {
public:
    virtual ~RowFormat() = default;
    // What comes before the first row (given), if anything.
    virtual QByteArray header(const FoundRow &firstRow) const = 0;
    virtual void appendRow(RowBytes &out, const FoundRow &row) const = 0;
};

// The layout of a saved results text file (results/resultrow.h), with a
// Where column after Text when the rows say where they were found. UTF-8, or
// Windows-1252 with '?' for what that code page cannot hold. For a
// terminal, control characters inside a field are shown escaped (the TABs
// and line ends of the layout stay as they are). A file name's bytes that
// are no valid UTF-8 are written as \ooo (see escapeBytes).
class TsvFormat : public RowFormat {
public:
    explicit TsvFormat(Encoding encoding, bool forTerminal = false) : encoding_(encoding), terminal_(forTerminal) {}
    QByteArray header(const FoundRow &firstRow) const override;
    void appendRow(RowBytes &out, const FoundRow &row) const override;

private:
    struct Line;  // the layout's lines written through the format
    void appendField(RowBytes &out, const QString &field) const;

    Encoding encoding_;
    bool terminal_;
};

// One JSON object per row and line: {"file":...,"page":...,"text":...},
// UTF-8, no header. Every field is written, empty ones too, so a line
// always has the same three keys, and a fourth, "where", last, when the row
// says where it was found. A file name's bytes that are no valid
// UTF-8 are written as the escapes \udc80 to \udcff.
class JsonFormat : public RowFormat {
public:
    QByteArray header(const FoundRow &) const override { return {}; }
    void appendRow(RowBytes &out, const FoundRow &row) const override;
};

// forTerminal: the rows go to a terminal.
std::unique_ptr<RowFormat> makeFormat(const Options &options, bool forTerminal);

// Appends text as UTF-8, as QString::toUtf8 would write it ('?' for a lone
// surrogate).
void appendUtf8(QByteArray &out, QStringView text);

// Appends text as UTF-8 with its control characters escaped for a terminal
// (see escapeControls).
void appendUtf8Escaped(QByteArray &out, QStringView text);

// Appends the inside of a JSON string literal: '"', '\' and every control
// character escaped, the rest as UTF-8.
void appendJsonEscaped(QByteArray &out, QStringView text);

// Appends a file name as the inside of a JSON string literal: a byte that
// is no valid UTF-8 as the lone surrogate it is held as ("\udcff").
void appendJsonPath(RowBytes &out, QStringView path);

}  // namespace velmora::cli
