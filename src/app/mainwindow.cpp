#include "app/mainwindow.h"

#include "app/appicon.h"
#include "app/handcursor.h"
#include "app/searchrun.h"
#include "filelist/filelistmodel.h"
#include "filelist/samples.h"
#include "folderwalk/pathhelpers.h"
#include "results/resultsmodel.h"
#include "search/searchsets.h"
#include "search/visioprobes.h"
#include "shell/errortrap.h"
#include "shell/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace velmora {

// A progress bar that shows its text as it is given: QProgressBar's own
// format reads %p, %v and %m as placeholders, and a file name may hold them.
class ProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    void setShownText(const QString &text)
    {
        if (text == text_)
            return;
        text_ = text;
        update();
    }
    QString text() const override { return text_; }

private:
    QString text_;
};

namespace {

// The vendor's pages, opened by the vendor-page draw and named in "Help".
const char *const kVendorHomePage = "https://www.mirrowen.com/";
const char *const kVendorContactPage = "https://www.mirrowen.com/contact";

struct Placement {
    int left, top, width, height;  // twips
};

void place(QWidget *widget, Placement p)
{
    widget->setGeometry(twips(p.left), twips(p.top), twips(p.width), twips(p.height));
}

QFont arialBold(double points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// A list view in report mode: rows of texts under column headers, one row
// selected at a time. A table view without grid or row headers keeps the
// cost of appending a row constant, so long result lists stay responsive.
QTableView *makeListView(QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFont(arialBold(9));
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(view->font()).height() + 4);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(false);
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    return view;
}

}  // namespace

QString applicationTitleFor(const QString &productName)
{
    // Drop the last word at least once, then until at most 40 characters
    // remain. A name without a space cannot be shortened and stays whole.
    QString title = productName;
    qsizetype space = title.lastIndexOf(QLatin1Char(' '));
    if (space < 0)
        return title;
    do {
        title.truncate(space);
        space = title.lastIndexOf(QLatin1Char(' '));
    } while (title.size() > 40 && space >= 0);
    return title;
}

MainWindow::MainWindow(Dialogs &dialogs, search::AutomationServer &server, QWidget *parent)
    : QWidget(parent),
      dialogs_(dialogs, [this] { refreshDisplay(true); }),
      server_(server),
      programFolder_(QCoreApplication::applicationDirPath()),
      random_([] { return QRandomGenerator::global()->generateDouble(); }),
      exit_([] {
          // Every setting is already on disk: end the process at once, even
          // from inside a long operation's yield.
          std::fflush(nullptr);
          ::_exit(0);
      })
{
    buildControls();
    // The store's troubles (a damaged file kept aside, a file that cannot be
    // written) are told once per start, in a box of their own.
    setSettingsReporter([this](const QString &message) {
        dialogs_.message(message, applicationTitleFor(QLatin1String(kProductName)), MessageIcon::Exclamation);
    });
}

MainWindow::~MainWindow()
{
    setSettingsReporter({});
}

void MainWindow::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setFont(arialBold(9));
    setFixedSize(twips(8040), twips(10050));
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Form1"));

    fileList_ = new filelist::FileListModel(this);
    results_ = new results::ResultsModel(this);
    fileSources_ = std::make_unique<FileSources>(*this);
    outputs_ = std::make_unique<Outputs>(*this);
    searchSetButtons_ = std::make_unique<SearchSetButtons>(*this);

    buildFramesAndButtons();
    buildOptionButtons();
    buildInputsAndLists();

    frame1_->setMouseTracking(true);
    frame2_->setMouseTracking(true);
    frame1_->installEventFilter(this);
    frame2_->installEventFilter(this);
    installEventFilter(this);

    connectHandlers();
}

// The two frames and the sixteen numbered buttons, placed in twips as the
// form lays them out.
void MainWindow::buildFramesAndButtons()
{
    static const char *const captions[16] = {
        "Add Visio File(s)",          "Clear List",
        "Open Selected File",         "Save Results As Text File",
        "Help",                       "Add All Visio File(s) In Folder",
        "Start Searching",            "Copy Results To Clipboard",
        "Clear List",                 "Load Sample/Example Files",
        "Open All Files",             "+",
        "Save Results As Excel File", "-",
        "Clr",                        "Load",
    };

    frame1_ = new QGroupBox(QStringLiteral("Search Options"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame2_ = new QGroupBox(QStringLiteral("Case Options"), this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    place(frame1_, {120, 3270, 7800, 1875});
    place(frame2_, {120, 5205, 7800, 720});

    // Buttons inside Frame1 are placed relative to it.
    static const struct {
        int number;
        bool inFrame1;
        Placement at;
    } buttons[] = {
        {5, false, {120, 120, 7800, 405}},    {1, false, {120, 2300, 3840, 405}},
        {6, false, {4080, 2300, 3840, 405}},  {9, false, {120, 2810, 3840, 405}},
        {10, false, {4080, 2810, 3840, 405}}, {12, true, {5280, 735, 360, 345}},
        {14, true, {5760, 735, 360, 345}},    {16, true, {6240, 735, 750, 345}},
        {15, true, {7100, 735, 460, 345}},    {7, true, {240, 1230, 7320, 405}},
        {3, false, {120, 7990, 3840, 405}},   {11, false, {4080, 7990, 3840, 405}},
        {4, false, {120, 8500, 3840, 405}},   {13, false, {4080, 8500, 3840, 405}},
        {8, false, {120, 9010, 3840, 405}},   {2, false, {4080, 9010, 3840, 405}},
    };
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(captions[b.number - 1]), b.inFrame1 ? static_cast<QWidget *>(frame1_) : this);
        button->setObjectName(QStringLiteral("PushButton%1").arg(b.number));
        button->setFont(arialBold(11.25));
        button->setMouseTracking(true);
        button->setAutoDefault(false);
        button->installEventFilter(this);
        place(button, b.at);
        pushButtons_[std::size_t(b.number - 1)] = button;
    }
}

void MainWindow::buildOptionButtons()
{
    static const struct {
        int number;
        const char *caption;
        bool inFrame1;
        Placement at;
    } optionButtons[] = {
        {3, "Search for this:", true, {240, 330, 1695, 255}},
        {4, "Search for multiple:", true, {240, 780, 2055, 255}},
        {2, "Ignore case", false, {240, 300, 1365, 285}},
        {1, "Match case", false, {1800, 300, 1365, 300}},
    };
    for (const auto &o : optionButtons) {
        auto *radio = new QRadioButton(QString::fromLatin1(o.caption), o.inFrame1 ? frame1_ : frame2_);
        radio->setObjectName(QStringLiteral("Option%1").arg(o.number));
        place(radio, o.at);
        options_[std::size_t(o.number - 1)] = radio;
    }
    // The first-run state before anything is restored.
    option(2)->setChecked(true);
    option(3)->setChecked(true);
}

// The search text, the search-set list, both lists, the progress bar and
// the hidden Command1.
void MainWindow::buildInputsAndLists()
{
    text1_ = new QLineEdit(frame1_);
    text1_->setObjectName(QStringLiteral("Text1"));
    place(text1_, {2400, 300, 5160, 345});

    combo1_ = new QComboBox(frame1_);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->installEventFilter(this);
    place(combo1_, {2400, 735, 2760, 345});

    listView1_ = makeListView(this);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    listView1_->setModel(fileList_);
    listView1_->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line "
                                          "to right and out of window to reveal full names."));
    listView1_->viewport()->installEventFilter(this);
    place(listView1_, {120, 630, 7800, 1575});

    listView2_ = makeListView(this);
    listView2_->setObjectName(QStringLiteral("ListView2"));
    listView2_->setModel(results_);
    listView2_->viewport()->installEventFilter(this);
    place(listView2_, {120, 6030, 7800, 1860});

    progressBar1_ = new ProgressBar(this);
    progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar1_->setRange(0, 100);
    progressBar1_->setTextVisible(true);
    progressBar1_->setAlignment(Qt::AlignCenter);
    place(progressBar1_, {120, 9530, 7800, 405});
    setProgress(0);
    setProgressText(QStringLiteral("Progress Bar"));

    // A plain button that sits outside the visible area; nothing uses it.
    command1_ = new QPushButton(QStringLiteral("Command1"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setGeometry(-twips(720), twips(2640), twips(615), twips(495));
}

void MainWindow::connectHandlers()
{
    const std::pair<int, std::function<void()>> handlers[] = {
        {1, [this] { fileSources_->pushButton1Click(); }},
        {2, [this] { pushButton2Click(); }},
        {3, [this] { outputs_->pushButton3Click(); }},
        {4, [this] { outputs_->pushButton4Click(); }},
        {5, [this] { pushButton5Click(); }},
        {6, [this] { fileSources_->pushButton6Click(); }},
        {7, [this] { pushButton7Click(); }},
        {8, [this] { outputs_->pushButton8Click(); }},
        {9, [this] { pushButton9Click(); }},
        {10, [this] { fileSources_->pushButton10Click(); }},
        {11, [this] { outputs_->pushButton11Click(); }},
        {12, [this] { searchSetButtons_->pushButton12Click(); }},
        {13, [this] { outputs_->pushButton13Click(); }},
        {14, [this] { searchSetButtons_->pushButton14Click(); }},
        {15, [this] { searchSetButtons_->pushButton15Click(); }},
        {16, [this] { searchSetButtons_->pushButton16Click(); }},
    };
    for (const auto &[number, handler] : handlers)
        connect(pushButton(number), &QPushButton::clicked, this, handler);
    listView1_->setAcceptDrops(true);
    listView1_->viewport()->setAcceptDrops(true);
    connect(option(1), &QRadioButton::clicked, this, &MainWindow::option1Click);
    connect(option(2), &QRadioButton::clicked, this, &MainWindow::option2Click);
    connect(option(3), &QRadioButton::clicked, this, &MainWindow::option3Click);
    connect(option(4), &QRadioButton::clicked, this, &MainWindow::option4Click);
    connect(text1_, &QLineEdit::textChanged, this, &MainWindow::text1Change);
}

void MainWindow::load()
{
    // Centred on the screen, and placed there before the first step: the
    // boxes that start-up shows stand centred on the window's place.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }

    ErrorTrap trap(dialogs_, formLocation(QStringLiteral("Form_Load")));

    trap.step(100, [&] { applySkin(); });

    bool cursorPresent = false;
    trap.step(104, [&] { cursorPresent = folderwalk::PathExists(programFolder_ + QStringLiteral("/HAND-M.CUR")); });
    if (cursorPresent)
        trap.step(106, [&] { loadHandCursor(); });

    const QString snapshotKey = QStringLiteral("Snapshot");
    trap.step(108, [&] {
        vendorPageDraw();
        if (ReadSetting(snapshotKey, QString()).isEmpty())
            filelist::BuildSampleList(programFolder_);
    });
    trap.step(124, [&] {
        if (ReadSetting(snapshotKey, QString()).isEmpty())
            filelist::BuildSampleList(programFolder_);
    });

    trap.step(126, [&] {
        setWindowTitle(QLatin1String(kProductName));
        setWindowIcon(applicationIcon());
        applicationTitle_ = applicationTitleFor(QLatin1String(kProductName));
    });

    trap.step(128, [&] { fileList_->addColumn(QStringLiteral(" Visio File(s)")); });
    trap.step(130, [&] { listView1_->setColumnWidth(0, twips(7000)); });

    trap.step(132, [&] { results_->addColumn(results::columnTitle(1)); });
    trap.step(134, [&] { results_->addColumn(results::columnTitle(2)); });
    trap.step(136, [&] { results_->addColumn(results::columnTitle(3)); });
    trap.step(138, [&] { listView2_->setColumnWidth(0, twips(2500)); });
    trap.step(140, [&] { listView2_->setColumnWidth(1, twips(1500)); });
    trap.step(142, [&] { listView2_->setColumnWidth(2, twips(3000)); });

    trap.step(144, [&] { search::CheckVisioInstalled(server_, dialogs_, applicationTitle_); });

    trap.step(146, [&] { text1_->setText(ReadSetting(QStringLiteral("Text1"), QString())); });

    QString findSets;
    trap.step(148, [&] { findSets = ReadSetting(QStringLiteral("FindSets"), QString()); });
    if (!findSets.isEmpty()) {
        trap.step(150, [&] { SearchSetButtons::appendSets(*combo1_, search::splitFindSets(findSets)); });
    }

    static const struct {
        int line;
        int option;
        bool fallback;
    } restores[] = {{164, 1, false}, {166, 2, true}, {168, 3, true}, {170, 4, false}};
    for (const auto &r : restores) {
        trap.step(r.line, [&] {
            const QString key = QStringLiteral("Option%1").arg(r.option);
            const bool selected = SettingToBool(ReadSetting(key, r.fallback ? 1 : 0));
            if (selected) {
                selectOption(r.option);
            } else {
                // Clearing a button selects nothing else and stores nothing.
                QRadioButton *button = option(r.option);
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(true);
            }
        });
    }

}

void MainWindow::applySkin()
{
    const QString skinFile = programFolder_ + QStringLiteral("/x/o.cjs");
    if (!QFileInfo::exists(skinFile))
        return;
    // The window, its frames and option buttons take the system's button face.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(frame1_),
                            static_cast<QWidget *>(frame2_), static_cast<QWidget *>(option(1)),
                            static_cast<QWidget *>(option(2)), static_cast<QWidget *>(option(3)),
                            static_cast<QWidget *>(option(4))}) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, buttonFace);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    }
    // The skin is a Qt style sheet.
    QFile file(skinFile);
    if (!file.open(QIODevice::ReadOnly))
        throw errors::fileNotFound();
    setStyleSheet(QString::fromUtf8(file.readAll()));
    skinApplied_ = true;
}

void MainWindow::loadHandCursor()
{
    customCursor_ = loadCursorFile(programFolder_ + QStringLiteral("/HAND-M.CUR"));
}

void MainWindow::vendorPageDraw()
{
    const double r = random_();
    if (int(r * 100) + 1 == 7)
        dialogs_.openWithDesktop(QUrl(QString::fromLatin1(kVendorHomePage)));
}

void MainWindow::pushButton5Click()
{
    ErrorTrap trap(dialogs_, formLocation(QStringLiteral("PushButton5_Click")));
    trap.step(100, [&] {
        dialogs_.message(QStringLiteral("Make sure the Word file is not password protected before using.")
                             + QStringLiteral("\r\r") + QStringLiteral("Questions? Please contact Team Mirrowen at ")
                             + QLatin1String(kVendorContactPage),
                         applicationTitle_);
    });
}

void MainWindow::pushButton2Click()
{
    ErrorTrap trap(dialogs_, formLocation(QStringLiteral("PushButton2_Click")));
    trap.step(100, [&] { results_->ClearResults(); });
}

void MainWindow::pushButton7Click()
{
    WindowSearchRun(*this).click();
}

void MainWindow::pushButton9Click()
{
    ErrorTrap trap(dialogs_, formLocation(QStringLiteral("PushButton9_Click")));
    trap.step(100, [&] {
        if (pointer_ != Pointer::Busy && !listInUse())
            fileList_->clear();
    });
}

int MainWindow::selectedFileEntry() const
{
    const QModelIndex current = listView1_->currentIndex();
    const bool selected = current.isValid() && listView1_->selectionModel()->isSelected(current);
    return selected ? current.row() + 1 : 0;
}

void MainWindow::listView1DoubleClick()
{
    if (pointer_ == Pointer::Busy || listInUse() || fileList_->count() == 0)
        return;
    // With entries but none selected there is nothing to remove.
    if (const int entry = selectedFileEntry())
        fileList_->removeEntry(entry);
}

void MainWindow::listView1MouseDown()
{
    reorderFlag_ = true;
}

void MainWindow::listView1ItemClick(int row)
{
    if (!dragCursor_) {
        try {
            const QString file = programFolder_ + QStringLiteral("/drag.ico");
            if (folderwalk::PathExists(file))
                dragCursor_ = loadCursorFile(file);
        } catch (const AppError &) {
            // An unreadable drag pointer keeps the standard one.
        }
    }
    if (dragCursor_)
        listView1_->viewport()->setCursor(*dragCursor_);
    draggedEntry_ = row;
}

void MainWindow::listView1MouseMove(int hoverRow, int listY)
{
    hoverBackground();
    if (!reorderFlag_ || hoverRow < 1 || hoverRow > fileList_->count() || draggedEntry_ < 1
        || draggedEntry_ > fileList_->count())
        return;
    if (fileList_->entry(draggedEntry_) == fileList_->entry(hoverRow))
        return;
    fileList_->swapEntries(draggedEntry_, hoverRow);
    listView1_->setCurrentIndex(fileList_->index(hoverRow - 1, 0));
    draggedEntry_ = hoverRow;
    // The list scrolls one entry on, towards its top or bottom. The limits
    // are measured from the list's own top, so that where the window stands
    // on the screen does not change what a drag does.
    if (listY < 305) {
        if (hoverRow > 1)
            listView1_->scrollTo(fileList_->index(hoverRow - 2, 0));
    } else if (listY >= 365) {
        if (hoverRow < fileList_->count())
            listView1_->scrollTo(fileList_->index(hoverRow, 0));
    }
}

void MainWindow::listView1MouseUp()
{
    reorderFlag_ = false;
    listView1_->viewport()->setCursor(Qt::ArrowCursor);
}

void MainWindow::storeCaseOptions()
{
    WriteSetting(QStringLiteral("Option1"), option(1)->isChecked());
    WriteSetting(QStringLiteral("Option2"), option(2)->isChecked());
}

void MainWindow::storeModeOptions()
{
    WriteSetting(QStringLiteral("Option3"), option(3)->isChecked());
    WriteSetting(QStringLiteral("Option4"), option(4)->isChecked());
}

// The option handlers and the text handler have no trap of their own: a
// store that fails is reported by the error box of the handler that selected
// the option, or, for a user's click, shown as a plain error box here.
void MainWindow::option1Click() { untrapped(QStringLiteral("Option1_Click"), [this] { storeCaseOptions(); }); }
void MainWindow::option2Click() { untrapped(QStringLiteral("Option2_Click"), [this] { storeCaseOptions(); }); }
void MainWindow::option3Click() { untrapped(QStringLiteral("Option3_Click"), [this] { storeModeOptions(); }); }
void MainWindow::option4Click() { untrapped(QStringLiteral("Option4_Click"), [this] { storeModeOptions(); }); }

// Called from a step of a wrapped handler (start-up's restore, a handler
// that selects an option), an error goes on to that step's box: thrown on
// when the step called the handler itself, kept for the step when Qt called
// it (calledByQt), as nothing may be thrown through Qt's own code. Raised by
// the user's own typing or click it is shown here, in the application error
// box with no line number.
void MainWindow::untrapped(const QString &procedure, const std::function<void()> &body, bool calledByQt)
{
    if (ErrorTrap::inStep() && !calledByQt) {
        body();
        return;
    }
    QString description;
    try {
        body();
        return;
    } catch (const AppError &error) {
        if (ErrorTrap::inStep()) {
            ErrorTrap::deferToStep(error);
            return;
        }
        description = error.description();
    } catch (const std::exception &error) {
        if (ErrorTrap::inStep()) {
            ErrorTrap::deferToStep(AppError(errors::AutomationError, QString::fromLocal8Bit(error.what())));
            return;
        }
        description = QString::fromLocal8Bit(error.what());
    }
    dialogs_.message(errorBoxText(description, formLocation(procedure), std::nullopt),
                     QStringLiteral("Application Error"), MessageIcon::Exclamation);
}

void MainWindow::selectOption(int number)
{
    option(number)->setChecked(true);
    switch (number) {
    case 1: option1Click(); break;
    case 2: option2Click(); break;
    case 3: option3Click(); break;
    case 4: option4Click(); break;
    }
}

void MainWindow::text1Change()
{
    // Only ever called by the text box's change signal.
    untrapped(
        QStringLiteral("Text1_Change"),
        [this] {
            WriteSetting(QStringLiteral("Text1"), text1_->text());
            selectOption(3);
        },
        true);
}

void MainWindow::combo1GotFocus()
{
    selectOption(4);
}

void MainWindow::setPointer(Pointer pointer)
{
    pointer_ = pointer;
    switch (pointer) {
    case Pointer::Default: unsetCursor(); break;
    case Pointer::Busy: setCursor(Qt::WaitCursor); break;
    case Pointer::Custom:
        // Without a hand cursor file that loaded, the desktop's own hand.
        if (customCursor_)
            setCursor(*customCursor_);
        else
            setCursor(Qt::PointingHandCursor);
        break;
    }
}

void MainWindow::hoverButton(int number)
{
    // The start/stop button shows the hand even over a running search.
    if (pointer_ != Pointer::Busy || number == 7)
        setPointer(Pointer::Custom);
}

void MainWindow::hoverBackground()
{
    if (pointer_ != Pointer::Busy)
        setPointer(Pointer::Default);
}

QString MainWindow::progressText() const
{
    return progressText_;
}

void MainWindow::setProgress(double percent)
{
    progressValue_ = percent;
    if (!displayDeferred_)
        progressBar1_->setValue(int(percent));
}

void MainWindow::setProgressText(const QString &text)
{
    progressText_ = text;
    if (!displayDeferred_)
        progressBar1_->setShownText(text);
}

QProgressBar *MainWindow::progressBar1() const
{
    return progressBar1_;
}

void MainWindow::setDeferredDisplay(bool deferred)
{
    displayDeferred_ = deferred;
    results_->setDeferredPublishing(deferred);
    refreshDisplay(true);
}

void MainWindow::refreshDisplay(bool force)
{
    if (!force && displayClock_.isValid() && !displayClock_.hasExpired(kDisplayIntervalMs))
        return;
    displayClock_.restart();
    // Before the controls are built, the settings' boxes have nothing to show.
    if (!progressBar1_)
        return;
    progressBar1_->setValue(int(progressValue_));
    progressBar1_->setShownText(progressText_);
    results_->publishRows();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == listView1_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            listView1MouseDown();
            const QModelIndex at = listView1_->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (at.isValid()) {
                listView1_->setCurrentIndex(at);
                listView1ItemClick(at.row() + 1);
            }
            return true;
        }
        case QEvent::MouseMove: {
            auto *move = static_cast<QMouseEvent *>(event);
            const QModelIndex at = listView1_->indexAt(move->position().toPoint());
            const QPoint inList = listView1_->viewport()->mapTo(listView1_, move->position().toPoint());
            listView1MouseMove(at.isValid() ? at.row() + 1 : 0, inList.y());
            return true;
        }
        case QEvent::MouseButtonRelease:
            listView1MouseUp();
            return true;
        case QEvent::MouseButtonDblClick:
            listView1DoubleClick();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return fileSources_->fileListDragEvent(event);
        default:
            break;
        }
    }
    if (event->type() == QEvent::MouseMove) {
        for (int n = 1; n <= 16; ++n) {
            if (watched == pushButton(n)) {
                hoverButton(n);
                return false;
            }
        }
        // A move that the control under the mouse leaves unhandled (a
        // button with no mouse button held, an option button) is passed on
        // to the frame and the window under it; only a move over their own
        // background resets the pointer.
        if (watched == this || watched == frame1_ || watched == frame2_ || watched == listView2_->viewport()) {
            auto *area = static_cast<QWidget *>(watched);
            if (!area->childAt(static_cast<QMouseEvent *>(event)->position().toPoint()))
                hoverBackground();
        }
    } else if (event->type() == QEvent::FocusIn && watched == combo1_) {
        combo1GotFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    exit_();
}

}  // namespace velmora
