/*
 * Turns the search-set list into one stored string and back, and checks whether a text holds only
 * spaces.
 */
#include "search/searchsets.h"

namespace velmora::search {

QString joinFindSets(const QStringList &entries)
{
    QString stored;
    for (const QString &entry : entries)
        stored += QStringLiteral("::") + entry;
    return stored;
}

bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QStringList splitFindSets(const QString &stored)
{
    QStringList entries;
    // Skipping empty parts drops the empty piece before the leading "::", so split undoes join
    // except for empty entries.
    for (const QString &piece : stored.split(QStringLiteral("::"), Qt::SkipEmptyParts))
        entries << piece;
    return entries;
}

}  // namespace velmora::search
