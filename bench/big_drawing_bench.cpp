// Big drawings through the engine, with time and peak memory:
//
//   big_drawing_bench [PAGES] [SHAPES_PER_PAGE]   (default 200 x 500: 100,000 shapes)
//   big_drawing_bench --huge [MEGABYTES]          (default 500)
//
// The first writes one generated drawing as a package (.vsdx) and as an XML
// drawing (.vdx) in UTF-8, UTF-16 and Windows-1252 into /tmp; for each, one
// child process reads it with the engine alone and one runs velmora-search
// over it, each with its time and its own peak resident size.
//
// --huge streams a package of that many megabytes to /tmp (one stored page
// part of repeated shapes; nothing of that size is held in memory) and reads
// it the same two ways, printing the outcome. The files are deleted
// afterwards.
#include "drawing/drawing.h"
#include "drawing_writer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

using namespace velmora;

namespace {

// Runs a program with its output thrown away and its messages passed on;
// its exit status, wall time and peak resident size.
struct ChildRun {
    int exit = -1;
    double seconds = 0;
    long peakMegabytes = 0;
};

ChildRun runChild(const QStringList &arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakMegabytes = usage.ru_maxrss / 1024;
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    return run;
}

// In a child of its own, so its peak is the engine's alone: reads the
// drawing and prints what came of it.
int readAndReport(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const drawing::ReadResult result = drawing::readDrawingFile(path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    long shapes = 0;
    for (const drawing::Page &page : result.drawing.pages)
        shapes += long(page.shapes.size());
    if (result.ok())
        std::fprintf(stderr, "  engine                 %.3f s: %zu pages, %ld top-level shapes\n", seconds,
                     result.drawing.pages.size(), shapes);
    else
        std::fprintf(stderr, "  engine                 %.3f s: refused: %s\n", seconds, qPrintable(result.message));
    return result.ok() ? 0 : 2;
}

void measure(const QString &path, const QString &term)
{
    const ChildRun engine =
        runChild({QCoreApplication::applicationFilePath(), QStringLiteral("--read"), path});
    std::printf("  engine process         exit %d, peak %ld MB\n", engine.exit, engine.peakMegabytes);
    std::fflush(stdout);
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-search");
    if (!QFileInfo::exists(exe)) {
        std::printf("  velmora-search         (not built)\n");
        return;
    }
    const ChildRun command = runChild({exe, QStringLiteral("-t"), term, path});
    std::printf("  velmora-search         %.3f s, exit %d, peak %ld MB\n", command.seconds, command.exit,
                command.peakMegabytes);
    std::fflush(stdout);
}

bool save(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A ZIP archive written straight to a file, entry by entry, all stored; a
// big entry's data comes from a generator in pieces.
class StreamedZip {
public:
    explicit StreamedZip(const QString &path) : file_(path) { ok_ = file_.open(QIODevice::WriteOnly); }

    void add(const QString &name, const QByteArray &data)
    {
        begin(name);
        put(data);
        end();
    }
    void begin(const QString &name)
    {
        entry_ = {name.toUtf8(), quint32(file_.pos()), quint32(crc32(0, nullptr, 0)), 0};
        writeLocalHeader();
    }
    void put(const QByteArray &data)
    {
        entry_.crc = quint32(crc32(entry_.crc, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        entry_.size += quint32(data.size());
        ok_ = ok_ && file_.write(data) == data.size();
    }
    void end()
    {
        const qint64 here = file_.pos();
        file_.seek(entry_.offset);
        writeLocalHeader();  // now with the CRC and sizes
        file_.seek(here);
        entries_.push_back(entry_);
    }
    bool finish()
    {
        const quint32 directory = quint32(file_.pos());
        for (const Entry &e : entries_) {
            QByteArray h;
            u32(h, 0x02014b50); u16(h, 20); u16(h, 20); u16(h, 0); u16(h, 0); u16(h, 0); u16(h, 0);
            u32(h, e.crc); u32(h, e.size); u32(h, e.size); u16(h, quint16(e.name.size())); u16(h, 0); u16(h, 0);
            u16(h, 0); u16(h, 0); u32(h, 0); u32(h, e.offset);
            ok_ = ok_ && file_.write(h + e.name) > 0;
        }
        const quint32 directorySize = quint32(file_.pos()) - directory;
        QByteArray end;
        u32(end, 0x06054b50); u16(end, 0); u16(end, 0); u16(end, quint16(entries_.size()));
        u16(end, quint16(entries_.size())); u32(end, directorySize); u32(end, directory); u16(end, 0);
        ok_ = ok_ && file_.write(end) == end.size();
        file_.close();
        return ok_;
    }

private:
    struct Entry {
        QByteArray name;
        quint32 offset, crc, size;
    };
    static void u16(QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
    static void u32(QByteArray &b, quint32 v) { u16(b, quint16(v & 0xffff)); u16(b, quint16(v >> 16)); }
    void writeLocalHeader()
    {
        QByteArray h;
        u32(h, 0x04034b50); u16(h, 20); u16(h, 0); u16(h, 0); u16(h, 0); u16(h, 0);
        u32(h, entry_.crc); u32(h, entry_.size); u32(h, entry_.size); u16(h, quint16(entry_.name.size())); u16(h, 0);
        ok_ = ok_ && file_.write(h + entry_.name) > 0;
    }

    QFile file_;
    bool ok_ = false;
    Entry entry_{};
    std::vector<Entry> entries_;
};

int huge(qint64 megabytes)
{
    // The parts of a one-page package; its page part grows to the size asked
    // for by repeating its shape.
    testing::DrawingSpec spec;
    testing::PageSpec page;
    page.name = QStringLiteral("Page-1");
    page.shapes.push_back(testing::ShapeSpec::withText(QStringLiteral("valve on the cooling loop")));
    spec.pages.push_back(page);
    spec.cellsPerShape = 12;

    QTemporaryDir dir(QStringLiteral("/tmp/velmora-huge-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("huge.vsdx"));
    StreamedZip zip(path);
    const qint64 target = megabytes * 1024 * 1024;
    for (const testing::ZipPart &part : testing::vsdxParts(spec, testing::Compression::Stored)) {
        const qsizetype from = part.content.indexOf("<Shape ");
        const qsizetype to = part.content.indexOf("</Shape>", from);
        if (!part.name.startsWith(QStringLiteral("visio/pages/page")) || from < 0 || to < 0) {
            zip.add(part.name, part.content);
            continue;
        }
        const QByteArray unit = part.content.mid(from, to + 8 - from);
        const QByteArray chunk = unit.repeated(qMax<qsizetype>(1, (1 << 20) / unit.size()));
        zip.begin(part.name);
        zip.put(part.content.left(from));
        for (qint64 written = 0; written < target; written += chunk.size())
            zip.put(chunk);
        zip.put(part.content.mid(from));
        zip.end();
    }
    if (!zip.finish()) {
        std::printf("could not write %s (is /tmp big enough?)\n", qPrintable(path));
        return 1;
    }
    std::printf("huge package               %lld MB on disk (%s)\n", QFileInfo(path).size() / (1024 * 1024),
                qPrintable(path));
    std::fflush(stdout);
    measure(path, QStringLiteral("valve"));
    QFile::remove(path);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--read") == 0)
        return readAndReport(QFile::decodeName(argv[2]));
    if (argc > 1 && std::strcmp(argv[1], "--huge") == 0)
        return huge(argc > 2 ? std::atoll(argv[2]) : 500);

    const int pages = argc > 1 ? std::atoi(argv[1]) : 200;
    const int shapesPerPage = argc > 2 ? std::atoi(argv[2]) : 500;
    QTemporaryDir dir(QStringLiteral("/tmp/velmora-big-XXXXXX"));
    const testing::DrawingSpec spec = testing::largeDrawing(pages, shapesPerPage);
    const struct {
        const char *name;
        const char *encoding;  // of a .vdx; none for the package
        bool byteOrderMark;
    } files[] = {{"big.vsdx", nullptr, false},
                 {"big.vdx", "utf-8", false},
                 {"big-utf16.vdx", "UTF-16", true},
                 {"big-1252.vdx", "windows-1252", false}};
    for (const auto &[name, encoding, byteOrderMark] : files) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        if (!save(path, encoding ? testing::writeVdx(spec, QString::fromLatin1(encoding), byteOrderMark)
                                 : testing::writeVsdx(spec)))
            return 1;
        std::printf("%-26s %d pages x %d shapes, %lld KB\n", name, pages, shapesPerPage,
                    QFileInfo(path).size() / 1024);
        std::fflush(stdout);
        measure(path, QStringLiteral("pump"));
        QFile::remove(path);
    }
    return 0;
}
