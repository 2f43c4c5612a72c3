// The rows as a saved results text file lays them out: a header naming the
// first row's non-empty fields, then one line per row; every written field
// followed by a TAB, every line ended by CR LF, empty fields left out.
#pragma once

#include "searchrun.h"

#include <QByteArray>

#include <cstdio>

namespace velmora::cli {

// The header line for a first row, and the line of any row, in UTF-8.
QByteArray headerLine(const ResultRow &firstRow);
QByteArray rowLine(const ResultRow &row);

class TextSink : public RowSink {
public:
    explicit TextSink(std::FILE *out) : out_(out) {}
    void onRow(const ResultRow &row) override;
    void flush() override;
    std::FILE *out_;
    QByteArray pending_;
    bool headerWritten_ = false;
};

// "PATH: message" lines on a stream (stderr).
class StreamErrorSink : public ErrorSink {
public:
    explicit StreamErrorSink(std::FILE *out) : out_(out) {}
    void onError(const QString &path, const QString &message) override;

private:
    std::FILE *out_;
};

}  // namespace velmora::cli
