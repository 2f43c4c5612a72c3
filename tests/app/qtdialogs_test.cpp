#include "app/qtdialogs.h"
#include "filetree.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

TEST(QtDialogs, FiltersBecomeQtsFormAndMatchEitherCase)
{
    const struct {
        const char *program;
        const char *qt;
    } cases[] = {
        {"Visio Files (*.vs*)", "Visio Files (*.[vV][sS]*)"},
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*|",
         "Text Files (*.txt) (*.[tT][xX][tT]);;All Files (*.*) (*.*)"},
        {"Drawings|*.vsd;*.vsdx|", "Drawings (*.[vV][sS][dD] *.[vV][sS][dD][xX])"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtDialogs::qtFilter(c.program), c.qt) << c.program;
}

TEST(QtDialogs, LineBreaksOfBothKindsAreShown)
{
    EXPECT_EQ(QtDialogs::displayText("a\r\nb\r\rc"), "a\nb\n\nc");
}

// The folder a file dialog shows holds a file whose type only its contents
// tell and a FIFO nobody writes to (opening it would block for ever). The
// dialogs must show both without opening either: a watchdog answers any
// open of the FIFO, so a fault shows as a failure and never as a hang.
class FolderWatch {
public:
    explicit FolderWatch(const QString &folder) : fifo_(QFile::encodeName(folder + QStringLiteral("/pipe")))
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0)
            ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN);
        watchdog_ = std::thread([this] {
            while (!stop_) {
                const int writer = ::open(fifo_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    fifoOpened_ = true;
                    ::close(writer);  // the reader sees the end and goes on
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~FolderWatch()
    {
        stop_ = true;
        watchdog_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool watching() const { return fd_ >= 0; }
    bool fifoOpened() const { return fifoOpened_; }

    // The names of the files opened in the folder since the last call.
    QStringList openedFiles()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t size = ::read(fd_, buffer, sizeof buffer);
            if (size <= 0)
                break;
            for (ssize_t at = 0; at < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    names << QFile::decodeName(event->name);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    QByteArray fifo_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fifoOpened_{false};
    std::thread watchdog_;
};

// Runs `check` on the modal widget of type W once it shows and is ready
// (laid out and, say, done listing its folder, which a file dialog's model
// does on a thread of its own), then closes it.
template <class W>
class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void(W &)> check, std::function<bool(W &)> ready = [](W &) { return true; })
        : check_(std::move(check)), ready_(std::move(ready))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }
    bool ran() const { return ran_; }

private:
    void tick()
    {
        auto *shown = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!shown)
            return;
        // A few rounds of the event loop at least; at most about 5 s.
        ++ticks_;
        if (ticks_ < 10 || (ticks_ < 250 && !ready_(*shown)))
            return;
        ran_ = true;
        check_(*shown);
        shown->close();
    }

    std::function<void(W &)> check_;
    std::function<bool(W &)> ready_;
    QTimer timer_;
    int ticks_ = 0;
    bool ran_ = false;
};

// Lets the dialog that is open show its folder fully, asks its model for
// every entry's icon and type, then cancels it.
class DialogCanceller : public WhenShown<QFileDialog> {
public:
    explicit DialogCanceller(QString folder)
        : WhenShown<QFileDialog>([](QFileDialog &) {}, [this](QFileDialog &dialog) { return askModel(dialog); }),
          folder_(std::move(folder))
    {
    }
    bool sawDialog() const { return ran(); }

private:
    bool askModel(QFileDialog &dialog)
    {
        if (auto *model = dialog.findChild<QFileSystemModel *>()) {
            const QModelIndex parent = model->index(folder_);
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    model->data(index, Qt::DisplayRole);
                    model->data(index, Qt::DecorationRole);
                }
            }
        }
        // About a second open: the model's reader thread has long been
        // through the folder by then.
        return ++asked_ >= 40;
    }

    QString folder_;
    int asked_ = 0;
};

TEST(QtDialogs, FileDialogsOpenNoFileOfTheFolderTheyShow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"notes", "plan.vsd"})
        testing::writeBytes(dir.filePath(QString::fromLatin1(name)), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0644), 0);
    FolderWatch watch(dir.path());
    ASSERT_TRUE(watch.watching());

    QtDialogs dialogs;
    const struct {
        const char *name;
        std::function<void()> run;
    } cases[] = {
        {"open", [&] { dialogs.openFiles({"Open", "All Files (*)", dir.path(), false}); }},
        {"open several", [&] { dialogs.openFiles({"Open", "Visio Files (*.vs*)", dir.path(), true}); }},
        {"save", [&] { dialogs.saveFile({"Save", "All Files (*)", dir.filePath("out")}); }},
        {"folder", [&] { dialogs.browseFolder("Please select folder:", dir.path()); }},
    };
    for (const auto &c : cases) {
        DialogCanceller canceller(dir.path());
        c.run();
        EXPECT_TRUE(canceller.sawDialog()) << c.name;
        EXPECT_EQ(watch.openedFiles(), QStringList()) << c.name;
        EXPECT_FALSE(watch.fifoOpened()) << c.name;
    }
}

// The Help box's web address is one word to its reader: the box is wide
// enough for the line that holds it, so Qt's line breaking never splits it
// after a "/", and the text handed over stays as it was.
TEST(QtDialogs, ABoxIsAsWideAsItsLongestLine)
{
    const QString text = QStringLiteral("Make sure the Word file is not password protected before using.\r\r"
                                        "Questions? Please contact Team Mirrowen at https://www.mirrowen.com/contact");
    QtDialogs dialogs;
    WhenShown<QMessageBox> check([&](QMessageBox &box) {
        EXPECT_EQ(box.text(), QtDialogs::displayText(text));
        const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        const QString line = text.section(QLatin1Char('\r'), 2);
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(line))
            << "the line with the address is broken";
    });
    dialogs.message(text, QStringLiteral("Velmora"), MessageIcon::None);
    EXPECT_TRUE(check.ran());
}

// The detail view's Size and Date Modified columns hold what they show:
// "15.23 KiB", and a date as the locale writes it; the dialog is wide
// enough to show them.
TEST(QtDialogs, FileDialogColumnsHoldTheirTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testing::writeBytes(dir.filePath("plan.vsd"), QByteArray(15600, 'x'));
    testing::writeBytes(dir.filePath("large.vsd"), QByteArray(1023 * 1024 + 1000, 'x'));
    QtDialogs dialogs;
    const auto columnsHoldTheirTexts = [&](QFileDialog &dialog) {
        auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->isVisible()) << "the detail view shows";
        const QModelIndex folder = view->rootIndex();
        ASSERT_EQ(view->model()->rowCount(folder), 2);
        for (const int column : {1, 3}) {
            for (int row = 0; row < 2; ++row) {
                const QModelIndex index = view->model()->index(row, column, folder);
                EXPECT_GE(view->header()->sectionSize(column), view->sizeHintForIndex(index).width())
                    << index.data().toString().toStdString() << " is cut";
            }
        }
        EXPECT_LE(view->header()->length(), view->viewport()->width()) << "a column lies beyond the dialog's edge";
    };
    const auto listed = [](QFileDialog &dialog) {
        const auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        return view && view->model()->rowCount(view->rootIndex()) == 2;
    };
    for (const bool several : {false, true}) {
        WhenShown<QFileDialog> check(columnsHoldTheirTexts, listed);
        dialogs.openFiles({"Add", "Visio Files (*.vs*)", dir.path(), several});
        EXPECT_TRUE(check.ran());
    }
    WhenShown<QFileDialog> check(columnsHoldTheirTexts, listed);
    dialogs.saveFile({"Save", "All Files (*)", dir.filePath("out.txt")});
    EXPECT_TRUE(check.ran());
}

// A last folder that is gone: the browser opens in its nearest parent that
// is still there, with no name filled in and Choose ready.
TEST(QtDialogs, TheFolderBrowserStartsInTheNearestFolderThatIsThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("kept/sub")));
    QtDialogs dialogs;
    const struct {
        const char *what;
        QString start;
        QString shown;
    } cases[] = {
        {"there", dir.filePath("kept/sub"), dir.filePath("kept/sub")},
        {"gone", dir.filePath("kept/gone"), dir.filePath("kept")},
        {"gone with its parents", dir.filePath("kept/gone/deeper/still"), dir.filePath("kept")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WhenShown<QFileDialog> check([&](QFileDialog &dialog) {
            EXPECT_EQ(dialog.directory().absolutePath(), c.shown);
            const auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), QString());
            const auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            ASSERT_NE(buttons, nullptr);
            EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->isEnabled()) << "Choose";
        });
        EXPECT_EQ(dialogs.browseFolder(QStringLiteral("Please select folder:"), c.start), std::nullopt);
        EXPECT_TRUE(check.ran());
    }
}

}  // namespace velmora
