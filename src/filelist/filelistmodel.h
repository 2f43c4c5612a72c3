// The file list: the drawings a search run walks through, in the order they
// were added (changed only by drag-to-reorder). Any text is accepted, the
// same path may stand twice, and nothing of it is saved.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

namespace velmora::filelist {

class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The list's columns are added once, at start-up.
    void addColumn(const QString &title);

    void AddFileEntry(const QString &text);
    // AddFileEntry for each text in order, announced to views as one
    // insertion (a folder scan adds thousands of entries).
    void AddFileEntries(const QStringList &texts);
    // Exact, case-sensitive comparison against every entry.
    bool IsInFileList(const QString &text) const;

    int count() const { return int(entries_.size()); }
    // The entry at position (1 to count()); throws AppError when out of range.
    QString entry(int position) const;
    const QStringList &entries() const { return entries_; }

    void removeEntry(int position);
    void clear();
    // Exchanges the texts of two positions.
    void swapEntries(int first, int second);

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void checkPosition(int position) const;

    QStringList columns_;
    QStringList entries_;
};

}  // namespace velmora::filelist
