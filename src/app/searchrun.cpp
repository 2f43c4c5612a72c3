// The search run: the start/stop button's click handler. A click on "Start
// Searching" checks the inputs and then, drawing by drawing, starts a fresh
// engine instance, opens the drawing, walks its pages and top-level shapes
// and adds one results row per occurrence. A click on "Stop Searching",
// handled in the run's yield, asks the run to stop before its next drawing.
// While the run works through one drawing the server may read the next few
// ahead on other threads; what the run shows is the same either way.
//
// Every step runs through the error trap with its line number. A value a
// failed step should have produced is absent afterwards; the steps that need
// it fail in turn and show their own boxes. Following the trap's rule, a
// failing condition lets the steps it guards run, and a loop whose
// collection cannot be had runs its body once with nothing in hand.

#include "app/searchrun.h"

#include "common/nativepath.h"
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

#include <algorithm>

namespace velmora {
namespace {

const QString kStart = QStringLiteral("Start Searching");
const QString kStop = QStringLiteral("Stop Searching");

// The characters after the last separator of path; the whole path when it
// has none. Shown, so its bytes that are no valid UTF-8 read as \ooo.
QString FileNamePart(const QString &path)
{
    return common::displayPath(path.mid(path.lastIndexOf(QDir::separator()) + 1));
}

}  // namespace

WindowSearchRun::WindowSearchRun(Window &window)
    : window_(window),
      trap_(window.dialogs(), formLocation(QStringLiteral("PushButton7_Click"))),
      matcher_({}, search::CaseMode::IgnoreCase)
{
}

void WindowSearchRun::click()
{
    trap_.step(100, [&] { window_.searchRunState().stopRequested = false; });
    if (stopClicked())
        return;
    if (inputsMissing())
        return resetButton();
    // From here to its end the run reads the file list by position.
    const FileListUsers::Use listInUse(window_.fileListUsers());
    if (visioRefused()) {
        trap_.step(266, [&] { window_.setPointer(Pointer::Default); });
        return resetButton();
    }
    trap_.step(134, [&] { window_.setPointer(Pointer::Busy); });
    trap_.step(136, [&] { window_.results().ClearResults(); });

    generation_ = ++window_.searchRunState().generation;
    // Rows and progress are shown a few times a second while the run goes.
    struct DeferredDisplay {
        Window &window;
        bool previous;
        ~DeferredDisplay() { window.setDeferredDisplay(previous); }
    } deferredDisplay{window_, window_.deferredDisplay()};
    window_.setDeferredDisplay(true);

    // The terms as they are now, folded once for the run.
    QStringList terms;
    if (window_.option(3)->isChecked()) {
        terms << window_.text1()->text();
    } else if (window_.option(4)->isChecked()) {
        for (int j = 0; j < window_.combo1()->count(); ++j)
            terms << window_.combo1()->itemText(j);
    }
    matcher_ = search::Matcher(std::move(terms), caseOption());

    searchFileList();
    endRun();
    resetButton();
}

void WindowSearchRun::resetButton()
{
    trap_.step(270, [&] { window_.pushButton(7)->setText(kStart); });
}

// Whether a Stop was asked, or a Start handled in a yield began a newer run.
bool WindowSearchRun::stoppedOrSuperseded()
{
    const SearchRunState &state = window_.searchRunState();
    return state.stopRequested || generation_ != state.generation;
}

// A click on "Stop Searching": the run under way stops before its next
// drawing and the window shows it idle at once.
bool WindowSearchRun::stopClicked()
{
    bool stopBranch = true;
    trap_.step(102, [&] { stopBranch = window_.pushButton(7)->text() == kStop; });
    if (!stopBranch)
        return false;
    trap_.step(104, [&] { window_.searchRunState().stopRequested = true; });
    // No further drawing is read ahead; the run reads the one it still opens.
    window_.server().expectOpens({});
    trap_.step(108, [&] { window_.setPointer(Pointer::Default); });
    trap_.step(110, [&] { window_.setProgress(0); });
    trap_.step(112, [&] { window_.setProgressText(QStringLiteral("Progress Bar")); });
    trap_.step(114, [&] { window_.pushButton(7)->setText(kStart); });
    window_.refreshDisplay(true);
    return true;
}

bool WindowSearchRun::inputsMissing()
{
    const QString &title = window_.applicationTitle();
    bool empty = true;
    trap_.step(122, [&] { empty = window_.fileList().count() == 0; });
    if (empty) {
        trap_.step(122, [&] { window_.dialogs().message(QStringLiteral("No files added."), title); });
        return true;
    }
    bool noText = true;
    trap_.step(124, [&] { noText = window_.option(3)->isChecked() && search::isBlank(window_.text1()->text()); });
    if (noText) {
        trap_.step(124, [&] { window_.dialogs().message(QStringLiteral("You forgot to input search text"), title); });
        return true;
    }
    return false;
}

bool WindowSearchRun::visioRefused()
{
    trap_.step(128, [&] { window_.pushButton(7)->setText(kStop); });
    trap_.step(130, [&] { window_.setPointer(Pointer::Busy); });
    bool refused = true;
    trap_.step(132, [&] {
        refused = search::WarnVisioOpen(window_.server(), window_.dialogs(), window_.applicationTitle());
    });
    return refused;
}

void WindowSearchRun::searchFileList()
{
    filelist::FileListModel &files = window_.fileList();
    int n = 0;
    trap_.step(138, [&] { n = files.count(); });
    for (int i = 1; i <= n; ++i) {
        bool leave = true;
        trap_.step(140, [&] { leave = stoppedOrSuperseded(); });
        if (leave)
            break;

        const std::optional<QString> path = trap_.value(142, [&] { return files.entry(i); });
        trap_.step(144, [&] {
            const int now = files.count();
            if (now == 0)
                throw AppError(11, QStringLiteral("Division by zero"));
            window_.setProgress(double(i) / double(now) * 100.0);
        });
        trap_.step(146, [&] { window_.setProgressText(QStringLiteral("Processing: ") + FileNamePart(need(path))); });
        trap_.step(148, [&] {
            window_.refreshDisplay();
            yieldToEvents();
        });
        // A run started in that yield has emptied and refilled the results;
        // this one must not add to them.
        if (generation_ != window_.searchRunState().generation)
            break;
        announceReadAhead(i, path);
        searchDrawing(path ? &*path : nullptr);
    }
    // Whether it ran through or left early, nothing more is opened.
    window_.server().expectOpens({});
}

// Tells the server which drawings come next: the one opened now and those
// after it in the list as it stands after the yield, so a removed entry is
// no longer read ahead. Only a hint, outside the steps: it shows no box and
// changes nothing the run shows.
void WindowSearchRun::announceReadAhead(int i, const std::optional<QString> &path)
{
    search::AutomationServer &server = window_.server();
    const int depth = server.readAheadDepth();
    // After a Stop in the yield the run opens this drawing and ends.
    if (depth <= 0 || window_.searchRunState().stopRequested)
        return;
    const filelist::FileListModel &files = window_.fileList();
    QStringList next;
    if (path)
        next << *path;
    const int last = std::min(files.count(), i + depth);
    for (int k = i + 1; k <= last; ++k)
        next << files.entry(k);
    server.expectOpens(next);
}

// One drawing: a fresh instance, opened, walked, closed and quit. Every
// object starts absent, so nothing is left over from the drawing before.
void WindowSearchRun::searchDrawing(const QString *path)
{
    std::shared_ptr<search::AutomationApplication> instance;
    std::shared_ptr<search::AutomationDocument> document;

    trap_.step(150, [&] { instance = window_.server().createInstance(); });
    trap_.step(152, [&] { need(instance).setVisible(false); });
    trap_.step(154, [&] {
        if (!path)
            throw errors::objectNotSet();
        document = need(need(instance).documents()).open(*path);
    });

    std::shared_ptr<search::AutomationPages> pages;
    int pageCount = 1;  // a failing loop start runs the body once
    trap_.step(156, [&] {
        pages = need(document).pages();
        pageCount = pages->count();
    });
    for (int p = 1; p <= pageCount; ++p)
        searchPage(path, pages, p);

    trap_.step(252, [&] { need(document).close(); });
    trap_.step(254, [&] { need(instance).quit(); });
}

void WindowSearchRun::searchPage(const QString *path, const std::shared_ptr<search::AutomationPages> &pages, int p)
{
    std::shared_ptr<search::AutomationPage> page;
    std::shared_ptr<search::AutomationShapes> shapes;
    int shapeCount = 1;
    trap_.step(156, [&] {
        if (pages)
            page = pages->item(p);
    });
    trap_.step(158, [&] {
        shapes = need(page).shapes();
        shapeCount = shapes->count();
    });
    for (int s = 1; s <= shapeCount; ++s) {
        const std::optional<QString> text = shapeText(shapes, s);
        // An absent shape text counts as empty: the shape adds no rows.
        if (!text || text->isEmpty())
            continue;
        search::SearchedText searched(*text);
        searchShape(path ? *path : QString(), page.get(), searched);
    }
}

// The text of the shape at s; nothing when it has none to search.
std::optional<QString> WindowSearchRun::shapeText(const std::shared_ptr<search::AutomationShapes> &shapes, int s)
{
    std::shared_ptr<search::AutomationShape> shape;
    std::shared_ptr<search::AutomationCharacters> characters;
    std::optional<QString> text;
    if (shapes)
        trap_.step(158, [&] { shape = shapes->item(s); });

    bool counted = true;
    trap_.step(160, [&] { counted = need(need(shape).characters()).charCount() > 0; });
    if (!counted)
        return std::nullopt;
    trap_.step(162, [&] { characters = need(shape).characters(); });
    bool hasText = true;
    trap_.step(164, [&] { hasText = !need(characters).text().isEmpty(); });
    if (!hasText)
        return std::nullopt;
    trap_.step(166, [&] { text = need(characters).text(); });
    return text;
}

void WindowSearchRun::searchShape(const QString &path, const search::AutomationPage *page, search::SearchedText &text)
{
    bool single = false;
    trap_.step(170, [&] { single = window_.option(3)->isChecked(); });
    if (single) {
        QString term;
        trap_.step(170, [&] { term = window_.text1()->text(); });
        searchTerm(172, 0, path, page, text, term);
        return;
    }
    bool multiple = false;
    trap_.step(206, [&] { multiple = window_.option(4)->isChecked(); });
    if (!multiple)
        return;
    int sets = 0;
    trap_.step(208, [&] { sets = window_.combo1()->count(); });
    for (int j = 0; j < sets; ++j) {
        QString term;
        trap_.step(210, [&] { term = window_.combo1()->itemText(j); });
        searchTerm(212, j, path, page, text, term);
    }
}

// The occurrence search for one term (the run's term at `index`) in one
// shape's text. firstLine is 172 for the single text and 212 for a search
// set; the steps follow at the same offsets.
void WindowSearchRun::searchTerm(int firstLine, qsizetype index, const QString &path, const search::AutomationPage *page,
                           search::SearchedText &text, const QString &term)
{
    const int at = firstLine - 172;
    int position = 0;
    trap_.step(172 + at, [&] { position = 1; });
    do {
        QString excerpt;
        trap_.step(174 + at, [&] { excerpt.clear(); });
        int found = 0;
        // The case option is read at every step: the user may switch it in
        // any yield.
        trap_.step(176 + at, [&] { found = matcherFor(index, term, caseOption()).find(text, index, position); });
        position = found;
        if (position != 0) {
            trap_.step(180 + at, [&] { excerpt = search::makeExcerpt(text.text(), position, int(term.size())); });
            trap_.step(194 + at, [&] { position += int(term.size()); });
        }
        if (!excerpt.isEmpty()) {
            QString pageName;
            bool added = trap_.step(198 + at, [&] {
                if (path.isEmpty())
                    throw errors::objectNotSet();
            });
            trap_.step(200 + at, [&] { pageName = need(page).name(); });
            if (added)
                trap_.step(202 + at, [&] { window_.results().AddResultRow(path, pageName, excerpt); });
        }
    } while (position > 0);
}

void WindowSearchRun::endRun()
{
    bool stopped = true;
    trap_.step(258, [&] { stopped = stoppedOrSuperseded(); });
    if (!stopped) {
        trap_.step(258, [&] { window_.dialogs().message(QStringLiteral("Done."), window_.applicationTitle()); });
    }
    trap_.step(260, [&] { window_.setPointer(Pointer::Default); });
    trap_.step(262, [&] { window_.setProgress(0); });
    trap_.step(264, [&] { window_.setProgressText(QStringLiteral("Progress Bar")); });
    trap_.step(266, [&] { window_.setPointer(Pointer::Default); });
}

search::CaseMode WindowSearchRun::caseOption() const
{
    return window_.option(1)->isChecked() ? search::CaseMode::Exact : search::CaseMode::IgnoreCase;
}

// The run's matcher, holding `term` at `index` and comparing by `mode`. The
// search text, the sets and the case option are read at the steps that use
// them, and the user may change any of them in a yield: only then is the
// matcher made again, with what the window holds now.
const search::Matcher &WindowSearchRun::matcherFor(qsizetype index, const QString &term, search::CaseMode mode)
{
    const QStringList &terms = matcher_.terms();
    if (index < terms.size() && terms[index] == term && matcher_.caseMode() == mode)
        return matcher_;
    QStringList changed = terms;
    while (changed.size() <= index)
        changed << QString();
    changed[index] = term;
    matcher_ = search::Matcher(std::move(changed), mode);
    return matcher_;
}

}  // namespace velmora
