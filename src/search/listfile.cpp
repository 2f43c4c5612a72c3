#include "listfile.h"

#include "apperror.h"
#include "codepage.h"
#include "dialogs.h"
#include "searchsets.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::search {
QStringList ReadTextLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.error() == QFileDevice::PermissionsError || QFileInfo(path).isDir())
            throw errors::permissionDenied();
        throw errors::fileNotFound();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(errors::PermissionDenied, file.errorString());

    const QString text = codepage::decodeWindows1252(bytes);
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
