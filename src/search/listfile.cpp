#include "search/listfile.h"

#include "search/searchsets.h"
#include "shell/apperror.h"
#include "shell/codepage.h"
#include "shell/dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace velmora::search {
namespace {

// The whole content of an open list file, read in pieces. A list is lines of
// text: one line longer than kMaxListLine (a device that never ends a line,
// such as /dev/zero, or a file that is no list) ends the reading with an
// error instead of filling memory.
QByteArray readListBytes(QFile &file)
{
    QByteArray bytes;
    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype had = bytes.size();
        bytes.resize(had + 64 * 1024);
        const qint64 got = file.read(bytes.data() + had, 64 * 1024);
        bytes.resize(had + std::max<qint64>(got, 0));
        if (got < 0)
            throw AppError(errors::PermissionDenied, file.errorString());
        if (got == 0)
            return bytes;
        for (qsizetype i = had; i < bytes.size(); ++i) {
            if (bytes[i] == '\n' || bytes[i] == '\r')
                lineStart = i + 1;
        }
        if (bytes.size() - lineStart > kMaxListLine)
            throw AppError(errors::InvalidArgument,
                           QStringLiteral("A line of the list is longer than %1 bytes: it is no list file.")
                               .arg(kMaxListLine));
    }
}

// The text of a list file: UTF-8 when all its bytes are valid UTF-8 (what
// Linux editors write; a byte-order mark is no part of the text), else
// Windows-1252. Text in Windows-1252 beyond ASCII is almost never valid
// UTF-8, so the two are told apart by the bytes alone.
QString decodeListText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return codepage::decodeWindows1252(bytes);
    return text;
}

}  // namespace

QStringList ReadTextLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.error() == QFileDevice::PermissionsError || QFileInfo(path).isDir())
            throw errors::permissionDenied();
        throw errors::fileNotFound();
    }
    return ReadTextLines(file);
}

QStringList ReadTextLines(QFile &file)
{
    const QByteArray bytes = readListBytes(file);

    const QString text = decodeListText(bytes);
    QStringList lines;
    if (text.isEmpty()) {
        lines << QString();
        return lines;
    }
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
            ++i;
            continue;
        }
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = ++i;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QStringList listFileEntries(const QStringList &lines)
{
    QStringList entries;
    for (const QString &line : lines) {
        if (!isBlank(line))
            entries << line;
    }
    return entries;
}

QStringList LoadListFile(const QString &path, Dialogs &dialogs, const QString &title)
{
    // A path counts as present when its last-modified time can be read, as
    // the file list's own helper judges it.
    if (path.isEmpty() || !QFileInfo(path).lastModified().isValid()) {
        dialogs.message(QStringLiteral("File not found"), title);
        return {};
    }
    return listFileEntries(ReadTextLines(path));
}

}  // namespace velmora::search
