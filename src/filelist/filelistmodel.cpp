/*
 * Keeps the file list in a QStringList and shows it as a flat table whose columns are added
 * separately. Callers use 1-based positions, which map to 0-based rows. Each change is wrapped in
 * Qt's begin/end or dataChanged notifications so attached views stay in step.
 */
#include "filelist/filelistmodel.h"

#include "common/nativepath.h"
#include "shell/apperror.h"

namespace velmora::filelist {

void FileListModel::addColumn(const QString &title)
{
    const int column = int(columns_.size());
    beginInsertColumns({}, column, column);
    columns_ << title;
    endInsertColumns();
}

void FileListModel::AddFileEntry(const QString &text)
{
    const int row = count();
    beginInsertRows({}, row, row);
    entries_ << text;
    endInsertRows();
}

void FileListModel::AddFileEntries(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    const int row = count();
    // Appending 3 texts to 5 entries announces rows 5 through 7; the empty check above keeps the
    // last row from falling before the first.
    beginInsertRows({}, row, row + int(texts.size()) - 1);
    entries_ << texts;
    endInsertRows();
}

bool FileListModel::IsInFileList(const QString &text) const
{
    return entries_.contains(text, Qt::CaseSensitive);
}

void FileListModel::checkPosition(int position) const
{
    // With 4 entries, positions 1 to 4 pass and 0 or 5 throw; on an empty list every position
    // throws.
    if (position < 1 || position > count())
        throw errors::subscriptOutOfRange();
}

QString FileListModel::entry(int position) const
{
    checkPosition(position);
    return entries_[position - 1];
}

void FileListModel::removeEntry(int position)
{
    checkPosition(position);
    beginRemoveRows({}, position - 1, position - 1);
    entries_.removeAt(position - 1);
    endRemoveRows();
}

void FileListModel::clear()
{
    // An empty list returns early, so views are not reset when nothing changes.
    if (entries_.isEmpty())
        return;
    beginResetModel();
    entries_.clear();
    endResetModel();
}

void FileListModel::swapEntries(int first, int second)
{
    checkPosition(first);
    checkPosition(second);
    // The row count stays the same, so the two changed rows are reported instead of a move or
    // reset.
    entries_.swapItemsAt(first - 1, second - 1);
    emit dataChanged(index(first - 1, 0), index(first - 1, 0));
    emit dataChanged(index(second - 1, 0), index(second - 1, 0));
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // The model is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // Only column 0 has text; any other added column shows just its header.
    if (!index.isValid() || index.row() >= count() || index.column() != 0)
        return {};
    // A name's bytes that are no valid UTF-8 are shown as \ooo; the entry
    // keeps them for the search run.
    if (role == Qt::DisplayRole)
        return common::displayPath(entries_[index.row()]);
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_[section];
    return {};
}

}  // namespace velmora::filelist
