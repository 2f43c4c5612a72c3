// velmora-search: the window's search run without a window. Glue only:
// arguments to options, options to a path source, a format and an output,
// and the run between them.
#include "cli/nativepath.h"
#include "cli/options.h"
#include "cli/optiontable.h"
#include "cli/outputfile.h"
#include "cli/pathsource.h"
#include "cli/searchrun.h"
#include "cli/terminaltext.h"
#include "cli/textsink.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace velmora::cli;

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int)
{
    interrupted.store(true);
}

void catchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

void writeAll(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
}

void complain(const QString &message)
{
    std::fflush(stdout);
    writeAll(stderr, "velmora-search: " + message.toUtf8() + '\n');
}

// For the progress line only: how many drawings the run will read,
// counted on a thread of its own by a second walk over the same paths. Only
// what can be read twice without taking anything from the run is counted
// ahead: the paths of the command line and a list in a regular file. A list
// coming through a pipe, a FIFO or a terminal has one reader, the run; its
// drawings are counted as the run reaches them.
class DrawingCount {
public:
    explicit DrawingCount(const Options &options) : options_(options)
    {
        if (canReadTwice(options_.filesFrom))
            thread_ = std::thread([this] { count(); });
    }
    ~DrawingCount()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    // The total, or nothing while it is not known.
    std::optional<std::size_t> total() const
    {
        if (!counted_.load())
            return std::nullopt;
        return total_.load();
    }

private:
    static bool canReadTwice(const QString &list)
    {
        if (list.isEmpty())
            return true;
        struct stat info {};
        return list != u"-" && ::stat(nativePath(list).constData(), &info) == 0 && S_ISREG(info.st_mode);
    }

    void count()
    {
        std::FILE *list = nullptr;
        if (!options_.filesFrom.isEmpty() && !(list = std::fopen(nativePath(options_.filesFrom).constData(), "rb")))
            return;
        PathSource source(options_, list, &stop_);
        SourceItem item;
        while (!stop_.load() && !interrupted.load() && source.next(item))
            total_.fetch_add(1);
        if (list)
            std::fclose(list);
        counted_.store(!stop_.load());
    }

    Options options_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> counted_{false};
    std::atomic<std::size_t> total_{0};
    std::thread thread_;
};

// Rows to standard output or to the -o file; messages and the progress line
// to stderr. The progress line shows only while stderr is a terminal, at
// most ten times a second, and is wiped before any message.
class ConsoleOutput : public RunOutput {
public:
    ConsoleOutput(OutputFile *file, const Options &options) : file_(file)
    {
        if (::isatty(STDERR_FILENO) == 1)
            count_.emplace(options);
        started_.start();
    }

    ~ConsoleOutput() override { wipeProgress(); }

    bool writeRows(const QByteArray &bytes) override
    {
        if (file_) {
            if (file_->write(bytes))
                return true;
            failure_ = file_->error();
            return false;
        }
        // Written at once, so rows and messages keep their order when both
        // streams go to the same place.
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size())
            && std::fflush(stdout) == 0)
            return true;
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }

    void onError(const QString &path, const QString &message) override
    {
        wipeProgress();
        std::fflush(stdout);
        writeAll(stderr, (quotePath(path) + QStringLiteral(": ") + message).toUtf8() + '\n');
        std::fflush(stderr);
    }

    void onProgress(std::size_t done, std::size_t found, bool allFound, const QString &current) override
    {
        if (!count_)
            return;
        if (!current.isEmpty())
            current_ = current;
        if (shown_.isValid() && shown_.elapsed() < 100)
            return;
        shown_.start();
        const double seconds = std::max(0.001, started_.elapsed() / 1000.0);
        std::optional<std::size_t> total = count_->total();
        if (allFound)
            total = found;
        QString line = QStringLiteral("%1/%2 drawings, %3/s  ")
                           .arg(done)
                           .arg(total ? QString::number(*total) : QStringLiteral("?"))
                           .arg(double(done) / seconds, 0, 'f', 1);
        line += escapeControls(escapeBytes(current_));
        winsize size {};
        const int width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 10 ? size.ws_col : 80;
        if (line.size() >= width)
            line = line.left(width - 4) + QStringLiteral("...");
        writeAll(stderr, "\r\033[K" + line.toUtf8());
        std::fflush(stderr);
        lineShown_ = true;
    }

    const QString &failure() const { return failure_; }

private:
    void wipeProgress()
    {
        if (!lineShown_)
            return;
        writeAll(stderr, "\r\033[K");
        std::fflush(stderr);
        lineShown_ = false;
    }

    OutputFile *file_;
    std::optional<DrawingCount> count_;
    bool lineShown_ = false;
    QString current_;
    QString failure_;
    QElapsedTimer started_;
    QElapsedTimer shown_;
};

}  // namespace

int main(int argc, char **argv)
{
#ifdef __GLIBC__
    // A fixed threshold for handing large blocks (inflated parts of big
    // drawings) straight back to the system. Left to itself, glibc raises
    // it after each such block and keeps the next ones in its heaps, whose
    // peak then creeps up over tens of thousands of drawings.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << decodeNativePath(QByteArray(argv[i]));

    // Until the arguments are read (a --sets-file may come slowly through a
    // pipe) an interrupt ends the program at once: nothing is set up yet.
    const ParsedArguments parsed = parseArguments(arguments);
    switch (parsed.action) {
    case ParsedArguments::Action::Help:
        writeAll(stdout, helpText().toUtf8());
        return 0;
    case ParsedArguments::Action::Version:
        writeAll(stdout, versionText().toUtf8());
        return 0;
    case ParsedArguments::Action::PrintCompletion:
        writeAll(stdout, completionScript(parsed.shell).toUtf8());
        return 0;
    case ParsedArguments::Action::UsageError:
        writeAll(stderr, ("velmora-search: " + escapeControls(parsed.error) + "\nTry 'velmora-search --help'.\n").toUtf8());
        return 2;
    case ParsedArguments::Action::Run:
        break;
    }
    const Options &options = parsed.options;
    // From here on, so an interrupt never ends the program halfway through
    // the -o file's set-up; the run looks at the flag.
    catchInterrupts();

    std::FILE *list = nullptr;
    if (options.filesFrom == u"-") {
        list = stdin;
    } else if (!options.filesFrom.isEmpty()) {
        // Opening a FIFO waits for its writer; an interrupt ends that wait.
        list = std::fopen(nativePath(options.filesFrom).constData(), "rb");
        if (!list && errno == EINTR && interrupted.load()) {
            complain(QStringLiteral("interrupted"));
            return 130;
        }
        struct stat info {};
        if (!list || (::fstat(::fileno(list), &info) == 0 && S_ISDIR(info.st_mode))) {
            complain(quotePath(options.filesFrom) + QStringLiteral(": the list cannot be read (")
                     + (list ? QStringLiteral("it is a folder") : QString::fromLocal8Bit(std::strerror(errno)))
                     + QStringLiteral(")"));
            return 2;
        }
    }

    std::optional<OutputFile> file;
    if (!options.outputFile.isEmpty()) {
        file.emplace();
        if (!file->open(options.outputFile)) {
            complain(quotePath(options.outputFile) + QStringLiteral(": cannot write the output: ") + file->error());
            return 2;
        }
    }
    // Text from drawings is shown escaped on a terminal, written as it is
    // anywhere else.
    const bool toTerminal = ::isatty(file ? file->descriptor() : STDOUT_FILENO) == 1;

    PathSource source(options, list, &interrupted);
    const std::unique_ptr<RowFormat> format = makeFormat(options, toTerminal);
    RunSummary summary;
    {
        ConsoleOutput output(file ? &*file : nullptr, options);
        summary = runSearch(options, source, *format, output, interrupted);
        if (summary.writeFailed)
            complain((file ? quotePath(options.outputFile) : QStringLiteral("standard output"))
                     + QStringLiteral(": cannot write the output: ") + output.failure());
    }
    if (list && list != stdin)
        std::fclose(list);
    if (file) {
        if (summary.writeFailed || summary.interrupted) {
            file->discard();
        } else if (!file->commit()) {
            complain(quotePath(options.outputFile) + QStringLiteral(": cannot write the output: ") + file->error());
            return 2;
        }
    }
    if (summary.interrupted)
        complain(QStringLiteral("interrupted"));
    return summary.exitCode();
}
