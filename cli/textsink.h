// The output formats, interchangeable: each turns rows into bytes, and the
// run decides when those bytes are written. Formats are used by several
// threads at once and hold no state of their own.
#pragma once

#include "options.h"
#include "searchrun.h"

#include <QByteArray>

#include <memory>

namespace velmora::cli {

class RowFormat {
public:
    virtual ~RowFormat() = default;
    // What comes before the first row (given), if anything.
    virtual QByteArray header(const ResultRow &firstRow) const = 0;
    virtual void appendRow(QByteArray &out, const ResultRow &row) const = 0;
};

// The layout of a saved results text file: a header naming the first row's
// non-empty fields, then one line per row; every written field followed by
// a TAB, every line ended by CR LF, empty fields left out. UTF-8, or
// Windows-1252 with '?' for what that code page cannot hold.
class TsvFormat : public RowFormat {
public:
    explicit TsvFormat(Encoding encoding) : encoding_(encoding) {}
    QByteArray header(const ResultRow &firstRow) const override;
    void appendRow(QByteArray &out, const ResultRow &row) const override;

private:
    Encoding encoding_;
};

// One JSON object per row and line: {"file":...,"page":...,"text":...},
// UTF-8, no header. Every field is written, empty ones too, so a line
// always has the same three keys.
class JsonFormat : public RowFormat {
public:
    QByteArray header(const ResultRow &) const override { return {}; }
    void appendRow(QByteArray &out, const ResultRow &row) const override;
};

std::unique_ptr<RowFormat> makeFormat(const Options &options);

// A JSON string literal of text, quotes included: '"', '\' and every
// control character escaped; characters beyond ASCII as UTF-8 (a lone
// surrogate, which UTF-8 cannot hold, replaced as QString::toUtf8 does).
QByteArray jsonString(const QString &text);

}  // namespace velmora::cli
