#include "textsink.h"

namespace velmora::cli {
namespace {

constexpr qsizetype flushThreshold = 64 * 1024;

void appendField(QByteArray &line, const QString &field, const char *value)
{
    if (!field.isEmpty()) {
        line += value;
        line += '\t';
    }
}

void appendField(QByteArray &line, const QString &field)
{
    if (!field.isEmpty()) {
        line += field.toUtf8();
        line += '\t';
    }
}

}  // namespace

QByteArray headerLine(const ResultRow &firstRow)
{
    QByteArray line;
    appendField(line, firstRow.file, "File");
    appendField(line, firstRow.page, "Page");
    appendField(line, firstRow.text, "Text");
    return line + "\r\n";
}

QByteArray rowLine(const ResultRow &row)
{
    QByteArray line;
    appendField(line, row.file);
    appendField(line, row.page);
    appendField(line, row.text);
    return line + "\r\n";
}

void TextSink::onRow(const ResultRow &row)
{
    if (!headerWritten_) {
        pending_ += headerLine(row);
        headerWritten_ = true;
    }
    pending_ += rowLine(row);
    if (pending_.size() >= flushThreshold)
        flush();
}

void TextSink::flush()
{
    if (!pending_.isEmpty())
        std::fwrite(pending_.constData(), 1, std::size_t(pending_.size()), out_);
    pending_.clear();
    std::fflush(out_);
}

void StreamErrorSink::onError(const QString &path, const QString &message)
{
    const QByteArray line = (path + QStringLiteral(": ") + message).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), out_);
    std::fflush(out_);
}

}  // namespace velmora::cli
