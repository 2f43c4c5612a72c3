// velmora-search over whole batches, as a process: folders walked like the
// folder scan, lists of paths, the same bytes for every -j, the JSON and
// Windows-1252 outputs, the -o file that is only ever replaced whole, and
// the one-line message and exit status of every bad input.
#include "drawing_writer.h"
#include "gtest_qt.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include "runsearch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace velmora::cli {
namespace {

using testing::DrawingSpec;
using testing::PageSpec;
using testing::ShapeSpec;

// Builds a one-page drawing whose page has the given name and one text shape per string, in order;
// an empty list gives a page with no shapes.
DrawingSpec drawingWith(const QString &pageName, const QStringList &texts)
{
    DrawingSpec spec;
    PageSpec page;
    page.name = pageName;
    for (const QString &text : texts)
        page.shapes.push_back(ShapeSpec::withText(text));
    spec.pages = {page};
    return spec;
}

// The base fixture supplies dir_, write(), path() and run(). run takes the arguments, an optional
// standard input and a channel mode, and returns an Outcome with exitCode, out and err.
class CliBatch : public CliFolder {
protected:
    // A one-page drawing whose page "P" holds the single text; returns what write() gives for the
    // relative name.
    QString drawing(const QString &name, const QString &text)
    {
        return write(name, testing::writeVsdx(drawingWith(QStringLiteral("P"), {text})));
    }

    // The rows of a tsv output, header left out.
    static QList<QByteArray> rows(const QByteArray &out)
    {
        // The output is split at LF only, so each row keeps the CR of its CRLF end, as the
        // expected rows show. Empty pieces, such as the one after the final newline, are dropped
        // before the header, so an empty output gives an empty list.
        QList<QByteArray> lines = out.split('\n');
        lines.removeAll(QByteArray());
        if (!lines.isEmpty())
            lines.removeFirst();
        return lines;
    }
};

TEST_F(CliBatch, FolderIsWalkedBreadthFirstKeepingDrawingTypes)
{
    // C holds A (A1, A2) and B (B1); the files come folder by folder in the
    // order C, A, B, A1, A2, B1, and in each folder sorted by name.
    drawing(QStringLiteral("C/z.vsdx"), QStringLiteral("hit C/z"));
    // An extension in capitals is still taken as a drawing.
    drawing(QStringLiteral("C/A/a.VSDX"), QStringLiteral("hit A"));
    drawing(QStringLiteral("C/A/A1/a1.vsdx"), QStringLiteral("hit A1"));
    drawing(QStringLiteral("C/A/A2/a2.vdx"), QStringLiteral("hit A2"));
    // Replaces the file written just above with real vdx content under the same name.
    write(QStringLiteral("C/A/A2/a2.vdx"), testing::writeVdx(drawingWith(QStringLiteral("P"), {QStringLiteral("hit A2")})));
    drawing(QStringLiteral("C/B/b.vsdm"), QStringLiteral("hit B"));
    drawing(QStringLiteral("C/B/B1/b1.vsdx"), QStringLiteral("hit B1"));
    drawing(QStringLiteral("C/b.vsdx"), QStringLiteral("hit C/b"));
    drawing(QStringLiteral("C/~lock.vsdx"), QStringLiteral("hit lock"));   // temporary and lock files: skipped
    write(QStringLiteral("C/notes.txt"), "hit txt");  // not a drawing type: skipped
    write(QStringLiteral("C/vsdx"), "hit bare");      // no extension at all: skipped
    // A link back up the tree is walked once, under the first path.
    ASSERT_EQ(::symlink("..", path(QStringLiteral("C/B/B1/up")).toLocal8Bit().constData()), 0);

    const Outcome outcome = run({QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("C")});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    // An empty error stream shows that the link back up raises no loop or read error.
    EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
    // Inside C, b.vsdx comes before z.vsdx because names are sorted within a folder, although z
    // was written first. The link adds no rows.
    EXPECT_EQ(rows(outcome.out), (QList<QByteArray>{
                                     "C/b.vsdx\tP\thit C/b\t\r", "C/z.vsdx\tP\thit C/z\t\r", "C/A/a.VSDX\tP\thit A\t\r",
                                     "C/B/b.vsdm\tP\thit B\t\r", "C/A/A1/a1.vsdx\tP\thit A1\t\r",
                                     "C/A/A2/a2.vdx\tP\thit A2\t\r", "C/B/B1/b1.vsdx\tP\thit B1\t\r"}));

    // --ext chooses, letter case aside; "*" keeps every file, and what is
    // not a drawing is then reported like any unreadable drawing.
    const Outcome vdx = run({QStringLiteral("--ext"), QStringLiteral("VDX"), QStringLiteral("-t"), QStringLiteral("hit"),
                             QStringLiteral("C/")});
    // "VDX" selects only the .vdx file, and the trailing slash in "C/" does not change the printed
    // paths.
    EXPECT_EQ(rows(vdx.out), QList<QByteArray>{"C/A/A2/a2.vdx\tP\thit A2\t\r"});
    const Outcome all = run({QStringLiteral("--ext"), QStringLiteral("*"), QStringLiteral("-t"), QStringLiteral("hit"),
                             QStringLiteral("C")});
    // Status 2 once any file fails, while the readable drawings still give all 7 rows.
    EXPECT_EQ(all.exitCode, 2);
    EXPECT_EQ(all.err, "C/notes.txt: the file is not a drawing\nC/vsdx: the file is not a drawing\n");
    EXPECT_EQ(rows(all.out).size(), 7);
}

// Many drawings, some broken, some without a match, in nested folders.
void writeBatch(const std::function<QString(const QString &, const QByteArray &)> &write)
{
    // 60 drawings spread over folders f0 to f3 by i % 4, with a "deep" subfolder unless i is a
    // multiple of 3. The names are zero-padded to two digits, so their sort order is number order.
    for (int i = 0; i < 60; ++i) {
        const QString folder = QStringLiteral("batch/f%1/").arg(i % 4) + (i % 3 ? QStringLiteral("deep/") : QString());
        const QString name = folder + QStringLiteral("d%1.vsdx").arg(i, 2, 10, QLatin1Char('0'));
        // True for i = 5, 16, 27, 38 and 49: five files of plain text that are not drawings.
        if (i % 11 == 5) {
            write(name, "broken");
            continue;
        }
        QStringList texts;
        // Drawing i holds i % 5 matching texts, each with quotes, a backslash and a tab, plus a
        // "nothing" text that "valve" does not match. Over the 55 readable drawings the matches
        // add up to 120 - 10 = 110 rows.
        for (int s = 0; s < i % 5; ++s)
            texts << QStringLiteral("valve %1.%2 \"quoted\" \\ tab\there").arg(i).arg(s);
        texts << QStringLiteral("nothing");
        write(name, testing::writeVsdx(drawingWith(QStringLiteral("Seite %1").arg(i), texts)));
    }
}

TEST_F(CliBatch, EveryThreadCountGivesTheSameBytesInTheSameOrder)
{
    writeBatch([this](const QString &name, const QByteArray &bytes) { return write(name, bytes); });
    const QStringList search{QStringLiteral("-t"), QStringLiteral("valve"), QStringLiteral("batch"),
                             QStringLiteral("missing.vsdx")};
    // Merged channels put the error messages into out, so the comparison also covers where each
    // message falls among the rows.
    const Outcome one = run(QStringList{QStringLiteral("-j1")} + search, {}, QProcess::MergedChannels);
    EXPECT_EQ(one.exitCode, 2);
    EXPECT_GT(one.out.count("valve"), 80);
    // One message for each of the five broken files.
    EXPECT_EQ(one.out.count(": the file is not a drawing\n"), 5);
    // The missing path, named last on the command line, is reported last.
    EXPECT_TRUE(one.out.endsWith("missing.vsdx: the file does not exist\n"));
    for (const char *jobs : {"-j2", "-j3", "-j8"}) {
        const Outcome many = run(QStringList{QString::fromLatin1(jobs)} + search, {}, QProcess::MergedChannels);
        EXPECT_EQ(many.exitCode, 2) << jobs;
        // Each job count must give the same bytes as -j1, messages in the same places.
        EXPECT_EQ(many.out, one.out) << jobs;
    }
}

TEST_F(CliBatch, SplitListsGiveTheRowsOfOneRunWhenTheirJsonIsJoined)
{
    writeBatch([this](const QString &name, const QByteArray &bytes) { return write(name, bytes); });
    // One run over the whole list, then the list in three parts as three
    // machines would take it; the parts' outputs joined in order are the
    // whole run's output.
    QByteArray paths;
    {
        // find lists the .vsdx files in its own order, each path ended by NUL; the runs below are
        // fed that list as it stands.
        QProcess find;
        find.setWorkingDirectory(dir_.path());
        find.start(QStringLiteral("find"), {QStringLiteral("batch"), QStringLiteral("-name"), QStringLiteral("*.vsdx"),
                                            QStringLiteral("-print0")});
        ASSERT_TRUE(find.waitForFinished());
        paths = find.readAllStandardOutput();
    }
    // The list ends with a NUL, so the last piece is empty. That piece goes into the last slice,
    // whose join then ends with a NUL, while the other slices end without one.
    const QList<QByteArray> entries = paths.split('\0');
    const QStringList json{QStringLiteral("-0"), QStringLiteral("--files-from"), QStringLiteral("-"),
                           QStringLiteral("-t"), QStringLiteral("valve"), QStringLiteral("--format"),
                           QStringLiteral("json")};
    const Outcome whole = run(json, paths);
    EXPECT_EQ(whole.exitCode, 2) << "the broken drawings";
    QByteArray joined;
    // 60 paths plus the empty piece make 61 entries, so part is 61 / 3 + 1 = 21 and the slices
    // start at 0, 21 and 42.
    const qsizetype part = entries.size() / 3 + 1;
    for (qsizetype start = 0; start < entries.size(); start += part) {
        const QByteArray slice = entries.mid(start, part).join('\0');
        joined += run(json, slice).out;
    }
    // The parts can only join to the whole because JSON output has no header; each line below
    // parses as a row object.
    EXPECT_EQ(joined, whole.out);

    // Every line is one JSON object with the three fields, escapes undone.
    const QList<QByteArray> lines = whole.out.split('\n');
    ASSERT_GT(lines.size(), 80);
    bool sawQuote = false;
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonObject row = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        // QJsonObject::keys() returns the keys sorted, so this checks which fields there are, not
        // their order in the line.
        EXPECT_EQ(row.keys(), (QStringList{QStringLiteral("file"), QStringLiteral("page"), QStringLiteral("text")}));
        // A text that holds real quotes, a backslash and a tab after parsing shows that the
        // written escapes decode back to the original.
        sawQuote = sawQuote || row.value(QStringLiteral("text")).toString().contains(QStringLiteral("\"quoted\" \\ tab\t"));
    }
    EXPECT_TRUE(sawQuote);
}

TEST_F(CliBatch, ListsOfPathsFromFilesAndStandardInput)
{
    const QString a = drawing(QStringLiteral("a b.vsdx"), QStringLiteral("hit a"));
    const QString b = drawing(QStringLiteral("sub/b.vsdx"), QStringLiteral("hit b"));
    // CRLF and LF line ends plus an empty line; "sub" is a folder and is walked, which gives
    // sub/b.vsdx.
    write(QStringLiteral("list.txt"), "a b.vsdx\r\n\nsub\n");
    const QByteArray expected = "File\tPage\tText\t\r\na b.vsdx\tP\thit a\t\r\nsub/b.vsdx\tP\thit b\t\r\n";
    const struct {
        QStringList arguments;
        QByteArray input;
    } cases[] = {
        {{QStringLiteral("--files-from"), QStringLiteral("list.txt")}, {}},
        {{QStringLiteral("--files-from=-")}, "a b.vsdx\nsub/b.vsdx"},
        {{QStringLiteral("-0"), QStringLiteral("--files-from"), QStringLiteral("-")}, QByteArray("a b.vsdx\0sub\0", 13)},
        // Paths of the command line come first.
        {{QStringLiteral("--files-from"), QStringLiteral("-"), a}, "sub"},
    };
    // Every case must give the same two rows: from the list file, from standard input split at LF,
    // from NUL-separated input, and from a command-line path placed ahead of the standard-input
    // list.
    for (const auto &c : cases) {
        const Outcome outcome = run(c.arguments + QStringList{QStringLiteral("-t"), QStringLiteral("hit")}, c.input);
        EXPECT_EQ(outcome.exitCode, 0) << c.arguments.join(u' ').toStdString() << outcome.err.toStdString();
        EXPECT_EQ(outcome.out, expected) << c.arguments.join(u' ').toStdString();
    }
    (void)b;

    // A list that fails while it is read (this one at its first byte) is
    // reported in one line with status 2, not taken as a short list.
    if (QFile::exists(QStringLiteral("/proc/self/mem"))) {
        // The drawing named on the command line is searched before the list fails, so its row is
        // still printed.
        const Outcome failed = run({QStringLiteral("-t"), QStringLiteral("hit"), a, QStringLiteral("--files-from"),
                                    QStringLiteral("/proc/self/mem")});
        EXPECT_EQ(failed.exitCode, 2);
        EXPECT_EQ(failed.out, "File\tPage\tText\t\r\na b.vsdx\tP\thit a\t\r\n");
        EXPECT_TRUE(failed.err.startsWith("/proc/self/mem: the list cannot be read to its end: ")) << failed.err.toStdString();
        EXPECT_EQ(failed.err.count('\n'), 1);
    }
}

TEST_F(CliBatch, SearchSetsFromAListFileAndWindows1252Output)
{
    // The page name and the first text hold letters outside ASCII, and some of them have no place
    // in Windows-1252.
    write(QStringLiteral("u.vsdx"), testing::writeVsdx(drawingWith(QStringLiteral("Übersicht"),
                                                                   {QStringLiteral("Größe Ω pump 漢😀"), QStringLiteral("a  b")})));
    write(QStringLiteral("sets.txt"), "pump\r\n   \r\n\r\n a \r\n");  // " a " keeps its spaces
    // Each non-blank line of the file becomes a set. "pump" matches the first text, while " a "
    // matches neither, since "a  b" has no space before its "a".
    const Outcome utf8 = run({QStringLiteral("--sets-file"), QStringLiteral("sets.txt"), QStringLiteral("u.vsdx")});
    EXPECT_EQ(utf8.out, "File\tPage\tText\t\r\nu.vsdx\tÜbersicht\tGröße Ω pump 漢😀\t\r\n");

    const Outcome cp = run({QStringLiteral("--encoding"), QStringLiteral("windows-1252"), QStringLiteral("-t"),
                            QStringLiteral("pump"), QStringLiteral("u.vsdx")});
    EXPECT_EQ(cp.out, "File\tPage\tText\t\r\nu.vsdx\t\xdc" "bersicht\tGr\xf6\xdf" "e ? pump ??\t\r\n") << cp.out.toHex(' ').toStdString();
}

TEST_F(CliBatch, OutputFileIsReplacedOnlyByACompleteRun)
{
    drawing(QStringLiteral("a.vsdx"), QStringLiteral("hit"));
    // Longer than the new output, so only a whole replacement leaves exactly the new bytes that
    // are checked below.
    write(QStringLiteral("out.txt"), "old results that are longer than the new ones\n");
    const Outcome written = run({QStringLiteral("-o"), QStringLiteral("out.txt"), QStringLiteral("-t"),
                                 QStringLiteral("hit"), QStringLiteral("a.vsdx")});
    EXPECT_EQ(written.exitCode, 0);
    // With -o, nothing goes to standard output.
    EXPECT_TRUE(written.out.isEmpty());
    QFile out(path(QStringLiteral("out.txt")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "File\tPage\tText\t\r\na.vsdx\tP\thit\t\r\n");
    out.close();

    // Nowhere to write: one line, status 2, nothing left behind.
    const Outcome nowhere = run({QStringLiteral("-o"), QStringLiteral("no/such/folder/out.txt"), QStringLiteral("-t"),
                                 QStringLiteral("hit"), QStringLiteral("a.vsdx")});
    EXPECT_EQ(nowhere.exitCode, 2);
    EXPECT_TRUE(nowhere.err.startsWith("velmora-search: no/such/folder/out.txt: cannot write the output"));
    // Exactly one line on the error stream.
    EXPECT_EQ(nowhere.err.count('\n'), 1);

    // Interrupted while the list is still coming: what was printed on
    // stdout stays; the -o file keeps its old content and no temporary file
    // is left in its folder. With worker threads too, the rows of the
    // drawings listed so far come out while the list waits.
    for (const char *jobs : {"-j1", "-j2"})
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(std::string(jobs) + (toFile ? " -o" : ""));
        // out.txt is reset on every pass, so each pass checks only its own run.
        write(QStringLiteral("out.txt"), "old\n");
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        QStringList arguments{QString::fromLatin1(jobs), QStringLiteral("--files-from"), QStringLiteral("-"),
                              QStringLiteral("-t"), QStringLiteral("hit")};
        if (toFile)
            arguments << QStringLiteral("-o") << QStringLiteral("out.txt");
        process.start(QStringLiteral(VELMORA_SEARCH_EXE), arguments);
        ASSERT_TRUE(process.waitForStarted());
        // Stopped once the first rows are out; with -o, once the message
        // about a missing drawing ahead of them is.
        process.write(toFile ? "gone.vsdx\na.vsdx\n" : "a.vsdx\n");
        QElapsedTimer waited;
        waited.start();
        if (toFile)
            process.setReadChannel(QProcess::StandardError);
        // The wait lasts at most 10 s, in 20 ms steps. Without -o it needs 30 bytes on stdout: the
        // 17-byte header is not enough, but header plus the 15-byte row of a.vsdx (32) is. With -o
        // it waits on stderr, where the missing-file message (35 bytes) passes 10.
        while (waited.elapsed() < 10000 && process.bytesAvailable() < (toFile ? 10 : 30))
            process.waitForReadyRead(20);
        process.setReadChannel(QProcess::StandardOutput);
        ::kill(pid_t(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 130);
        EXPECT_EQ(process.readAllStandardError(), toFile ? "gone.vsdx: the file does not exist\nvelmora-search: interrupted\n"
                                                         : "velmora-search: interrupted\n");
        if (!toFile) {
            EXPECT_EQ(process.readAllStandardOutput(), "File\tPage\tText\t\r\na.vsdx\tP\thit\t\r\n");
        }
        QFile kept(path(QStringLiteral("out.txt")));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "old\n");
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
                  (QStringList{QStringLiteral("a.vsdx"), QStringLiteral("out.txt")}));
    }
}

TEST_F(CliBatch, UnreadableFolderIsReportedAndSkipped)
{
    drawing(QStringLiteral("top/a.vsdx"), QStringLiteral("hit a"));
    drawing(QStringLiteral("top/closed/b.vsdx"), QStringLiteral("hit b"));
    drawing(QStringLiteral("top/open/c.vsdx"), QStringLiteral("hit c"));
    // With the owner's read bit alone, the folder can be listed but its entries cannot be opened.
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("top/closed")), QFileDevice::ReadOwner));
    // An empty result, from the skip message, means root with no other user to run as; otherwise
    // it gives the command that the program runs under.
    std::optional<QStringList> command = boundByPermissions(dir_.path());
    if (!command)
        GTEST_SKIP() << "running as root, and no other user to run as";
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.start(command->takeFirst(), *command + QStringList{QStringLiteral("-t"), QStringLiteral("hit"),
                                                             QStringLiteral("top")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
    // Only the closed folder is reported, and the status is 2.
    EXPECT_EQ(process.readAllStandardError(), "top/closed: the folder cannot be read (permission denied)\n");
    // The sibling file and the open folder's drawing are still searched.
    EXPECT_EQ(process.readAllStandardOutput(), "File\tPage\tText\t\r\ntop/a.vsdx\tP\thit a\t\r\n"
                                               "top/open/c.vsdx\tP\thit c\t\r\n");
}

TEST_F(CliBatch, BadCommandLinesSayWhatIsWrongInOneLine)
{
    drawing(QStringLiteral("a.vsdx"), QStringLiteral("hit"));
    write(QStringLiteral("blank.txt"), "  \r\n\r\n");
    const QStringList mistakes[] = {
        {QStringLiteral("-j"), QStringLiteral("0")},
        {QStringLiteral("-j"), QStringLiteral("many")},
        {QStringLiteral("--encoding"), QStringLiteral("latin-9")},
        {QStringLiteral("--format"), QStringLiteral("xml")},
        {QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--encoding"), QStringLiteral("windows-1252")},
        {QStringLiteral("--sets-file"), QStringLiteral("none.txt")},
        {QStringLiteral("--sets-file"), QStringLiteral("blank.txt")},
        {QStringLiteral("-0")},
        {QStringLiteral("--ext")},
        {QStringLiteral("-o")},
        {QStringLiteral("--files-from"), QStringLiteral("no-list.txt")},
    };
    for (const QStringList &mistake : mistakes) {
        QStringList arguments = mistake;
        // Most mistakes get a valid search in front of them, so the mistake alone causes the
        // failure. The --sets-file cases replace -t, so only the drawing is added after them.
        if (!mistake.contains(QStringLiteral("--sets-file")))
            arguments = QStringList{QStringLiteral("-t"), QStringLiteral("hit"), QStringLiteral("a.vsdx")} + arguments;
        else
            arguments << QStringLiteral("a.vsdx");
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << mistake.join(u' ').toStdString();
        EXPECT_TRUE(outcome.out.isEmpty()) << mistake.join(u' ').toStdString();
        EXPECT_TRUE(outcome.err.startsWith("velmora-search: ")) << outcome.err.toStdString();
        // One line of message, not counting a line suggesting --help where one is printed.
        EXPECT_EQ(outcome.err.count('\n') - outcome.err.count("Try 'velmora-search --help'"), 1)
            << outcome.err.toStdString();
    }

    // --version succeeds, and its output starts with the program name.
    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("velmora-search ")) << version.out.toStdString();
    const Outcome help = run({QStringLiteral("--help")});
    // The help text names every option.
    for (const char *option : {"--files-from", "-0", "--ext", "--format", "--encoding", "--output", "--jobs",
                               "--sets-file", "--version"})
        EXPECT_TRUE(help.out.contains(option)) << option;
}

}  // namespace
}  // namespace velmora::cli
