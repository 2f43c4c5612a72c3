/*
 * Builds the results workbook in memory and writes it with libxlsxwriter. Worksheet keeps its
 * filled cells in a map keyed by (row, column), plus fitted widths for each column; Workbook::save
 * copies both into a new xlsx file. SpreadsheetApplication keeps the workbooks added to it.
 * setVisible(true) saves each workbook not yet shown to a reserved file in folder_ and hands the
 * path to the opener, and the save can run on a worker thread while whileWriting_ is called.
 * SpreadsheetInstalled looks for known programs on the search path, then for an xdg-mime default
 * for the xlsx type.
 */
#include "results/spreadsheet.h"

#include "shell/apperror.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <future>

namespace velmora::results {
namespace {

// A little room beside the longest line, as a fitted column has.
constexpr double kFitMargin = 2;

// Length of the longest line, with CR and LF each ending a line; i runs up to text.size() so the
// last line counts. Example: "ab\r\ncde" gives lines of 2, 0 and 3, so 3; an empty text gives 0.
qsizetype longestLine(const QString &text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')) {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

AppError workbookError(const QString &path, lxw_error error)
{
    return errors::automation(QStringLiteral("The workbook %1 could not be written: %2")
                                  .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
}

// Programs that open .xlsx files when no application is registered for them.
const char *const kSpreadsheetPrograms[] = {
    "libreoffice", "localc", "soffice", "gnumeric", "calligrasheets", "onlyoffice-desktopeditors",
};

const char *const kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

bool registeredForXlsx()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QString::fromLatin1(kXlsxType)});
    // If xdg-mime cannot start, this counts as no registration. The timeouts stop a hanging query
    // from holding the caller more than a few seconds.
    if (!query.waitForStarted(2000))
        return false;
    if (!query.waitForFinished(5000)) {
        // The short wait after kill lets the process end before query is destroyed.
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // Counts as registered only when xdg-mime exits normally with code 0 and prints a non-empty
    // name.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace

void Worksheet::setCell(int row, int column, const QString &value)
{
    // Both ranges are 1-based and inclusive.
    if (row < 1 || row > kMaxSheetRows || column < 1 || column > kMaxSheetColumns)
        throw errors::automation(QStringLiteral("The cell (%1, %2) lies outside the worksheet.").arg(row).arg(column));
    if (value.size() > kMaxCellText)
        throw errors::automation(
            QStringLiteral("A text of %1 characters does not fit in a cell (at most %2).").arg(value.size()).arg(kMaxCellText));
    // Writing an empty value erases the cell, so cells_ holds only filled cells.
    if (value.isEmpty())
        cells_.erase({row, column});
    else
        cells_[{row, column}] = value;
}

QString Worksheet::cell(int row, int column) const
{
    const auto found = cells_.find({row, column});
    return found == cells_.end() ? QString() : found->second;
}

void Worksheet::autoFitColumns()
{
    std::map<int, qsizetype> longest;
    // operator[] adds a new column at 0 before the comparison.
    for (const auto &[at, value] : cells_)
        longest[at.second] = std::max(longest[at.second], longestLine(value));
    // Earlier widths are dropped, so a column that lost all its cells gets no width and
    // columnWidth gives 0 for it.
    widths_.clear();
    for (const auto &[column, characters] : longest)
        widths_[column] = std::min(kMaxColumnWidth, double(characters) + kFitMargin);
}

double Worksheet::columnWidth(int column) const
{
    const auto found = widths_.find(column);
    return found == widths_.end() ? 0 : found->second;
}

void Workbook::save(const QString &path) const
{
    // encodeName gives the path in the local 8-bit form the C library opens.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        throw workbookError(path, LXW_ERROR_CREATING_XLSX_FILE);
    lxw_error failed = LXW_NO_ERROR;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    if (!sheet)
        failed = LXW_ERROR_MEMORY_MALLOC_FAILED;
    // The loops stop at the first error and do not run without a sheet. Rows and columns are
    // 1-based here and 0-based in libxlsxwriter.
    for (auto cell = sheet_.cells().begin(); sheet && cell != sheet_.cells().end() && !failed; ++cell) {
        const auto &[at, value] = *cell;
        failed = worksheet_write_string(sheet, lxw_row_t(at.first - 1), lxw_col_t(at.second - 1),
                                        value.toUtf8().constData(), nullptr);
    }
    for (auto width = sheet_.columnWidths().begin(); sheet && width != sheet_.columnWidths().end() && !failed;
         ++width) {
        const auto column = lxw_col_t(width->first - 1);
        // A one-column range sets only that column's width.
        failed = worksheet_set_column(sheet, column, column, width->second, nullptr);
    }
    // Closing writes the file and frees the workbook, whatever went before.
    const lxw_error closed = workbook_close(book);
    // An error from writing is reported ahead of one from closing.
    if (failed || closed)
        throw workbookError(path, failed ? failed : closed);
}

SpreadsheetApplication::SpreadsheetApplication(QString folder, Opener open)
    : folder_(std::move(folder)), open_(std::move(open))
{
}

Workbook &SpreadsheetApplication::addWorkbook()
{
    workbooks_.push_back(std::make_unique<Workbook>());
    return *workbooks_.back();
}

Workbook &SpreadsheetApplication::activeWorkbook()
{
    // The active workbook is the last one added.
    if (workbooks_.empty())
        throw errors::objectNotSet();
    return *workbooks_.back();
}

void SpreadsheetApplication::save(const Workbook &book, const QString &path) const
{
    if (!whileWriting_) {
        book.save(path);
        return;
    }
    // The book is not touched by anyone else until this returns.
    std::future<void> writing = std::async(std::launch::async, [&book, &path] { book.save(path); });
    // Polls every 10 ms and runs whileWriting_ between polls.
    while (writing.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        whileWriting_();
    writing.get();
}

void SpreadsheetApplication::setVisible(bool visible)
{
    visible_ = visible;
    // shown_ moves on before the save, so a workbook whose save or opening fails is not tried
    // again by a later setVisible(true).
    while (visible_ && shown_ < workbooks_.size()) {
        const Workbook &book = *workbooks_[shown_++];
        const QString path = ReserveWorkbookFile(folder_);
        try {
            save(book, path);
        } catch (...) {
            // A partly written reserved file is removed before the error is passed on.
            QFile::remove(path);
            throw;
        }
        // Having no opener, or an opener that returns false, is an error; the saved file is kept.
        if (!open_ || !open_(path))
            throw errors::automation(QStringLiteral("No spreadsheet program took the workbook %1.")
                                         .arg(QDir::toNativeSeparators(path)));
    }
}

QString ReserveWorkbookFile(const QString &folder)
{
    // QTemporaryFile puts a unique part in place of XXXXXX and creates the file, so no two exports
    // share a name. setAutoRemove(false) keeps the file after this object goes away.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("Velmora Results XXXXXX.xlsx")));
    file.setAutoRemove(false);
    if (!file.open())
        throw errors::automation(QStringLiteral("No workbook can be created in %1: %2")
                                     .arg(QDir::toNativeSeparators(folder), file.errorString()));
    return file.fileName();
}

bool SpreadsheetInstalled()
{
    // A program found on the search path answers at once; xdg-mime is asked only when none is
    // found.
    for (const char *program : kSpreadsheetPrograms) {
        if (!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return true;
    }
    return registeredForXlsx();
}

}  // namespace velmora::results
