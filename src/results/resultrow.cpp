/*
 * Maps the 1-based columns File, Page and Text to their titles and to the matching ResultRow
 * fields. Any other number throws the subscript-out-of-range error.
 */
#include "results/resultrow.h"

#include "common/nativepath.h"
#include "shell/apperror.h"

namespace velmora::results {

QString columnTitle(int column)
{
    switch (column) {
    case 1: return QStringLiteral("File");
    case 2: return QStringLiteral("Page");
    case 3: return QStringLiteral("Text");
    }
    throw errors::subscriptOutOfRange();
}

const QString &fieldOf(const ResultRow &row, int column)
{
    switch (column) {
    case 1: return row.file;
    case 2: return row.page;
    case 3: return row.text;
    }
    throw errors::subscriptOutOfRange();
}

QString shownField(const QString &field, int column)
{
    return column == 1 ? common::displayPath(field) : field;
}

QString &fieldOf(ResultRow &row, int column)
{
    // The non-const overload reuses the const switch; casting the const away is sound because row
    // itself is non-const.
    return const_cast<QString &>(fieldOf(std::as_const(row), column));
}

}  // namespace velmora::results
