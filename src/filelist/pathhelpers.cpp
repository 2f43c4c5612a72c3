#include "pathhelpers.h"

#include <QDir>

#include <sys/stat.h>

namespace velmora::filelist {

QString CleanPath(const QString &path)
{
    // On Windows a leading run of separators is a network path and keeps
    // exactly two; on this platform a path has no such form, so the pair rule
    // applies from the first character.
    const QChar sep = QDir::separator();
    QString result;
    result.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        result.append(path[i]);
        if (path[i] == sep && i + 1 < path.size() && path[i + 1] == sep)
            ++i;
    }
    return result;
}

bool PathExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

}  // namespace velmora::filelist
