// The spreadsheet component the Excel export drives. It offers the handful
// of operations the export needs (start an application, add a workbook, the
// active sheet, cell values, fitting the column widths, making it visible):
// cells are collected in memory, and making the application visible writes
// each new workbook as a real .xlsx file under a fresh name and hands it to
// the desktop's spreadsheet application. Nothing is kept afterwards.
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace velmora::results {

// The limits of a worksheet cell and of a sheet, as spreadsheet programs
// have them.
inline constexpr int kMaxCellText = 32767;
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;
inline constexpr double kMaxColumnWidth = 255;

class Worksheet {
public:
    // Rows and columns count from 1. Values are text. Throws AppError for a
    // cell outside the sheet or a text longer than a cell holds.
    void setCell(int row, int column, const QString &value);
    QString cell(int row, int column) const;

    // Fits every column's width to the longest line of text in it now.
    void autoFitColumns();
    // The fitted width in characters; 0 while the column has the default.
    double columnWidth(int column) const;

    using Cells = std::map<std::pair<int, int>, QString>;  // (row, column)
    const Cells &cells() const { return cells_; }
    const std::map<int, double> &columnWidths() const { return widths_; }

private:
    Cells cells_;
    std::map<int, double> widths_;
};

class Workbook {
public:
    Worksheet &activeSheet() { return sheet_; }
    const Worksheet &activeSheet() const { return sheet_; }

    // Writes the workbook as an .xlsx file at path: one sheet, cell values
    // as text, fitted widths. Throws AppError when it cannot be written (a
    // file begun at path is then left for the caller).
    void save(const QString &path) const;

private:
    Worksheet sheet_;
};

class SpreadsheetApplication {
public:
    // Hands a written workbook file to the spreadsheet program; false when
    // nothing took it.
    using Opener = std::function<bool(const QString &path)>;

    // Workbooks are written into folder (the user's temporary folder).
    SpreadsheetApplication(QString folder, Opener open);

    // Called over and over, on this thread, while a workbook is written on
    // another one (a large workbook takes a second or more): the window
    // handles its events there. Without it the writing is simply waited for.
    void setWhileWriting(std::function<void()> whileWriting) { whileWriting_ = std::move(whileWriting); }

    // A new, empty workbook; it becomes the active one.
    Workbook &addWorkbook();
    // The workbook added last. Throws AppError when there is none.
    Workbook &activeWorkbook();

    // Showing the application writes every workbook not shown before under
    // a fresh name and hands it over. Throws AppError when a workbook cannot
    // be written or nothing takes it.
    void setVisible(bool visible);
    bool visible() const { return visible_; }

private:
    void save(const Workbook &book, const QString &path) const;

    QString folder_;
    Opener open_;
    std::function<void()> whileWriting_;
    std::vector<std::unique_ptr<Workbook>> workbooks_;
    std::size_t shown_ = 0;
    bool visible_ = false;
};

// A fresh file name for a workbook in folder, reserved by creating the file
// (readable by its owner only). Throws AppError when the folder refuses it.
QString ReserveWorkbookFile(const QString &folder);

// Whether the desktop has a spreadsheet program: one registered for .xlsx
// files, or a known one on the search path.
bool SpreadsheetInstalled();

}  // namespace velmora::results
