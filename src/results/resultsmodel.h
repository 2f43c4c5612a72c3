// The results list: one row per occurrence (File, Page, Text) with a check
// box only the user ticks. It is the only store of results; the exports and
// the open buttons read it by position.
#pragma once

#include "results/resultrow.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::results {

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The columns are added once, at start-up: "File", "Page", "Text".
    void addColumn(const QString &title);

    // The operations other parts use; rows and columns count from 1.
    void ClearResults();
    void AddResultRow(const QString &file, const QString &page, const QString &text);
    int ResultCount() const { return int(rows_.size()); }
    QString ResultField(int row, int column) const;   // throws AppError when out of range
    QString ResultColumnTitle(int column) const;     // throws AppError when out of range
    bool IsResultChecked(int row) const;              // throws AppError when out of range
    void setResultChecked(int row, bool checked);

    const std::vector<ResultRow> &rows() const { return rows_; }

    // While deferred, added rows are part of the list at once (every read
    // above sees them) but are shown to views only by publishRows(), so a
    // long run repaints the list a few times a second instead of per row.
    void setDeferredPublishing(bool deferred);
    void publishRows();

    // QAbstractItemModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const ResultRow &rowAt(int row) const;

    QStringList columns_;
    std::vector<ResultRow> rows_;
    std::vector<bool> checked_;  // one per row: its check box
    int shown_ = 0;  // the rows views know of
    bool deferred_ = false;
};

}  // namespace velmora::results
