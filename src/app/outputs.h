// What the user takes away from the results: the text file, the clipboard,
// the spreadsheet, and opening the drawings named in the rows.
#pragma once

#include "shell/dialogs.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class MainWindow;
namespace results {
class Clipboard;
class SpreadsheetApplication;
}  // namespace results

class Outputs {
public:
    explicit Outputs(MainWindow &window);
    ~Outputs();

    void pushButton3Click();   // "Open Selected File"
    void pushButton4Click();   // "Save Results As Text File"
    void pushButton8Click();   // "Copy Results To Clipboard"
    void pushButton11Click();  // "Open All Files"
    void pushButton13Click();  // "Save Results As Excel File"

    // The File text of the results row the list marks as selected; the first
    // row while none is. Throws the out-of-range error for an empty list.
    QString SelectedResultFile() const;

    // What the spreadsheet export depends on, replaceable for tests: whether
    // a spreadsheet program is installed (asks the desktop) and the folder
    // new workbooks are written to (the user's temporary folder).
    void setSpreadsheetProbe(std::function<bool()> installed) { spreadsheetInstalled_ = std::move(installed); }
    void setWorkbookFolder(const QString &folder) { workbookFolder_ = folder; }

private:
    std::optional<QString> chooseResultsFile(SaveFileRequest request);
    bool SaveResultsAsExcelFileIsExcelInstalled();
    std::unique_ptr<results::SpreadsheetApplication> startSpreadsheet();
    void sendOpenRequest(const QString &file);

    MainWindow &window_;
    std::unique_ptr<results::Clipboard> clipboard_;
    std::function<bool()> spreadsheetInstalled_;
    QString workbookFolder_;
    QString lastResultsFile_;  // the last results file saved
};

}  // namespace velmora
