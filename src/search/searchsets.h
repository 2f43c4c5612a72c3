// The search-set list's stored form: every entry preceded by "::".
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::search {

// "::" + entry for each entry; the empty text for an empty list.
QString joinFindSets(const QStringList &entries);

// Splits a stored value at every "::" (left to right, no overlap) and keeps
// the non-empty pieces in order.
QStringList splitFindSets(const QString &stored);

}  // namespace velmora::search
