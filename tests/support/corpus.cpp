/*
 * Locates the drawing corpus folder, taken from an environment variable when set or from a
 * build-time default, and lists its files by suffix. An absent folder yields an empty path and an
 * empty list.
 */
#include "corpus.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::testing {

QString corpusDir()
{
    const QByteArray fromEnv = qgetenv("VELMORA_CORPUS_DIR");
    const QString dir = fromEnv.isEmpty() ? QStringLiteral(VELMORA_CORPUS_DIR) : QString::fromLocal8Bit(fromEnv);
    // Anything that is not an existing folder gives the empty text that callers test for.
    return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

QStringList corpusFiles(const QString &sub, const QStringList &suffixes)
{
    const QString base = corpusDir();
    if (base.isEmpty())
        return {};
    QStringList result;
    const QDir dir(base + QLatin1Char('/') + sub);
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        for (const QString &suffix : suffixes) {
            if (name.endsWith(suffix, Qt::CaseInsensitive)) {
                result << dir.filePath(name);
                break;
            }
        }
    }
    return result;
}

}  // namespace velmora::testing
