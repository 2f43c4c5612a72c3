#include "app/qtdialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>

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

// Lets the dialog that is open show its folder fully, asks its model for
// every entry's icon and type, then cancels it.
class DialogCanceller : public QObject {
public:
    explicit DialogCanceller(QString folder) : folder_(std::move(folder))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }
    bool sawDialog() const { return sawDialog_; }

private:
    void tick()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        sawDialog_ = true;
        if (auto *model = dialog->findChild<QFileSystemModel *>()) {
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
        if (++ticks_ >= 50)
            dialog->reject();
    }

    QString folder_;
    QTimer timer_;
    int ticks_ = 0;
    bool sawDialog_ = false;
};

TEST(QtDialogs, FileDialogsOpenNoFileOfTheFolderTheyShow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"notes", "plan.vsd"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    }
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

}  // namespace velmora
