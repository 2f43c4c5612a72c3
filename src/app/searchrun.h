// The search run: one click of the start/stop button, which starts a run or
// stops the one under way (src/app/searchrun.cpp tells the steps).
#pragma once

#include "app/handlerwindow.h"
#include "search/occurrence.h"
#include "shell/errortrap.h"

#include <QString>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora {

namespace filelist { class FileListModel; }
namespace results { class ResultsModel; }
namespace search {
class AutomationPage;
class AutomationPages;
class AutomationServer;
class AutomationShapes;
}  // namespace search

// What the window keeps of its runs from one click to the next.
struct SearchRunState {
    // Whether a stop was asked of the run under way.
    bool stopRequested = false;
    // The number of the latest run: a run learns from it that a Start
    // handled in its yield began a run of its own.
    int generation = 0;
};

// One click of the start/stop button, its steps in the order the handler
// takes them.
class WindowSearchRun {
public:
    // What the run reaches of the window.
    class Window : public virtual HandlerWindow {
    public:
        virtual search::AutomationServer &server() const = 0;
        virtual SearchRunState &searchRunState() = 0;
        virtual filelist::FileListModel &fileList() const = 0;
        virtual FileListUsers &fileListUsers() = 0;
        virtual results::ResultsModel &results() const = 0;
        // The controls the run reads and sets: the start/stop button (7),
        // the case and mode options, the search text and the search sets.
        virtual QPushButton *pushButton(int number) const = 0;
        virtual QRadioButton *option(int number) const = 0;
        virtual QLineEdit *text1() const = 0;
        virtual QComboBox *combo1() const = 0;
        // The progress bar, and whether it and the results list are redrawn
        // at once or a few times a second.
        virtual void setProgress(double percent) = 0;
        virtual void setProgressText(const QString &text) = 0;
        virtual bool deferredDisplay() const = 0;
        virtual void setDeferredDisplay(bool deferred) = 0;
        virtual void refreshDisplay(bool force = false) = 0;

    protected:
        ~Window() = default;
    };

    explicit WindowSearchRun(Window &window);

    void click();

private:
    bool stopClicked();
    bool inputsMissing();
    bool visioRefused();
    void searchFileList();
    void announceReadAhead(int i, const std::optional<QString> &path);
    void searchDrawing(const QString *path);
    void searchPage(const QString *path, const std::shared_ptr<search::AutomationPages> &pages, int p);
    std::optional<QString> shapeText(const std::shared_ptr<search::AutomationShapes> &shapes, int s);
    void searchShape(const QString &path, const search::AutomationPage *page, search::SearchedText &text);
    void searchTerm(int firstLine, qsizetype index, const QString &path, const search::AutomationPage *page,
                    search::SearchedText &text, const QString &term);
    void endRun();
    void resetButton();
    bool stoppedOrSuperseded();

    search::CaseMode caseOption() const;
    const search::Matcher &matcherFor(qsizetype index, const QString &term, search::CaseMode mode);

    Window &window_;
    ErrorTrap trap_;
    // A Start handled in this run's yield begins a run of its own; this one
    // then ends without going on with its remaining drawings.
    int generation_ = 0;
    search::Matcher matcher_;
};

}  // namespace velmora
