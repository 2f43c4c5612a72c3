// What the user takes away from the results: the text file, the clipboard,
// the spreadsheet, and opening the drawings named in the rows.
#pragma once

#include "app/handlerwindow.h"
#include "shell/dialogs.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTableView;

namespace velmora {

namespace results {
class Clipboard;
class ResultsModel;
class SpreadsheetApplication;
}  // namespace results

class Outputs {
public:
    // What the output buttons reach of the window: the results and the
    // list that shows them.
    class Window : public virtual HandlerWindow {
    public:
        virtual results::ResultsModel &results() const = 0;
        virtual QTableView *listView2() const = 0;

    protected:
        ~Window() = default;
    };

    explicit Outputs(Window &window);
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

    Window &window_;
    std::unique_ptr<results::Clipboard> clipboard_;
    std::function<bool()> spreadsheetInstalled_;
    QString workbookFolder_;
    QString lastResultsFile_;  // the last results file saved
};

}  // namespace velmora
