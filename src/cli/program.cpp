// Glue only: arguments to options, options to a path source, a format and an
// output, and the run between them.
#include "cli/program.h"

#include "cli/dump.h"
#include "common/nativepath.h"
#include "cli/options.h"
#include "cli/optiontable.h"
#include "cli/outputfile.h"
#include "cli/pathsource.h"
#include "cli/searchrun.h"
#include "cli/terminaltext.h"
#include "cli/textsink.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cli {

std::atomic<bool> interrupted{false};

namespace {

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

// A message of the program's own on its error stream, after every row
// written so far.
void complain(const Streams &streams, const QString &message)
{
    std::fflush(streams.out);
    writeAll(streams.err, "velmora-search: " + message.toUtf8() + '\n');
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
        return list != u"-" && ::stat(common::nativePath(list).constData(), &info) == 0 && S_ISREG(info.st_mode);
    }

    void count()
    {
        std::FILE *list = nullptr;
        if (!options_.filesFrom.isEmpty() && !(list = std::fopen(common::nativePath(options_.filesFrom).constData(), "rb")))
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

// Rows to the output stream or to the -o file; messages and the progress
// line to the error stream. The progress line shows only while that stream
// is a terminal, at most ten times a second, and is wiped before any message.
class ConsoleOutput : public RunOutput {
public:
    ConsoleOutput(OutputFile *file, const Options &options, const Streams &streams)
        : file_(file), streams_(streams), errFd_(::fileno(streams.err))
    {
        if (::isatty(errFd_) == 1)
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
        if (std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), streams_.out) == std::size_t(bytes.size())
            && std::fflush(streams_.out) == 0)
            return true;
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }

    void onError(const QString &path, const QString &message) override
    {
        wipeProgress();
        std::fflush(streams_.out);
        writeAll(streams_.err, (quotePath(path) + QStringLiteral(": ") + message).toUtf8() + '\n');
        std::fflush(streams_.err);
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
        line += escapeControls(common::escapeBytes(current_));
        winsize size {};
        const int width = ::ioctl(errFd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 10 ? size.ws_col : 80;
        if (line.size() >= width)
            line = line.left(width - 4) + QStringLiteral("...");
        writeAll(streams_.err, "\r\033[K" + line.toUtf8());
        std::fflush(streams_.err);
        lineShown_ = true;
    }

    const QString &failure() const { return failure_; }

private:
    void wipeProgress()
    {
        if (!lineShown_)
            return;
        writeAll(streams_.err, "\r\033[K");
        std::fflush(streams_.err);
        lineShown_ = false;
    }

    OutputFile *file_;
    const Streams &streams_;
    int errFd_;
    std::optional<DrawingCount> count_;
    bool lineShown_ = false;
    QString current_;
    QString failure_;
    QElapsedTimer started_;
    QElapsedTimer shown_;
};

// What the arguments ask for when it is not a run: its exit status, once
// printed; nothing for a run.
std::optional<int> answerWithoutRun(const ParsedArguments &parsed, const Streams &streams)
{
    switch (parsed.action) {
    case ParsedArguments::Action::Help:
        writeAll(streams.out, helpText().toUtf8());
        return 0;
    case ParsedArguments::Action::Version:
        writeAll(streams.out, versionText().toUtf8());
        return 0;
    case ParsedArguments::Action::PrintCompletion:
        writeAll(streams.out, completionScript(parsed.shell).toUtf8());
        return 0;
    case ParsedArguments::Action::UsageError:
        writeAll(streams.err,
                 ("velmora-search: " + escapeControls(parsed.error) + "\nTry 'velmora-search --help'.\n").toUtf8());
        return 2;
    case ParsedArguments::Action::Run:
        break;
    }
    return std::nullopt;
}

// The --files-from list, open: the input stream for "-", none without the
// option. On failure the message is out and `failed` holds the exit status.
std::FILE *openList(const Options &options, const Streams &streams, std::optional<int> &failed)
{
    if (options.filesFrom == u"-")
        return streams.in;
    if (options.filesFrom.isEmpty())
        return nullptr;
    // Opening a FIFO waits for its writer; an interrupt ends that wait.
    std::FILE *list = std::fopen(common::nativePath(options.filesFrom).constData(), "rb");
    if (!list && errno == EINTR && interrupted.load()) {
        complain(streams, QStringLiteral("interrupted"));
        failed = 130;
        return nullptr;
    }
    struct stat info {};
    if (!list || (::fstat(::fileno(list), &info) == 0 && S_ISDIR(info.st_mode))) {
        complain(streams, quotePath(options.filesFrom) + QStringLiteral(": the list cannot be read (")
                              + (list ? QStringLiteral("it is a folder") : QString::fromLocal8Bit(std::strerror(errno)))
                              + QStringLiteral(")"));
        if (list)
            std::fclose(list);
        failed = 2;
        return nullptr;
    }
    return list;
}

QString cannotWrite(const QString &where, const QString &why)
{
    return where + QStringLiteral(": cannot write the output: ") + why;
}

// The run itself, a search or a dump, once the list and the -o file are open.
RunSummary search(const Options &options, std::FILE *list, std::optional<OutputFile> &file, const Streams &streams)
{
    // Text from drawings is shown escaped on a terminal, written as it is
    // anywhere else.
    const bool toTerminal = ::isatty(file ? file->descriptor() : ::fileno(streams.out)) == 1;

    PathSource source(options, list, &interrupted);
    ConsoleOutput output(file ? &*file : nullptr, options, streams);
    RunSummary summary;
    if (options.dump) {
        // A list read from standard input leaves no drawing there.
        const DumpWork work(options.format, toTerminal, options.filesFrom == kStandardInput ? nullptr : streams.in,
                            &interrupted);
        summary = runDrawings(options.jobs, source, work, output, interrupted);
    } else {
        const std::unique_ptr<RowFormat> format = makeFormat(options, toTerminal);
        summary = runSearch(options, source, *format, output, interrupted);
    }
    if (summary.writeFailed)
        complain(streams, cannotWrite(file ? quotePath(options.outputFile) : QStringLiteral("standard output"),
                                      output.failure()));
    return summary;
}

// The -o file kept or dropped as the run ended; the exit status.
int finish(const RunSummary &summary, const Options &options, std::optional<OutputFile> &file, const Streams &streams)
{
    if (file) {
        if (summary.writeFailed || summary.interrupted) {
            file->discard();
        } else if (!file->commit()) {
            complain(streams, cannotWrite(quotePath(options.outputFile), file->error()));
            return 2;
        }
    }
    if (summary.interrupted)
        complain(streams, QStringLiteral("interrupted"));
    return summary.exitCode();
}

}  // namespace

int runProgram(const QStringList &arguments, const Streams &streams)
{
    // Until the arguments are read (a --sets-file may come slowly through a
    // pipe) an interrupt ends the program at once: nothing is set up yet.
    const ParsedArguments parsed = parseArguments(arguments);
    if (const std::optional<int> status = answerWithoutRun(parsed, streams))
        return *status;
    const Options &options = parsed.options;
    // From here on, so an interrupt never ends the program halfway through
    // the -o file's set-up; the run looks at the flag.
    catchInterrupts();

    std::optional<int> failed;
    std::FILE *list = openList(options, streams, failed);
    if (failed)
        return *failed;
    const auto closeList = [&] {
        if (list && list != streams.in)
            std::fclose(list);
    };
    std::optional<OutputFile> file;
    if (!options.outputFile.isEmpty()) {
        file.emplace();
        if (!file->open(options.outputFile)) {
            complain(streams, cannotWrite(quotePath(options.outputFile), file->error()));
            closeList();
            return 2;
        }
    }
    const RunSummary summary = search(options, list, file, streams);
    closeList();
    return finish(summary, options, file, streams);
}

int programMain(int argc, char **argv)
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
        arguments << common::decodeNativePath(QByteArray(argv[i]));
    return runProgram(arguments);
}

}  // namespace velmora::cli
