// The search run: the start/stop button's click handler. A click on "Start
// Searching" checks the inputs and then, drawing by drawing, starts a fresh
// engine instance, opens the drawing, walks its pages and top-level shapes
// and adds one results row per occurrence. A click on "Stop Searching",
// handled in the run's yield, asks the run to stop before its next drawing.
//
// Every step runs through the error trap with its line number. A value a
// failed step should have produced is absent afterwards; the steps that need
// it fail in turn and show their own boxes. Following the trap's rule, a
// failing condition lets the steps it guards run, and a loop whose
// collection cannot be had runs its body once with nothing in hand.

#include "app/mainwindow.h"
#include "filelist/filelistmodel.h"
#include "results/resultsmodel.h"
#include "search/automation.h"
#include "search/occurrence.h"
#include "search/searchsets.h"
#include "search/visioprobes.h"
#include "shell/apperror.h"
#include "shell/errortrap.h"
#include "shell/yield.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace velmora {
namespace {

const QString kStart = QStringLiteral("Start Searching");
const QString kStop = QStringLiteral("Stop Searching");

// The characters after the last separator of path; the whole path when it
// has none.
QString FileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QDir::separator()) + 1);
}

template <class T>
T &need(const std::shared_ptr<T> &object)
{
    if (!object)
        throw errors::objectNotSet();
    return *object;
}

template <class T>
const T &need(const std::optional<T> &value)
{
    if (!value)
        throw errors::objectNotSet();
    return *value;
}

}  // namespace

void MainWindow::pushButton7Click()
{
    ErrorTrap trap(dialogs_, formLocation(QStringLiteral("PushButton7_Click")));

    trap.step(100, [&] { stopRequested_ = false; });

    bool stopBranch = true;
    trap.step(102, [&] { stopBranch = pushButton(7)->text() == kStop; });
    if (stopBranch) {
        trap.step(104, [&] { stopRequested_ = true; });
        trap.step(108, [&] { setPointer(Pointer::Default); });
        trap.step(110, [&] { setProgress(0); });
        trap.step(112, [&] { setProgressText(QStringLiteral("Progress Bar")); });
        trap.step(114, [&] { pushButton(7)->setText(kStart); });
        refreshDisplay(true);
        return;
    }

    auto finish = [&] { trap.step(270, [&] { pushButton(7)->setText(kStart); }); };

    bool empty = true;
    trap.step(122, [&] { empty = fileList_->count() == 0; });
    if (empty) {
        trap.step(122, [&] { dialogs_.message(QStringLiteral("No files added."), applicationTitle_); });
        finish();
        return;
    }
    bool noText = true;
    trap.step(124, [&] { noText = option(3)->isChecked() && search::isBlank(text1_->text()); });
    if (noText) {
        trap.step(124, [&] { dialogs_.message(QStringLiteral("You forgot to input search text"), applicationTitle_); });
        finish();
        return;
    }

    trap.step(128, [&] { pushButton(7)->setText(kStop); });
    trap.step(130, [&] { setPointer(Pointer::Busy); });

    bool refused = true;
    trap.step(132, [&] { refused = search::WarnVisioOpen(server_, dialogs_, applicationTitle_); });
    if (refused) {
        trap.step(266, [&] { setPointer(Pointer::Default); });
        finish();
        return;
    }

    trap.step(134, [&] { setPointer(Pointer::Busy); });
    trap.step(136, [&] { results_->ClearResults(); });

    // A Start handled in this run's yield begins a run of its own; this one
    // then ends without going on with its remaining drawings.
    const int generation = ++runGeneration_;

    // Rows and progress are shown a few times a second while the run goes.
    struct DeferredDisplay {
        MainWindow &window;
        bool previous;
        ~DeferredDisplay() { window.setDeferredDisplay(previous); }
    } deferredDisplay{*this, displayDeferred_};
    setDeferredDisplay(true);

    int n = 0;
    trap.step(138, [&] { n = fileList_->count(); });
    for (int i = 1; i <= n; ++i) {
        bool leave = true;
        trap.step(140, [&] { leave = stopRequested_ || generation != runGeneration_; });
        if (leave)
            break;

        const std::optional<QString> path = trap.value(142, [&] { return fileList_->entry(i); });
        trap.step(144, [&] {
            const int now = fileList_->count();
            if (now == 0)
                throw AppError(11, QStringLiteral("Division by zero"));
            setProgress(double(i) / double(now) * 100.0);
        });
        trap.step(146, [&] { setProgressText(QStringLiteral("Processing: ") + FileNamePart(need(path))); });
        trap.step(148, [&] {
            refreshDisplay();
            yieldToEvents();
        });
        // A run started in that yield has emptied and refilled the results;
        // this one must not add to them.
        if (generation != runGeneration_)
            break;
        searchDrawing(trap, path ? &*path : nullptr);
    }

    bool stopped = true;
    trap.step(258, [&] { stopped = stopRequested_ || generation != runGeneration_; });
    if (!stopped) {
        trap.step(258, [&] {
            refreshDisplay(true);
            dialogs_.message(QStringLiteral("Done."), applicationTitle_);
        });
    }
    trap.step(260, [&] { setPointer(Pointer::Default); });
    trap.step(262, [&] { setProgress(0); });
    trap.step(264, [&] { setProgressText(QStringLiteral("Progress Bar")); });
    trap.step(266, [&] { setPointer(Pointer::Default); });
    finish();
}

// One drawing: a fresh instance, opened, walked, closed and quit. Every
// object starts absent, so nothing is left over from the drawing before.
void MainWindow::searchDrawing(ErrorTrap &trap, const QString *path)
{
    std::shared_ptr<search::AutomationApplication> instance;
    std::shared_ptr<search::AutomationDocument> document;

    trap.step(150, [&] { instance = server_.createInstance(); });
    trap.step(152, [&] { need(instance).setVisible(false); });
    trap.step(154, [&] {
        if (!path)
            throw errors::objectNotSet();
        document = need(need(instance).documents()).open(*path);
    });

    std::shared_ptr<search::AutomationPages> pages;
    int pageCount = 1;  // a failing loop start runs the body once
    trap.step(156, [&] {
        pages = need(document).pages();
        pageCount = pages->count();
    });
    for (int p = 1; p <= pageCount; ++p) {
        std::shared_ptr<search::AutomationPage> page;
        std::shared_ptr<search::AutomationShapes> shapes;
        int shapeCount = 1;
        trap.step(156, [&] {
            if (pages)
                page = pages->item(p);
        });
        trap.step(158, [&] {
            shapes = need(page).shapes();
            shapeCount = shapes->count();
        });
        for (int s = 1; s <= shapeCount; ++s) {
            std::shared_ptr<search::AutomationShape> shape;
            std::shared_ptr<search::AutomationCharacters> characters;
            std::optional<QString> shapeText;
            if (shapes)
                trap.step(158, [&] { shape = shapes->item(s); });

            bool counted = true;
            trap.step(160, [&] { counted = need(need(shape).characters()).charCount() > 0; });
            if (!counted)
                continue;
            trap.step(162, [&] { characters = need(shape).characters(); });
            bool hasText = true;
            trap.step(164, [&] { hasText = !need(characters).text().isEmpty(); });
            if (!hasText)
                continue;
            trap.step(166, [&] { shapeText = need(characters).text(); });
            // An absent shape text counts as empty: the shape adds no rows.
            if (!shapeText || shapeText->isEmpty())
                continue;
            searchShape(trap, path ? *path : QString(), page.get(), *shapeText);
        }
    }

    trap.step(252, [&] { need(document).close(); });
    trap.step(254, [&] { need(instance).quit(); });
}

void MainWindow::searchShape(ErrorTrap &trap, const QString &path, const search::AutomationPage *page,
                             const QString &shapeText)
{
    bool single = false;
    trap.step(170, [&] { single = option(3)->isChecked(); });
    if (single) {
        QString term;
        trap.step(170, [&] { term = text1_->text(); });
        searchTerm(trap, 172, path, page, shapeText, term);
        return;
    }
    bool multiple = false;
    trap.step(206, [&] { multiple = option(4)->isChecked(); });
    if (!multiple)
        return;
    int sets = 0;
    trap.step(208, [&] { sets = combo1_->count(); });
    for (int j = 0; j < sets; ++j) {
        QString term;
        trap.step(210, [&] { term = combo1_->itemText(j); });
        searchTerm(trap, 212, path, page, shapeText, term);
    }
}

// The occurrence search for one term in one shape's text. firstLine is 172
// for the single text and 212 for a search set; the steps follow at the
// same offsets.
void MainWindow::searchTerm(ErrorTrap &trap, int firstLine, const QString &path, const search::AutomationPage *page,
                            const QString &shapeText, const QString &term)
{
    const int at = firstLine - 172;
    // The text is folded once per shape and term; the case mode is still
    // read at every step, as the user may switch it in any yield.
    std::optional<QString> folded;
    QString foldedTerm;

    int position = 0;
    trap.step(172 + at, [&] { position = 1; });
    do {
        QString excerpt;
        trap.step(174 + at, [&] { excerpt.clear(); });
        int found = 0;
        trap.step(176 + at, [&] {
            if (option(1)->isChecked()) {
                found = search::findOccurrence(shapeText, term, position, search::CaseMode::Exact);
            } else {
                if (!folded) {
                    folded = search::foldCase(shapeText);
                    foldedTerm = search::foldCase(term);
                }
                found = search::findOccurrence(*folded, foldedTerm, position, search::CaseMode::Exact);
            }
        });
        position = found;
        if (position != 0) {
            trap.step(180 + at, [&] { excerpt = search::makeExcerpt(shapeText, position, int(term.size())); });
            trap.step(194 + at, [&] { position += int(term.size()); });
        }
        if (!excerpt.isEmpty()) {
            QString pageName;
            bool added = trap.step(198 + at, [&] {
                if (path.isEmpty())
                    throw errors::objectNotSet();
            });
            trap.step(200 + at, [&] {
                if (!page)
                    throw errors::objectNotSet();
                pageName = page->name();
            });
            if (added)
                trap.step(202 + at, [&] { results_->AddResultRow(path, pageName, excerpt); });
        }
    } while (position > 0);
}

}  // namespace velmora
