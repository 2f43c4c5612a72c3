/*
 * Keeps every result in rows_ with a parallel checked_ vector, while shown_ counts how many
 * leading rows views have been told of. AddResultRow stores a row at once and publishes it unless
 * publishing is deferred; publishRows then announces the whole unpublished tail as one insertion.
 * The 1-based accessors check against all stored rows. The Qt model overrides use 0-based indexes
 * and see only the shown rows. Check state lives only in column 0.
 */
#include "results/resultsmodel.h"

#include <algorithm>

#include "shell/apperror.h"

namespace velmora::results {

void ResultsModel::ClearResults()
{
    // An empty list needs no model reset, so views are not told of one.
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    // shrink_to_fit gives back the memory a large run took.
    rows_.shrink_to_fit();
    checked_.clear();
    checked_.shrink_to_fit();
    // shown_ returns to 0 inside the reset, so views see no rows once it ends.
    shown_ = 0;
    endResetModel();
}

void ResultsModel::AddResultRow(const QString &file, const QString &page, const QString &text)
{
    rows_.push_back({file, page, text});
    checked_.push_back(false);
    if (!deferred_)
        publishRows();
}

void ResultsModel::setDeferredPublishing(bool deferred)
{
    deferred_ = deferred;
    if (!deferred)
        publishRows();
}

void ResultsModel::publishRows()
{
    const int total = ResultCount();
    // Nothing unpublished means no insert signal with an empty range. Example: with shown_ 10 and
    // total 25, rows 10 to 24 (0-based) are announced in one insertion.
    if (total == shown_)
        return;
    beginInsertRows({}, shown_, total - 1);
    shown_ = total;
    endInsertRows();
}

const ResultRow &ResultsModel::rowAt(int row) const
{
    // The check uses all stored rows, not only the published ones, so reads also see deferred
    // rows.
    if (row < 1 || row > ResultCount())
        throw errors::subscriptOutOfRange();
    return rows_[std::size_t(row - 1)];
}

QString ResultsModel::ResultField(int row, int column) const
{
    return fieldOf(rowAt(row), column);
}

void ResultsModel::addColumn(const QString &title)
{
    const int column = int(columns_.size());
    beginInsertColumns({}, column, column);
    columns_ << title;
    endInsertColumns();
}

QString ResultsModel::ResultColumnTitle(int column) const
{
    if (column < 1 || column > columns_.size())
        throw errors::subscriptOutOfRange();
    return columns_[column - 1];
}

bool ResultsModel::IsResultChecked(int row) const
{
    // Called only for its range check; the row it returns is not used.
    rowAt(row);
    return checked_[std::size_t(row - 1)];
}

void ResultsModel::setResultChecked(int row, bool checked)
{
    rowAt(row);
    checked_[std::size_t(row - 1)] = checked;
    // Only rows that views know of get a change signal; an unpublished row shows its state once it
    // is published.
    if (row <= shown_) {
        const QModelIndex cell = index(row - 1, 0);
        emit dataChanged(cell, cell, {Qt::CheckStateRole});
    }
}

int ResultsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : shown_;
}

int ResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

namespace {

// A cell shows one line: each line break of a text (a pair CR LF counting
// as one) is shown as a visible mark in its place, so what follows the
// break is not hidden below the row. Only the view sees the mark.
QString shownOnOneLine(const QString &text)
{
    const auto isBreak = [](QChar c) {
        const char16_t u = c.unicode();
        // LF, VT, FF, CR, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR count as breaks.
        return (u >= 0x0a && u <= 0x0d) || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    // Most texts hold no break and are returned without a copy.
    if (std::none_of(text.begin(), text.end(), isBreak))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isBreak(text[i])) {
            shown += text[i];
            continue;
        }
        // Example: "a\r\nb" gets one mark between a and b, while "a\n\rb" gets two.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        shown += QChar(0x21b5);  // DOWNWARDS ARROW WITH CORNER LEFTWARDS
    }
    return shown;
}

}  // namespace

QVariant ResultsModel::data(const QModelIndex &index, int role) const
{
    // Rows past shown_ are unknown to views and give no data.
    if (!index.isValid() || index.row() >= shown_)
        return {};
    const ResultRow &r = rows_[std::size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        QString field;
        switch (index.column()) {
        // The model's 0-based column is the 1-based layout column minus one. The file is shown
        // with its undecodable bytes escaped.
        case 0: field = shownField(r.file, 1); break;
        case 1: field = r.page; break;
        case 2: field = r.text; break;
        default: return {};
        }
        // The tooltip shows the text whole, on as many lines as it has.
        return role == Qt::DisplayRole ? shownOnOneLine(field) : field;
    }
    // Only the first column carries a check box.
    if (role == Qt::CheckStateRole && index.column() == 0)
        return checked_[std::size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool ResultsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    // Turns the view's 0-based row into the 1-based row that setResultChecked takes. Any value
    // other than Checked, PartiallyChecked included, unticks the box.
    setResultChecked(index.row() + 1, value.toInt() == Qt::Checked);
    return true;
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are given; every other request gets an empty value.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns_.size())
        return columns_[section];
    return {};
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Column 0 becomes user-checkable, matching the check role that data and setData handle there.
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

}  // namespace velmora::results
