// The main window: the whole program lives on it. It owns both lists, the
// option buttons, the search text and the search-set list, runs the start-up
// sequence and hosts every handler. Handlers are public methods, so tests
// drive the window without a display and answer its dialogs through the
// dialog interface.
#pragma once

#include "app/filesources.h"
#include "app/handlerwindow.h"
#include "app/outputs.h"
#include "app/searchrun.h"
#include "app/searchsetbuttons.h"
#include "shell/dialogs.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;

namespace velmora {

namespace filelist { class FileListModel; }
namespace results { class ResultsModel; }
namespace search { class AutomationServer; }
class ProgressBar;

// The dialogs the window's handlers use: those it was given, with
// `beforeShowing` called before any dialog opens, so that what the user sees
// behind it (a run's rows and progress) is up to date.
class DisplayedFirstDialogs : public Dialogs {
public:
    DisplayedFirstDialogs(Dialogs &shown, std::function<void()> beforeShowing)
        : shown_(shown), beforeShowing_(std::move(beforeShowing)) {}

private:
    // One dialog of those given, after beforeShowing.
    template <typename Dialog, typename... Args>
    auto shown(Dialog dialog, const Args &...args)
    {
        beforeShowing_();
        return (shown_.*dialog)(args...);
    }

public:
    void message(const QString &text, const QString &title, MessageIcon icon = MessageIcon::None) override
    {
        shown(&Dialogs::message, text, title, icon);
    }
    Answer question(const QString &text, const QString &title) override { return shown(&Dialogs::question, text, title); }
    Answer questionDefaultNo(const QString &text, const QString &title) override
    {
        return shown(&Dialogs::questionDefaultNo, text, title);
    }
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        return shown(&Dialogs::inputBox, prompt, title, defaultText);
    }
    QStringList openFiles(const OpenFileRequest &request) override { return shown(&Dialogs::openFiles, request); }
    std::optional<QString> saveFile(const SaveFileRequest &request) override { return shown(&Dialogs::saveFile, request); }
    std::optional<QString> browseFolder(const QString &title, const QString &startFolder) override
    {
        return shown(&Dialogs::browseFolder, title, startFolder);
    }
    bool openWithDesktop(const QUrl &url) override { return shown_.openWithDesktop(url); }

private:
    Dialogs &shown_;
    std::function<void()> beforeShowing_;
};

// The product name and the short title message boxes carry.
inline constexpr const char *kProductName = "Velmora";
QString applicationTitleFor(const QString &productName);

// Twips (1/1440 inch) to pixels at 96 dpi.
constexpr int twips(int value) { return value / 15; }

// The window is every handler's view of it.
class MainWindow : public QWidget,
                   public FileSources::Window,
                   public Outputs::Window,
                   public SearchSetButtons::Window,
                   public WindowSearchRun::Window {
    Q_OBJECT
public:
    MainWindow(Dialogs &dialogs, search::AutomationServer &server, QWidget *parent = nullptr);
    ~MainWindow() override;

    // What start-up and closing depend on, replaceable for tests.
    void setProgramFolder(const QString &folder) { programFolder_ = folder; }
    const QString &programFolder() const override { return programFolder_; }
    void setRandomSource(std::function<double()> random) { random_ = std::move(random); }
    void setExitHandler(std::function<void()> onExit) { exit_ = std::move(onExit); }

    // The start-up sequence (the window's load handler).
    void load();

    // Handlers.
    void pushButton2Click();  // results "Clear List"
    void pushButton5Click();  // Help
    void pushButton7Click();  // "Start Searching" / "Stop Searching"
    void pushButton9Click();  // file list "Clear List"
    void option1Click();
    void option2Click();
    void option3Click();
    void option4Click();
    void text1Change();
    void combo1GotFocus();

    // The file list's mouse handlers. Rows count from 1; 0 means no entry.
    // A move gives the mouse's height in pixels from the list's top.
    void listView1DoubleClick();
    void listView1MouseDown();
    void listView1ItemClick(int row);
    void listView1MouseMove(int hoverRow, int listY);
    void listView1MouseUp();
    bool reordering() const { return reorderFlag_; }

    // Selecting an option from the program runs its click handler, as a click does.
    void selectOption(int number);

    // The hover pointer rule.
    void hoverButton(int number);
    void hoverBackground();

    Pointer pointer() const { return pointer_; }
    void setPointer(Pointer pointer) override;

    // Whether a search run or a folder scan is under way, whatever the
    // pointer shows (the hover rule may show the hand over "Stop
    // Searching"): entries are not removed meanwhile.
    bool listInUse() const { return listUsers_.any(); }
    // The image the custom pointer shows: the hand cursor file's, when it
    // loaded; without one the custom pointer is the desktop's pointing hand.
    const std::optional<QCursor> &customPointerImage() const { return customCursor_; }

    const QString &applicationTitle() const override { return applicationTitle_; }
    bool skinApplied() const { return skinApplied_; }

    // Controls, by their names.
    QPushButton *pushButton(int number) const override { return pushButtons_.at(std::size_t(number - 1)); }
    QRadioButton *option(int number) const override { return options_.at(std::size_t(number - 1)); }
    QLineEdit *text1() const override { return text1_; }
    QComboBox *combo1() const override { return combo1_; }
    QTableView *listView1() const { return listView1_; }
    QTableView *listView2() const override { return listView2_; }
    QGroupBox *frame1() const { return frame1_; }
    QGroupBox *frame2() const { return frame2_; }
    QProgressBar *progressBar1() const;
    QPushButton *command1() const { return command1_; }
    filelist::FileListModel &fileList() const override { return *fileList_; }
    FileSources &fileSources() const { return *fileSources_; }
    Outputs &outputs() const { return *outputs_; }
    // The file name the file-adding and list-loading dialogs last returned.
    // The results save never opens with it.
    QString &commonDialogFileName() override { return commonDialogFileName_; }
    results::ResultsModel &results() const override { return *results_; }
    Dialogs &dialogs() const override { return dialogs_; }

    // The progress bar's value as a percentage and its text.
    double progressValue() const { return progressValue_; }
    QString progressText() const;
    void setProgress(double percent) override;
    void setProgressText(const QString &text) override;

    // During a search run the progress bar and the results list are redrawn
    // at most every kDisplayIntervalMs, not for every drawing and row: a
    // repaint costs more than reading a small drawing.
    static constexpr int kDisplayIntervalMs = 50;
    void setDeferredDisplay(bool deferred) override;
    // Shows what changed, when the interval has passed (or when forced).
    void refreshDisplay(bool force = false) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildFramesAndButtons();
    void buildOptionButtons();
    void buildInputsAndLists();
    void connectHandlers();
    void applySkin();
    void loadHandCursor();
    void vendorPageDraw();
    int selectedFileEntry() const;
    void storeCaseOptions();
    void storeModeOptions();
    void untrapped(const QString &procedure, const std::function<void()> &body, bool calledByQt = false);

    // What only the handlers reach, through their views.
    FileListUsers &fileListUsers() override { return listUsers_; }
    search::AutomationServer &server() const override { return server_; }
    SearchRunState &searchRunState() override { return searchRuns_; }
    bool deferredDisplay() const override { return displayDeferred_; }

    // The handlers' dialogs; reaching them changes nothing of the window.
    mutable DisplayedFirstDialogs dialogs_;
    search::AutomationServer &server_;
    QString programFolder_;
    std::function<double()> random_;
    std::function<void()> exit_;

    Pointer pointer_ = Pointer::Default;
    std::optional<QCursor> customCursor_;
    QString applicationTitle_;
    bool skinApplied_ = false;
    double progressValue_ = 0;
    QString progressText_;
    bool displayDeferred_ = false;
    QElapsedTimer displayClock_;
    SearchRunState searchRuns_;
    FileListUsers listUsers_;
    bool reorderFlag_ = false;
    int draggedEntry_ = 0;
    std::optional<QCursor> dragCursor_;

    std::array<QPushButton *, 16> pushButtons_{};
    std::array<QRadioButton *, 4> options_{};
    QLineEdit *text1_ = nullptr;
    QComboBox *combo1_ = nullptr;
    QTableView *listView1_ = nullptr;
    QTableView *listView2_ = nullptr;
    QGroupBox *frame1_ = nullptr;
    QGroupBox *frame2_ = nullptr;
    ProgressBar *progressBar1_ = nullptr;
    QPushButton *command1_ = nullptr;
    filelist::FileListModel *fileList_ = nullptr;
    results::ResultsModel *results_ = nullptr;
    std::unique_ptr<FileSources> fileSources_;
    std::unique_ptr<Outputs> outputs_;
    std::unique_ptr<SearchSetButtons> searchSetButtons_;
    QString commonDialogFileName_;
};

}  // namespace velmora
