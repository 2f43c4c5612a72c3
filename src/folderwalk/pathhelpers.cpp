/*
 * Cleans joined paths and tests whether a path exists: CleanPath collapses doubled separators
 * through collapsePairs, with a Windows branch for network paths, and PathExists calls stat on the
 * native byte form of the path.
 */
#include "folderwalk/pathhelpers.h"

#include "common/nativepath.h"

#include <QDir>

#include <sys/stat.h>

namespace velmora::folderwalk {
namespace {

// Copies the path and skips the second separator of each pair it meets, without looking at the
// skipped one again. So "///" gives "//" and "////" gives "//".
QString collapsePairs(QStringView path, QChar separator)
{
    QString result;
    result.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        result.append(path[i]);
        if (path[i] == separator && i + 1 < path.size() && path[i + 1] == separator)
            ++i;
    }
    return result;
}

}  // namespace

QString CleanPath(const QString &path)
{
    const QChar separator = QDir::separator();
#ifdef Q_OS_WIN
    if (path.startsWith(separator)) {
        qsizetype rest = 1;
        while (rest < path.size() && path[rest] == separator)
            ++rest;
        return QString(2, separator) + collapsePairs(QStringView(path).mid(rest), separator);
    }
#endif
    // Most paths hold no pair: hand back the same text without a copy.
    for (qsizetype i = 1; i < path.size(); ++i) {
        if (path[i] == separator && path[i - 1] == separator)
            return collapsePairs(path, separator);
    }
    return path;
}

bool PathExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat info {};
    // Only stat's result is used, so a path whose parent cannot be searched counts as not
    // existing.
    return ::stat(common::nativePath(path).constData(), &info) == 0;
}

}  // namespace velmora::folderwalk
