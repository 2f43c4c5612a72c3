// The output buttons under the results list. Each click handler runs its
// numbered steps through the error trap; following the trap's rule, a
// failing condition lets the steps it guards run, and a step that needs an
// object a failed step should have made fails in turn with its own box.

#include "app/outputs.h"

#include "app/fileurls.h"
#include "app/systemclipboard.h"
#include "results/resultrow.h"
#include "results/resultsmodel.h"
#include "results/spreadsheet.h"
#include "results/textexport.h"
#include "shell/apperror.h"
#include "shell/errortrap.h"
#include "shell/yield.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QSet>
#include <QTableView>
#include <QUrl>

#include <optional>

namespace velmora {
namespace {

const QString kTextFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*|");

}  // namespace

Outputs::Outputs(Window &window)
    : window_(window),
      clipboard_(std::make_unique<SystemClipboard>()),
      spreadsheetInstalled_(results::SpreadsheetInstalled),
      workbookFolder_(QDir::tempPath())
{
}

Outputs::~Outputs() = default;

QString Outputs::SelectedResultFile() const
{
    // Before the user has picked a row the list counts its first as selected.
    int row = 1;
    const QAbstractItemView *view = window_.listView2();
    if (const QItemSelectionModel *selection = view->selectionModel(); selection && selection->hasSelection())
        row = selection->selectedIndexes().first().row() + 1;
    else if (view->currentIndex().isValid())
        row = view->currentIndex().row() + 1;
    return window_.results().ResultField(row, 1);
}

// Hands one file to the desktop, which opens it with the application its
// type is associated with; the program does not wait and learns nothing
// back. A relative name is taken from the root folder, the fixed working
// folder of these requests. The URL carries the name's bytes, whatever
// they are.
void Outputs::sendOpenRequest(const QString &file)
{
    if (file.isEmpty())
        return;
    window_.dialogs().openWithDesktop(fileUrl(QDir::root().absoluteFilePath(file)));
}

void Outputs::pushButton3Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton3_Click")));
    results::ResultsModel &list = window_.results();

    bool empty = true;
    trap.step(100, [&] { empty = list.ResultCount() == 0; });
    if (empty)
        return;
    trap.step(102, [&] { sendOpenRequest(SelectedResultFile()); });
}

// The save dialog opens empty or with the last results file saved, never
// with a name another dialog returned: one Enter must not put the results
// over a drawing or a list file. An existing file is replaced only on an
// explicit Yes (No is the default answer); No shows the dialog again, in
// that file's folder with no name filled in.
std::optional<QString> Outputs::chooseResultsFile(SaveFileRequest request)
{
    Dialogs &dialogs = window_.dialogs();
    request.initialName = lastResultsFile_;
    for (;;) {
        std::optional<QString> chosen = dialogs.saveFile(request);
        if (!chosen || chosen->isEmpty())
            return chosen;
        const QFileInfo existing(*chosen);
        if (!existing.exists() && !existing.isSymLink())
            return chosen;
        const QString question = *chosen + QStringLiteral(" already exists.\r\nDo you want to replace it?");
        if (dialogs.questionDefaultNo(question, window_.applicationTitle()) == Answer::Yes)
            return chosen;
        request.initialName = existing.absolutePath();
    }
}

void Outputs::pushButton4Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton4_Click")));

    // 106: the flags of the shared dialog. No extension is added to the name.
    SaveFileRequest request;
    trap.step(108, [&] { request.title = QStringLiteral("Save List"); });
    trap.step(110, [&] { request.filter = kTextFilter; });
    std::optional<QString> chosen;
    trap.step(112, [&] { chosen = chooseResultsFile(request); });
    const QString path = chosen.value_or(QString());
    if (path.isEmpty())
        return;

    trap.step(118, [&] { window_.setPointer(Pointer::Busy); });
    trap.step(120, [&] {
        results::SaveListAsText(window_.results(), path);
        lastResultsFile_ = path;
    });
    trap.step(122, [&] { window_.setPointer(Pointer::Default); });
}

void Outputs::pushButton8Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton8_Click")));

    trap.step(106, [&] { results::CopyListToClipboard(window_.results(), *clipboard_); });
    trap.step(108, [&] {
        window_.dialogs().message(QStringLiteral("Results have been copied to the clipboard.\r\rClick a text area "
                                                 "where you normally type and press Ctrl+V to paste the clipboard."),
                                  window_.applicationTitle());
    });
}

void Outputs::pushButton11Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton11_Click")));
    results::ResultsModel &list = window_.results();

    bool empty = true;
    trap.step(100, [&] { empty = list.ResultCount() == 0; });
    if (empty) {
        trap.step(138, [&] { window_.dialogs().message(QStringLiteral("Nothing to open."), window_.applicationTitle()); });
        return;
    }
    trap.step(102, [&] { window_.setPointer(Pointer::Busy); });

    // Every file once, in the order it first occurs; equal only when equal
    // character for character.
    QStringList files;
    QSet<QString> seen;
    trap.step(104, [&] { files.clear(); });
    int rows = 0;
    trap.step(106, [&] { rows = list.ResultCount(); });
    for (int i = 1; i <= rows; ++i) {
        const std::optional<QString> file = trap.value(112, [&] { return list.ResultField(i, 1); });
        if (file && !seen.contains(*file)) {
            seen.insert(*file);
            trap.step(120, [&] { files << *file; });
        }
    }

    for (const QString &file : std::as_const(files)) {
        trap.step(126, [&] { yieldToEvents(); });
        // The list may have been emptied in that yield: then nothing more opens.
        bool any = true;
        trap.step(130, [&] { any = list.ResultCount() >= 1; });
        if (any)
            trap.step(132, [&] { sendOpenRequest(file); });
    }
    trap.step(136, [&] { window_.setPointer(Pointer::Default); });
}

bool Outputs::SaveResultsAsExcelFileIsExcelInstalled()
{
    bool installed = false;
    try {
        installed = spreadsheetInstalled_ && spreadsheetInstalled_();
    } catch (...) {
        installed = false;
    }
    if (!installed)
        window_.dialogs().message(QStringLiteral("Excel is not installed on this computer. You need to have it "
                                                 "installed to use this software without error."),
                                  window_.applicationTitle());
    return installed;
}

std::unique_ptr<results::SpreadsheetApplication> Outputs::startSpreadsheet()
{
    auto spreadsheet = std::make_unique<results::SpreadsheetApplication>(
        workbookFolder_,
        [this](const QString &path) { return window_.dialogs().openWithDesktop(QUrl::fromLocalFile(path)); });
    // The window keeps repainting and answering while a large workbook is
    // written, as it does while the cells are filled.
    spreadsheet->setWhileWriting(yieldToEvents);
    return spreadsheet;
}

void Outputs::pushButton13Click()
{
    ErrorTrap trap(window_.dialogs(), formLocation(QStringLiteral("PushButton13_Click")));
    results::ResultsModel &list = window_.results();

    bool empty = true;
    trap.step(106, [&] { empty = list.ResultCount() == 0; });
    if (empty)
        return;
    bool installed = false;
    trap.step(108, [&] { installed = SaveResultsAsExcelFileIsExcelInstalled(); });
    if (!installed) {
        trap.step(176, [&] {
            window_.dialogs().message(QStringLiteral("Excel is not installed on this computer. You need to have it "
                                                     "installed to use this feature."),
                                      window_.applicationTitle());
        });
        return;
    }

    trap.step(110, [&] { window_.setPointer(Pointer::Busy); });
    std::unique_ptr<results::SpreadsheetApplication> spreadsheet;
    trap.step(112, [&] { spreadsheet = startSpreadsheet(); });
    results::Workbook *book = nullptr;
    trap.step(114, [&] { book = &need(spreadsheet).addWorkbook(); });
    auto sheet = [&]() -> results::Worksheet & { return need(book).activeSheet(); };

    // The header: the title of every column whose first-row field is filled.
    int next = 1;
    trap.step(116, [&] { next = 1; });
    for (int c = 1; c <= results::kColumns; ++c) {
        trap.step(120, [&] { yieldToEvents(); });
        const int condition = c == 1 ? 124 : 130;
        bool filled = true;
        trap.step(condition, [&] { filled = results::isWritten(list.ResultField(1, c)); });
        if (filled) {
            trap.step(condition + 2, [&] { sheet().setCell(1, next, list.ResultColumnTitle(c)); });
            trap.step(condition + 4, [&] { ++next; });
        }
    }

    // One sheet row per results row; empty fields take no cell, and "=" is
    // taken out of Page and Text (never out of File).
    int sheetRow = 2;
    trap.step(138, [&] { sheetRow = 2; });
    int rows = 0;
    trap.step(140, [&] { rows = list.ResultCount(); });
    for (int r = 1; r <= rows; ++r) {
        trap.step(142, [&] { yieldToEvents(); });
        trap.step(144, [&] { next = 1; });
        for (int c = 1; c <= results::kColumns; ++c) {
            trap.step(148, [&] { yieldToEvents(); });
            const int condition = c == 1 ? 152 : 158;
            bool filled = true;
            trap.step(condition, [&] { filled = results::isWritten(list.ResultField(r, c)); });
            if (filled) {
                trap.step(condition + 2, [&] {
                    QString value = results::shownField(list.ResultField(r, c), c);
                    if (c != 1)
                        value.remove(QLatin1Char('='));
                    sheet().setCell(sheetRow, next, value);
                });
                trap.step(condition + 4, [&] { ++next; });
            }
        }
        trap.step(166, [&] { ++sheetRow; });
    }

    trap.step(170, [&] { sheet().autoFitColumns(); });
    trap.step(172, [&] { need(spreadsheet).setVisible(true); });
    trap.step(174, [&] { window_.setPointer(Pointer::Default); });
}

}  // namespace velmora
