#include "searchsets.h"

namespace velmora::search {

QString joinFindSets(const QStringList &entries)
{
    QString stored;
    for (const QString &entry : entries)
        stored += QStringLiteral("::") + entry;
    return stored;
}

QStringList splitFindSets(const QString &stored)
{
    QStringList entries;
    for (const QString &piece : stored.split(QStringLiteral("::"), Qt::SkipEmptyParts))
        entries << piece;
    return entries;
}

}  // namespace velmora::search
