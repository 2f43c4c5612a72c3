// Reads a written .xlsx workbook back for tests: the first sheet's cells as
// text and its column widths, straight from the package's XML with the
// project's ZIP reader, so a test sees what a spreadsheet program would load.
#pragma once

#include <QString>

#include <map>
#include <utility>

namespace velmora::testing {

struct XlsxSheet {
    std::map<std::pair<int, int>, QString> cells;  // (row, column) from 1
    std::map<int, double> widths;                  // column -> width
    bool readable = false;                         // the package and sheet parsed

    QString cell(int row, int column) const
    {
        const auto found = cells.find({row, column});
        return found == cells.end() ? QString() : found->second;
    }
};

XlsxSheet readXlsx(const QString &path);

}  // namespace velmora::testing
