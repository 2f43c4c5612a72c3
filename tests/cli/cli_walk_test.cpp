// velmora-search's walk of a folder tree, as a process: folders of any name
// and depth, names that are no valid UTF-8, folders that cannot be read,
// the kernel's pseudo file systems, and lists of paths that never end.
#include "drawing_writer.h"
#include "gtest_qt.h"
#include "runsearch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cli {
namespace {

using testing::DrawingSpec;
using testing::PageSpec;
using testing::ShapeSpec;

QByteArray drawingBytes(const QString &text)
{
    DrawingSpec spec;
    PageSpec page;
    page.name = QStringLiteral("P");
    page.shapes.push_back(ShapeSpec::withText(text));
    spec.pages = {page};
    return testing::writeVsdx(spec);
}

class CliWalk : public CliFolder {
protected:
    // Qt cannot name files whose names are no valid UTF-8, so it cannot
    // remove them with the folder; rm works on bytes.
    ~CliWalk() override { QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir_.path()}); }

    QString drawing(const QString &name, const QString &text) { return write(name, drawingBytes(text)); }

    // Writes bytes under a name given as raw bytes, relative to the test's
    // folder (its folders made as needed, also by their raw bytes).
    void writeRaw(const QByteArray &name, const QByteArray &bytes)
    {
        const QByteArray full = QFile::encodeName(dir_.path()) + '/' + name;
        for (qsizetype slash = full.indexOf('/', 1); slash >= 0; slash = full.indexOf('/', slash + 1))
            ::mkdir(full.left(slash).constData(), 0755);
        const int fd = ::open(full.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << full.toStdString();
        EXPECT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
    }

    // Runs with the arguments given as raw bytes, through the shell.
    Outcome runRaw(const QByteArray &arguments)
    {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        const QString script = QStringLiteral("exec \"$0\" ") + QString::fromLatin1(arguments);
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, QStringLiteral(VELMORA_SEARCH_EXE)});
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }
};

TEST_F(CliWalk, FoldersOfAnyNameAndDepthAreWalked)
{
    // Names outside Windows-1252 and a path past 260 characters, each with
    // a drawing below it.
    const QString deep = QStringLiteral("%1/%1/%1/%1/%1").arg(QString(60, u'd'));
    const QString folders[] = {QStringLiteral("Проект"), QStringLiteral("图纸"), QStringLiteral("😀 plans"),
                               QStringLiteral("€uro"), QStringLiteral("tab\there"), deep};
    for (const QString &folder : folders)
        drawing(QStringLiteral("top/") + folder + QStringLiteral("/inner/d.vsdx"), QStringLiteral("hit"));
    ASSERT_GE(path(QStringLiteral("top/") + deep + QStringLiteral("/inner/d.vsdx")).size(), 260);

    const Outcome outcome = run({QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("-t"),
                                 QStringLiteral("hit"), QStringLiteral("top")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
    for (const QString &folder : folders) {
        const QByteArray file = (QStringLiteral("top/") + folder + QStringLiteral("/inner/d.vsdx")).toUtf8();
        const QByteArray row = "{\"file\":\"" + QByteArray(file).replace('\t', "\\t") + "\",\"page\":\"P\",\"text\":\"hit\"}\n";
        EXPECT_TRUE(outcome.out.contains(row)) << row.toStdString() << outcome.out.toStdString();
    }
    EXPECT_EQ(outcome.out.count('\n'), qsizetype(std::size(folders)));
}

// What the help promises a walk takes: hidden files and folders, links to
// files and folders; and what it leaves out without a word: names starting
// with "~", links that lead nowhere, pipes.
TEST_F(CliWalk, HiddenFilesAndLinksAreTakenLockFilesAndPipesLeftOut)
{
    drawing(QStringLiteral("top/.hidden.vsdx"), QStringLiteral("hit hidden"));
    drawing(QStringLiteral("top/.config/inner.vsdx"), QStringLiteral("hit inner"));
    drawing(QStringLiteral("top/~$lock.vsdx"), QStringLiteral("hit lock"));
    drawing(QStringLiteral("elsewhere/target.vsdx"), QStringLiteral("hit target"));
    const auto link = [this](const char *target, const QString &name) {
        return ::symlink(target, QFile::encodeName(path(name)).constData());
    };
    ASSERT_EQ(link("../elsewhere/target.vsdx", QStringLiteral("top/link.vsdx")), 0);
    ASSERT_EQ(link("../elsewhere", QStringLiteral("top/linked")), 0);
    ASSERT_EQ(link("nowhere.vsdx", QStringLiteral("top/dangling.vsdx")), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("top/pipe.vsdx"))).constData(), 0600), 0);

    const Outcome outcome = run({QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("top")});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, "File\tPage\tText\t\r\n"
                           "top/.hidden.vsdx\tP\thit hidden\t\r\n"
                           "top/link.vsdx\tP\thit target\t\r\n"
                           "top/.config/inner.vsdx\tP\thit inner\t\r\n"
                           "top/linked/target.vsdx\tP\thit target\t\r\n");
}

// Names that are no valid UTF-8 are opened through their bytes: walked,
// given on the command line or in a list, and shown escaped.
TEST_F(CliWalk, NamesThatAreNoUtf8AreOpenedAndShownEscaped)
{
    writeRaw("raw/bad\xff.vsdx", drawingBytes(QStringLiteral("hit one")));
    writeRaw("raw/sub\xfe/two.vsdx", drawingBytes(QStringLiteral("hit two")));
    writeRaw("raw/broken\xe9.vsdx", "not a drawing");
    const QByteArray walkedRows = "File\tPage\tText\t\r\n"
                                  "raw/bad\\377.vsdx\tP\thit one\t\r\n"
                                  "raw/sub\\376/two.vsdx\tP\thit two\t\r\n";
    const QByteArray brokenMessage = "'raw/broken'$'\\351''.vsdx': the file is not a drawing\n";

    const Outcome walked = run({QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("raw")});
    EXPECT_EQ(walked.exitCode, 2);
    EXPECT_EQ(walked.out, walkedRows);
    EXPECT_EQ(walked.err, brokenMessage);

    const Outcome json = run({QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("-t"),
                              QStringLiteral("hit one"), QStringLiteral("raw")});
    EXPECT_EQ(json.out, "{\"file\":\"raw/bad\\udcff.vsdx\",\"page\":\"P\",\"text\":\"hit one\"}\n");

    // The same files named on the command line, and a missing one.
    const Outcome named = runRaw("-t hit \"$(printf 'raw/bad\\377.vsdx')\" \"$(printf 'raw/gone\\376.vsdx')\"");
    EXPECT_EQ(named.exitCode, 2);
    EXPECT_EQ(named.out, "File\tPage\tText\t\r\nraw/bad\\377.vsdx\tP\thit one\t\r\n");
    EXPECT_EQ(named.err, "'raw/gone'$'\\376''.vsdx': the file does not exist\n");

    // And in a list of paths, in a list whose own name is no UTF-8 either.
    writeRaw("list\xfd.txt", "raw/sub\xfe/two.vsdx\nraw/broken\xe9.vsdx\n");
    const Outcome listed = runRaw("-t hit --files-from \"$(printf 'list\\375.txt')\"");
    EXPECT_EQ(listed.exitCode, 2);
    EXPECT_EQ(listed.out, "File\tPage\tText\t\r\nraw/sub\\376/two.vsdx\tP\thit two\t\r\n");
    EXPECT_EQ(listed.err, brokenMessage);

    // A sets file whose name is no UTF-8.
    writeRaw("sets\xfc.txt", "hit two\n");
    const Outcome sets = runRaw("--sets-file \"$(printf 'sets\\374.txt')\" raw/sub*");
    EXPECT_EQ(sets.exitCode, 0) << sets.err.constData();
    EXPECT_EQ(sets.out, "File\tPage\tText\t\r\nraw/sub\\376/two.vsdx\tP\thit two\t\r\n");
}

// A folder that cannot be read is reported in its place among the rows and
// the walk goes on.
TEST_F(CliWalk, FolderThatCannotBeReadIsReportedInItsPlace)
{
    drawing(QStringLiteral("top/a.vsdx"), QStringLiteral("hit a"));
    drawing(QStringLiteral("top/closed/b.vsdx"), QStringLiteral("hit b"));
    drawing(QStringLiteral("top/open/c.vsdx"), QStringLiteral("hit c"));
    drawing(QStringLiteral("top/open/deeper/d.vsdx"), QStringLiteral("hit d"));
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("top/closed")), QFileDevice::Permissions()));
    std::optional<QStringList> command = boundByPermissions(dir_.path());
    if (!command)
        GTEST_SKIP() << "running as root, and no other user to run as";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(dir_.path());
    process.start(command->takeFirst(), *command + QStringList{QStringLiteral("-j"), QStringLiteral("2"),
                                                               QStringLiteral("-t"), QStringLiteral("hit"),
                                                               QStringLiteral("top")});
    ASSERT_TRUE(process.waitForFinished(60000));
    QFile::setPermissions(path(QStringLiteral("top/closed")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAllStandardOutput(), "File\tPage\tText\t\r\n"
                                               "top/a.vsdx\tP\thit a\t\r\n"
                                               "top/closed: the folder cannot be read (permission denied)\n"
                                               "top/open/c.vsdx\tP\thit c\t\r\n"
                                               "top/open/deeper/d.vsdx\tP\thit d\t\r\n");
}

// The kernel's pseudo file systems are told by their type and not entered:
// one named is reported, one reached through a link is passed over.
TEST_F(CliWalk, KernelFileSystemsAreNotEntered)
{
    QElapsedTimer timer;
    timer.start();
    const Outcome proc = run({QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("/proc")});
    EXPECT_EQ(proc.exitCode, 2);
    EXPECT_EQ(proc.err, "/proc: the folder is on the kernel's proc file system, which is not walked\n");
    EXPECT_TRUE(proc.out.isEmpty());

    drawing(QStringLiteral("top/a.vsdx"), QStringLiteral("hit"));
    ASSERT_EQ(::symlink("/proc", QFile::encodeName(path(QStringLiteral("top/processes"))).constData()), 0);
    if (QFileInfo(QStringLiteral("/sys/kernel")).isDir()) {
        ASSERT_EQ(::symlink("/sys", QFile::encodeName(path(QStringLiteral("top/system"))).constData()), 0);
    }
    const Outcome linked = run({QStringLiteral("--ext"), QStringLiteral("*"), QStringLiteral("-t"),
                                QStringLiteral("hit"), QStringLiteral("top")});
    EXPECT_EQ(linked.exitCode, 0) << linked.err.left(2000).toStdString();
    EXPECT_TRUE(linked.err.isEmpty()) << linked.err.left(2000).toStdString();
    EXPECT_EQ(linked.out, "File\tPage\tText\t\r\ntop/a.vsdx\tP\thit\t\r\n");
}

// A list that never ends an entry, or never holds a path, is reported once
// past the cap and read no further; what came before it is searched.
TEST_F(CliWalk, ListsThatNeverEndAnEntryEndWithAnError)
{
    drawing(QStringLiteral("a.vsdx"), QStringLiteral("hit"));
    write(QStringLiteral("long.txt"), "a.vsdx\n" + QByteArray(5000, 'x') + "\na.vsdx\n");
    write(QStringLiteral("blank.txt"), "a.vsdx\n" + QByteArray(5000, '\n') + "a.vsdx\n");
    // The longest path the system takes: 4095 bytes.
    const QByteArray longest = "./" + QByteArray(4087, '/') + "a.vsdx";
    write(QStringLiteral("longest.txt"), "a.vsdx\n" + longest + "\r\n");
    const struct {
        QStringList arguments;
        QByteArray rows;
        QByteArray error;
    } cases[] = {
        {{QStringLiteral("--files-from"), QStringLiteral("/dev/zero"), QStringLiteral("a.vsdx")},
         "a.vsdx\tP\thit\t\r\n", "/dev/zero"},
        {{QStringLiteral("-0"), QStringLiteral("--files-from"), QStringLiteral("/dev/zero"), QStringLiteral("a.vsdx")},
         "a.vsdx\tP\thit\t\r\n", "/dev/zero"},
        {{QStringLiteral("--files-from"), QStringLiteral("long.txt")}, "a.vsdx\tP\thit\t\r\n", "long.txt"},
        {{QStringLiteral("--files-from"), QStringLiteral("blank.txt")}, "a.vsdx\tP\thit\t\r\n", "blank.txt"},
        {{QStringLiteral("--files-from"), QStringLiteral("longest.txt")},
         "a.vsdx\tP\thit\t\r\n" + longest + "\tP\thit\t\r\n", QByteArray()},
    };
    for (const auto &c : cases) {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        process.start(QStringLiteral(VELMORA_SEARCH_EXE), QStringList{QStringLiteral("-j"), QStringLiteral("1"),
                                                                       QStringLiteral("-t"), QStringLiteral("hit")}
                                                              + c.arguments);
        const bool ended = process.waitForFinished(20000);
        EXPECT_TRUE(ended) << c.arguments.join(u' ').toStdString();
        if (!ended) {
            process.kill();
            process.waitForFinished();
            continue;
        }
        const QByteArray err = process.readAllStandardError();
        EXPECT_EQ(process.readAllStandardOutput(), "File\tPage\tText\t\r\n" + c.rows);
        if (c.error.isEmpty()) {
            EXPECT_EQ(process.exitCode(), 0);
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        } else {
            EXPECT_EQ(process.exitCode(), 2);
            EXPECT_EQ(err, c.error + ": the list cannot be read to its end: more than 4096 bytes without a "
                                     "complete path\n");
        }
    }
}

// An interrupt ends the run while it waits for a list through a FIFO:
// before the FIFO has a writer, and while its writer writes nothing.
TEST_F(CliWalk, InterruptEndsTheWaitForAList)
{
    drawing(QStringLiteral("a.vsdx"), QStringLiteral("hit"));
    const QByteArray fifo = QFile::encodeName(path(QStringLiteral("list")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    for (const bool writerOpen : {false, true}) {
        const int writer = writerOpen ? ::open(fifo.constData(), O_RDWR) : -1;  // O_RDWR: needs no reader
        if (writerOpen) {
            ASSERT_GE(writer, 0);
            ASSERT_EQ(::write(writer, "a.vsdx\n", 7), 7);
        }
        for (const int signal : {SIGINT, SIGTERM}) {
            QProcess process;
            process.setWorkingDirectory(dir_.path());
            process.start(QStringLiteral(VELMORA_SEARCH_EXE),
                          {QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("--files-from"),
                           QStringLiteral("list")});
            ASSERT_TRUE(process.waitForStarted());
            QThread::msleep(300);
            ::kill(pid_t(process.processId()), signal);
            const bool ended = process.waitForFinished(10000);
            EXPECT_TRUE(ended) << "writer open: " << writerOpen << ", signal " << signal;
            if (!ended) {
                process.kill();
                process.waitForFinished();
                continue;
            }
            EXPECT_EQ(process.exitCode(), 130) << "writer open: " << writerOpen;
            EXPECT_EQ(process.readAllStandardError(), "velmora-search: interrupted\n") << "writer open: " << writerOpen;
            // Only the first run with a writer takes the path it wrote.
            const QByteArray rows = writerOpen && signal == SIGINT
                                        ? QByteArray("File\tPage\tText\t\r\na.vsdx\tP\thit\t\r\n")
                                        : QByteArray();
            EXPECT_EQ(process.readAllStandardOutput(), rows) << "writer open: " << writerOpen;
        }
        if (writer >= 0)
            ::close(writer);
    }
}

// An interrupt ends the walk of a large tree at once, not after it.
TEST_F(CliWalk, InterruptEndsAWalk)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_SEARCH_EXE), {QStringLiteral("-t"), QStringLiteral("no such text, anywhere"),
                                                       QStringLiteral("/usr")});
    ASSERT_TRUE(process.waitForStarted());
    QThread::msleep(200);
    ::kill(pid_t(process.processId()), SIGINT);
    const bool ended = process.waitForFinished(5000);
    EXPECT_TRUE(ended) << "the walk went on after the interrupt";
    if (!ended) {
        process.kill();
        process.waitForFinished();
        return;
    }
    // 1: the walk was over before the interrupt came.
    EXPECT_TRUE(process.exitCode() == 130 || process.exitCode() == 1) << process.exitCode();
}

}  // namespace
}  // namespace velmora::cli
