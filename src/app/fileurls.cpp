/*
 * Turns a text/uri-list into local paths and a path into a file URL. localFilesOfUriList cuts the
 * list at each newline, trims the line and skips blank and "#" lines. localPathOf then checks the
 * scheme and host of each remaining line and percent-decodes its path into raw bytes, and
 * decodeNativePath makes those bytes the returned path.
 */
#include "app/fileurls.h"

#include "common/nativepath.h"

#include <algorithm>

namespace velmora {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView line)
{
    // Dropping '\r' as well lets CRLF-separated lists read like LF ones.
    while (!line.isEmpty() && isBlank(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && isBlank(line.back()))
        line.chop(1);
    return line;
}

bool startsWithCaseless(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The local path a file URI names, as bytes, or nothing (see
// localFilesOfUriList).
QByteArray localPathOf(QByteArrayView uri, const QString &hostName)
{
    static constexpr QByteArrayView kScheme("file:");
    if (!startsWithCaseless(uri, kScheme))
        return {};
    QByteArrayView rest = uri.sliced(kScheme.size());
    // The path ends where a query or a fragment begins.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        // Cut before decoding, so an escaped "%3F" or "%23" stays part of the name.
        if (rest[i] == '?' || rest[i] == '#') {
            rest.truncate(i);
            break;
        }
    }
    if (rest.startsWith("//")) {
        rest = rest.sliced(2);
        qsizetype slash = rest.indexOf('/');
        if (slash < 0)
            return {};
        const QString host = QString::fromUtf8(QByteArray::fromPercentEncoding(rest.first(slash).toByteArray()));
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0
            && host.compare(hostName, Qt::CaseInsensitive) != 0)
            return {};
        // The slash is kept, so the root check below holds for both forms.
        rest = rest.sliced(slash);
    }
    // "file:/tmp/a" passes without an authority; "file:tmp/a" is refused.
    if (!rest.startsWith('/'))
        return {};
    const QByteArray path = QByteArray::fromPercentEncoding(rest.toByteArray());
    if (path.contains('\0'))
        return {};
    return path;
}

}  // namespace

QStringList localFilesOfUriList(QByteArrayView uriList, const QString &hostName)
{
    QStringList paths;
    while (!uriList.isEmpty()) {
        qsizetype end = uriList.indexOf('\n');
        if (end < 0)
            end = uriList.size();
        const QByteArrayView line = trimmed(uriList.first(end));
        // On a last line with no newline, end equals the size, and min stops the slice from
        // overrunning.
        uriList = uriList.sliced(std::min(end + 1, uriList.size()));
        if (line.isEmpty() || line.front() == '#')
            continue;
        const QByteArray path = localPathOf(line, hostName);
        if (!path.isEmpty())
            paths << common::decodeNativePath(path);
    }
    return paths;
}

QUrl fileUrl(const QString &path)
{
    // "/" is left unescaped so the separators stay path separators.
    return QUrl::fromEncoded("file://" + common::nativePath(path).toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace velmora
