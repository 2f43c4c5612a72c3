// What exit status 0 promises a script: every drawing searched and every row
// in the output. velmora-search as a process at the edges where that breaks:
// a full file system under -o, special files as -o, a path list through a
// pipe while stderr is a terminal, drawings whose rows would not fit in
// memory, lists that never end a line, terminals and control characters,
// blank search texts.
#include "drawing_writer.h"
#include "filetree.h"
#include "fault_mount.h"
#include "gtest_qt.h"
#include "runsearch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace velmora::cli {
namespace {

using testing::DrawingSpec;
using testing::PageSpec;
using testing::ShapeSpec;

DrawingSpec drawingWith(const QString &pageName, const std::vector<ShapeSpec> &shapes)
{
    DrawingSpec spec;
    PageSpec page;
    page.name = pageName;
    page.shapes = shapes;
    spec.pages = {page};
    return spec;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The program started with chosen descriptors: stdout into a pipe the test
// reads, stderr on a pseudo-terminal (or a pipe), and optionally stdout on
// the terminal too and a list on descriptor 3.
class Spawned {
public:
    struct Setup {
        QStringList arguments;
        QString workDir;
        bool stdoutOnTerminal = false;
        int listFd = -1;  // becomes descriptor 3 of the program
    };

    explicit Spawned(const Setup &setup)
    {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            return;
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
        winsize size{};
        size.ws_col = 120;
        size.ws_row = 40;
        ::ioctl(slave_, TIOCSWINSZ, &size);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, setup.stdoutOnTerminal ? slave_ : out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, slave_, 2);
        if (setup.listFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, setup.listFd, 3);
        const QByteArray dir = QFile::encodeName(setup.workDir);
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
        QList<QByteArray> args{QByteArray(VELMORA_SEARCH_EXE)};
        for (const QString &argument : setup.arguments)
            args << argument.toUtf8();
        std::vector<char *> argv;
        for (QByteArray &argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const bool started = ::posix_spawn(&pid_, VELMORA_SEARCH_EXE, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(slave_);
        slave_ = -1;
        out_ = out[0];
        if (!started)
            pid_ = -1;
    }

    ~Spawned()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {master_, slave_, out_}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool started() const { return pid_ > 0; }

    // Reads both outputs until the program ends; its exit status, -1 when a
    // signal ended it or it did not end within a minute.
    int finish()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool outOpen = true;
        bool terminalOpen = true;
        while ((outOpen || terminalOpen) && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {master_, POLLIN, 0}};
            ::poll(fds, 2, 100);
            outOpen = outOpen && drain(out_, stdout_);
            terminalOpen = terminalOpen && drain(master_, terminal_);
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const QByteArray &out() const { return stdout_; }
    const QByteArray &terminal() const { return terminal_; }

private:
    // false once the descriptor has nothing more to give.
    static bool drain(int fd, QByteArray &into)
    {
        pollfd one{fd, POLLIN, 0};
        while (::poll(&one, 1, 0) > 0) {
            char buffer[65536];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return false;  // the end, or EIO once a terminal's last holder closed it
            into.append(buffer, got);
        }
        return true;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int out_ = -1;
    QByteArray stdout_;
    QByteArray terminal_;
};

class CliPromises : public CliFolder {
protected:
    QString drawing(const QString &name, const QString &text)
    {
        return write(name, testing::writeVsdx(drawingWith(QStringLiteral("P"), {ShapeSpec::withText(text)})));
    }
};

// -o on a file system that fills up: nothing but the old file is left, and
// the message gives the system's reason.
TEST_F(CliPromises, FullFileSystemLeavesTheOldOutputFileAsItWas)
{
    testing::TmpfsMount disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    drawing(QStringLiteral("a.vsdx"), QStringLiteral("hit"));
    // A small output and one of a few hundred kilobytes.
    QStringList many;
    for (int i = 0; i < 4000; ++i)
        many << QStringLiteral("hit");
    write(QStringLiteral("big.vsdx"), testing::writeVsdx(drawingWith(QStringLiteral("P"), {ShapeSpec::withText(many.join(u' '))})));
    const QByteArray old = "old results\r\n";
    const QString out = disk.filePath(QStringLiteral("out.txt"));
    for (const QString &drawingName : {QStringLiteral("a.vsdx"), QStringLiteral("big.vsdx")}) {
        SCOPED_TRACE(drawingName.toStdString());
        testing::writeBytes(out, old);
        disk.fill(QStringLiteral("filler"));
        const Outcome outcome = run({QStringLiteral("-o"), out, QStringLiteral("-t"), QStringLiteral("hit"), drawingName});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.err, "velmora-search: " + out.toUtf8() + ": cannot write the output: No space left on device\n");
        EXPECT_EQ(readFile(out), old);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("filler"), QStringLiteral("out.txt")}));
        QFile::remove(disk.filePath(QStringLiteral("filler")));
    }
    // With room again the same run replaces it.
    const Outcome fine = run({QStringLiteral("-o"), out, QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("a.vsdx")});
    EXPECT_EQ(fine.exitCode, 0) << fine.err.toStdString();
    EXPECT_EQ(readFile(out), "File\tPage\tText\t\r\na.vsdx\tP\thit\t\r\n");
}

// A file that is there keeps what makes it that file: its permission bits,
// a link stays a link, a device or FIFO is written into and never replaced.
TEST_F(CliPromises, OutputFileKeepsItsKindModeAndLinks)
{
    drawing(QStringLiteral("a.vsdx"), QStringLiteral("hit"));
    const QByteArray rows = "File\tPage\tText\t\r\na.vsdx\tP\thit\t\r\n";
    const QStringList search{QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("a.vsdx")};

    write(QStringLiteral("kept.txt"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("kept.txt"))).constData(), 0640), 0);
    EXPECT_EQ(run(QStringList{QStringLiteral("-o"), QStringLiteral("kept.txt")} + search).exitCode, 0);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("kept.txt"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(path(QStringLiteral("kept.txt"))), rows);

    // A link: the file it leads to gets the rows.
    write(QStringLiteral("target.txt"), "old");
    ASSERT_TRUE(QFile::link(QStringLiteral("target.txt"), path(QStringLiteral("link.txt"))));
    EXPECT_EQ(run(QStringList{QStringLiteral("-o"), QStringLiteral("link.txt")} + search).exitCode, 0);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link.txt"))).isSymLink());
    EXPECT_EQ(readFile(path(QStringLiteral("target.txt"))), rows);

    // A FIFO: a reader on the other end gets the rows as a redirection would
    // give them. The reader is open before the run, so the run's open does
    // not wait, and the rows stay in the FIFO until read here.
    const QByteArray fifo = QFile::encodeName(path(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(run(QStringList{QStringLiteral("-o"), QStringLiteral("fifo")} + search).exitCode, 0);
    QByteArray fromFifo;
    char buffer[4096];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        fromFifo.append(buffer, got);
    ::close(reader);
    EXPECT_EQ(fromFifo, rows);
    ASSERT_EQ(::stat(fifo.constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A device node (a null device of our own; root only).
    const QByteArray device = QFile::encodeName(path(QStringLiteral("null")));
    if (::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        EXPECT_EQ(run(QStringList{QStringLiteral("-o"), QStringLiteral("null")} + search).exitCode, 0);
        ASSERT_EQ(::stat(device.constData(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced by a regular file";
    }
    EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral(".velmora*")}, QDir::Files | QDir::Hidden), QStringList());
}

// With stderr on a terminal the progress line is drawn; it must never read
// a list that only the run may read.
TEST_F(CliPromises, ProgressLineLeavesAPipedListToTheRun)
{
    drawing(QStringLiteral("a.vsdx"), QStringLiteral("hit"));
    int list[2];
    ASSERT_EQ(::pipe2(list, O_CLOEXEC), 0);
    Spawned program({{QStringLiteral("--files-from"), QStringLiteral("/dev/fd/3"), QStringLiteral("-t"),
                      QStringLiteral("hit")},
                     dir_.path(), false, list[0]});
    ::close(list[0]);
    ASSERT_TRUE(program.started());
    constexpr int kPaths = 200;
    std::thread feeder([&] {
        for (int i = 0; i < kPaths; ++i) {
            (void)!::write(list[1], "a.vsdx\n", 7);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ::close(list[1]);
    });
    const int status = program.finish();
    feeder.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(program.out().count("a.vsdx\tP\thit"), kPaths);
    EXPECT_TRUE(program.terminal().contains(" drawings, ")) << "the progress line was drawn";
}

// Control characters a drawing holds reach a terminal escaped; a pipe gets
// the bytes of the results text layout as they are. A path with a line
// break stays on one message line.
TEST_F(CliPromises, ControlCharactersCannotDriveTheTerminal)
{
    write(QStringLiteral("esc.vsdx"),
          testing::writeVsdx(drawingWith(QStringLiteral("P"), {ShapeSpec::withTextXml(
                                                                   QStringLiteral("hit&#27;]0;x&#7;"))})));
    const QStringList search{QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("esc.vsdx")};

    const Outcome piped = run(search);
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_EQ(piped.out, "File\tPage\tText\t\r\nesc.vsdx\tP\thit\x1b]0;x\a\t\r\n");

    Spawned onTerminal({search, dir_.path(), true});
    ASSERT_TRUE(onTerminal.started());
    EXPECT_EQ(onTerminal.finish(), 0);
    // The progress line's own "erase line" is the only escape sequence.
    const QByteArray shown = QByteArray(onTerminal.terminal()).replace("\x1b[K", "");
    EXPECT_FALSE(shown.contains('\x1b')) << shown.toStdString();
    EXPECT_TRUE(shown.contains("esc.vsdx\tP\thit\\033]0;x\\007\t")) << shown.toStdString();

    const Outcome missing = run({QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("new\nline\x1b.vsdx")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "'new'$'\\012''line'$'\\033''.vsdx': the file does not exist\n");
    // a mark that would show the name's end reversed
    const Outcome reversed = run({QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("xcod\u202e.vsdx")});
    EXPECT_EQ(reversed.err, "'xcod'$'\\342\\200\\256''.vsdx': the file does not exist\n");
    // a character beyond U+FFFF, whose second half (U+DCD0) is no byte: plain
    const Outcome drawn = run({QStringLiteral("-t"), QStringLiteral("hit"), QString::fromUtf8("plan 📐.vsdx")});
    EXPECT_EQ(drawn.err, "plan \xf0\x9f\x93\x90.vsdx: the file does not exist\n");
}

// A search text is blank only when it is spaces; a line break or a TAB is
// searched like any other character.
TEST_F(CliPromises, OnlySpacesAreBlank)
{
    write(QStringLiteral("two.vsdx"), testing::writeVsdx(drawingWith(
                                          QStringLiteral("P"), {ShapeSpec::withText(QStringLiteral("one\ntwo\tend"))})));
    const struct {
        const char *text;
        const char *row;
    } searched[] = {{"\n", "two.vsdx\tP\tone\ntwo\tend\t\r\n"}, {"\t", "two.vsdx\tP\tone\ntwo\tend\t\r\n"}};
    for (const auto &test : searched) {
        const Outcome outcome = run({QStringLiteral("-t"), QString::fromLatin1(test.text), QStringLiteral("two.vsdx")});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.out.endsWith(test.row)) << outcome.out.toStdString();
    }
    for (const QString &blank : {QString(), QStringLiteral(" "), QStringLiteral("    ")}) {
        const Outcome outcome = run({QStringLiteral("-t"), blank, QStringLiteral("two.vsdx")});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.err.contains("blank")) << outcome.err.toStdString();
    }
}

// A search-set list that never ends a line is refused once a line passes
// the cap; one still coming through a FIFO ends with an interrupt.
TEST_F(CliPromises, SetsFileWithoutLineEndsEndsTheRun)
{
    drawing(QStringLiteral("a.vsdx"), QStringLiteral("hit"));
    const Outcome zero = run({QStringLiteral("--sets-file"), QStringLiteral("/dev/zero"), QStringLiteral("a.vsdx")});
    EXPECT_EQ(zero.exitCode, 2);
    EXPECT_TRUE(zero.err.startsWith("velmora-search: /dev/zero: A line of the list is longer than")) << zero.err.toStdString();
    EXPECT_EQ(zero.err.count('\n'), 2);  // the message and the hint

    const QByteArray fifo = QFile::encodeName(path(QStringLiteral("sets")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int writer = ::open(fifo.constData(), O_RDWR);  // keeps it open without a reader
    ASSERT_GE(writer, 0);
    (void)!::write(writer, "hit", 3);
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(QStringLiteral(VELMORA_SEARCH_EXE), {QStringLiteral("--sets-file"), QStringLiteral("sets"),
                                                       QStringLiteral("a.vsdx")});
    ASSERT_TRUE(process.waitForStarted());
    QThread::msleep(300);
    ::kill(pid_t(process.processId()), SIGINT);
    EXPECT_TRUE(process.waitForFinished(10000)) << "the interrupt did not end the run";
    EXPECT_TRUE(process.exitStatus() == QProcess::CrashExit || process.exitCode() == 130);
    ::close(writer);
}

// AddressSanitizer keeps freed memory in quarantine and pads every block, so
// resident sizes say nothing under it (gcc and clang tell it differently).
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZER
#endif
#endif

// The largest resident size any child of this test process reached, in KB.
long childrenPeakKilobytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

// Drawings whose rows run to gigabytes: a 4 MB page name hit hundreds of
// times, and a text of millions of "e". The rows stream out as they are
// found, the same bytes with one thread or two, and memory stays flat.
TEST_F(CliPromises, RowsOfAnySizeAndNumberStreamInBoundedMemory)
{
    const QString longName(4 * 1024 * 1024, u'N');
    std::vector<ShapeSpec> hits(300, ShapeSpec::withText(QStringLiteral("hit")));
    write(QStringLiteral("name.vsdx"), testing::writeVsdx(drawingWith(longName, hits)));
    write(QStringLiteral("many.vsdx"),
          testing::writeVsdx(drawingWith(QStringLiteral("P"), {ShapeSpec::withText(QString(3'000'000, u'e'))})));

    // The bytes the long page name gives, made here.
    QCryptographicHash expected(QCryptographicHash::Md5);
    expected.addData("File\tPage\tText\t\r\n");
    const QByteArray row = "name.vsdx\t" + longName.toLatin1() + "\thit\t\r\n";
    for (std::size_t i = 0; i < hits.size(); ++i)
        expected.addData(row);

    const auto digestOf = [&](const QStringList &arguments) {
        QProcess shell;
        shell.setWorkingDirectory(dir_.path());
        QString command = QStringLiteral("'%1'").arg(QStringLiteral(VELMORA_SEARCH_EXE));
        for (const QString &argument : arguments)
            command += QStringLiteral(" '%1'").arg(argument);
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                             QStringLiteral("set -o pipefail; %1 | md5sum").arg(command)});
        EXPECT_TRUE(shell.waitForFinished(240000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
        return shell.readAllStandardOutput().left(32);
    };
    for (const char *jobs : {"-j1", "-j2"}) {
        SCOPED_TRACE(jobs);
        EXPECT_EQ(digestOf({QString::fromLatin1(jobs), QStringLiteral("-t"), QStringLiteral("hit"),
                            QStringLiteral("name.vsdx")}),
                  expected.result().toHex());
    }
    const QStringList both{QStringLiteral("-s"), QStringLiteral("e"), QStringLiteral("-s"), QStringLiteral("hit"),
                           QStringLiteral("many.vsdx"), QStringLiteral("name.vsdx")};
    EXPECT_EQ(digestOf(QStringList{QStringLiteral("-j2")} + both), digestOf(QStringList{QStringLiteral("-j1")} + both));
#if !defined(VELMORA_ADDRESS_SANITIZER)
    // Over a gigabyte of rows went through; far less was ever resident.
    EXPECT_LT(childrenPeakKilobytes(), 400 * 1024);
#endif
}

}  // namespace
}  // namespace velmora::cli
