// The search-set list's stored form: every entry preceded by "::".
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::search {

// "::" + entry for each entry; the empty text for an empty list.
QString joinFindSets(const QStringList &entries);

// Whether text is empty once the spaces at both ends are trimmed (only the
// space character counts, as the search text check and list files use it).
bool isBlank(const QString &text);

// Splits a stored value at every "::" (left to right, no overlap) and keeps
// the non-empty pieces in order.
QStringList splitFindSets(const QString &stored);

}  // namespace velmora::search
