#include "results/textexport.h"

#include "results/resultrow.h"
#include "results/resultsmodel.h"
#include "shell/apperror.h"
#include "shell/codepage.h"
#include "shell/yield.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <array>

namespace velmora::results {
namespace {

constexpr int kFileAccessError = 75;

[[noreturn]] void throwWriteError(const QFileDevice &file, const QString &path)
{
    if (!QFileInfo(path).absoluteDir().exists())
        throw errors::pathNotFound();
    if (file.error() == QFileDevice::PermissionsError)
        throw errors::permissionDenied();
    // Anything else (a full disk, a name the file system refuses) names itself.
    throw AppError(kFileAccessError, QStringLiteral("Path/File access error: %1").arg(file.errorString()));
}

// Lines of the layout gathered in one text.
struct TextLines {
    QString &text;
    void field(const QString &field) { text += field; }
    void mark(QLatin1StringView mark) { text += mark; }
};

// The fields of the row at r, read one by one from the live list with a
// yield before each.
ResultRow readRow(const ResultsModel &list, int r)
{
    ResultRow row;
    for (int c = 1; c <= kColumns; ++c) {
        yieldToEvents();
        fieldOf(row, c) = shownField(list.ResultField(r, c), c);
    }
    return row;
}

}  // namespace

QString ResultsFileText(const ResultsModel &list)
{
    QString text;
    TextLines lines{text};
    writeHeaderLine(readRow(list, 1), [&](int c) { return list.ResultColumnTitle(c); }, lines);
    const int rows = list.ResultCount();
    for (int r = 1; r <= rows; ++r) {
        yieldToEvents();
        writeRowLine(readRow(list, r), lines);
    }
    return text;
}

void SaveListAsText(const ResultsModel &list, const QString &path)
{
    WriteTextFile(ResultsFileText(list), path);
}

void WriteTextFile(const QString &text, const QString &path)
{
    // Never written in place: a failure half way must not cost the user the
    // file that was there before. Unbuffered, so a short write (a full disk)
    // is seen here; a buffered flush would take it for success.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throwWriteError(file, path);
    const QByteArray bytes = codepage::encodeWindows1252(text);
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            file.cancelWriting();
            throwWriteError(file, path);
        }
        done += written;
    }
    if (!file.commit())
        throwWriteError(file, path);
}

QString ClipboardText(const ResultsModel &list)
{
    std::array<qsizetype, kColumns> widths{};
    const int rows = list.ResultCount();
    if (rows == 0)
        return {};
    for (int c = 1; c <= kColumns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            yieldToEvents();
            widths[c - 1] = std::max(widths[c - 1], shownField(list.ResultField(r, c), c).size());
        }
    }

    QString text;
    const int count = list.ResultCount();
    for (int r = 1; r <= count; ++r) {
        yieldToEvents();
        if (!list.IsResultChecked(r))
            continue;
        QString line;
        for (int c = 1; c <= kColumns; ++c) {
            yieldToEvents();
            const QString field = shownField(list.ResultField(r, c), c);
            line += field;
            line += QString(widths[c - 1] - field.size(), QLatin1Char(' '));
            line += kFieldEnd;
        }
        line.chop(1);
        qsizetype end = line.size();
        while (end > 0 && line[end - 1] == QLatin1Char(' '))
            --end;
        line.truncate(end);
        text += line;
        text += kLineEnd;
    }
    return text;
}

void ClearClipboard(Clipboard &clipboard)
{
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
        if (clipboard.clear())
            return;
    }
}

bool SetClipboardText(Clipboard &clipboard, const QString &text)
{
    for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
        if (clipboard.setText(text))
            return true;
    }
    return false;
}

void CopyListToClipboard(const ResultsModel &list, Clipboard &clipboard)
{
    if (list.ResultCount() == 0)
        return;
    const QString text = ClipboardText(list);
    ClearClipboard(clipboard);
    SetClipboardText(clipboard, text);
}

}  // namespace velmora::results
