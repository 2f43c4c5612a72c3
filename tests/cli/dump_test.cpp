// velmora-search --dump as a process: the whole content of drawings as text
// and as JSON, a drawing read from standard input, what cannot be read, and
// the options a dump refuses.
#include "cli/dump.h"
#include "cli/options.h"
#include "drawing_writer.h"
#include "vsd_writer.h"

#include "gtest_qt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include "runsearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace velmora::cli {
namespace {

using testing::DrawingSpec;
using testing::PageSpec;
using testing::RowSpec;
using testing::ShapeSpec;

// One of everything a dump shows: a named shape of two lines of text with a
// labelled data row, a hidden one, a user cell and a hyperlink; an instance that takes
// its text and data from its master; a group whose member has data of its
// own; and a background page.
DrawingSpec plantDrawing()
{
    // The "\n" in the text gives the dump two lines: "Text: Pump P-1" and, indented below it,
    // "second line".
    ShapeSpec pump = ShapeSpec::withText("Pump P-1\nsecond line");
    // The dump shows this name in both layouts; the nameU value below appears in neither expected
    // output.
    pump.name = "Pump A";
    pump.nameU = "Pump.A";
    RowSpec maker = RowSpec::text("Maker", "Pumps Ltd");
    // In the text layout the label stands in place of the row's name ("Manufacturer = Pumps Ltd").
    // JSON keeps both the name and the label.
    maker.label = QStringLiteral("Manufacturer");
    RowSpec secret = RowSpec::text("Secret", "room 7");
    // With invisible set to "1" the row shows as "Data (hidden)" and as "hidden":true. It has no
    // label, so JSON gives its name, "Secret", as the label.
    secret.invisible = QStringLiteral("1");
    pump.data = {maker, secret};
    pump.user = {RowSpec::text("Code", "P1")};
    // The text layout joins address and sub-address with "#" inside angle brackets. JSON keeps the
    // description, address and sub-address apart.
    pump.links = {RowSpec::link(QStringLiteral("Row_1"), QStringLiteral("Data sheet"),
                                QStringLiteral("https://example.com/p1.pdf"), QStringLiteral("page=2"))};

    // Valve lives only in master "1". On the page, instanceOf("1") makes Shape 2, which has no
    // name of its own and takes this text and data from the master.
    ShapeSpec valve = ShapeSpec::withText("Valve V-1");
    valve.data = {RowSpec::text("Size", "DN50")};

    // The group's only member. It is dumped as Shape 3.1, with its own data one level deeper.
    ShapeSpec member = ShapeSpec::withText("inner");
    member.data = {RowSpec::text("Kind", "seal")};

    DrawingSpec spec;
    spec.masters = {{QStringLiteral("1"), QStringLiteral("Valve"), {valve}}};
    // Each PageSpec holds a name, an empty second field, a background flag and its shapes. The
    // true flag on "Frame" gives "Page 2 (background)" and "background":true.
    spec.pages = {PageSpec{"Plant", {}, false, {pump, ShapeSpec::instanceOf("1"), ShapeSpec::group({member}, "Group")}},
                  PageSpec{"Frame", {}, true, {ShapeSpec::withText("Title block")}}};
    return spec;
}

// plantDrawing() in the text layout, after its "File:" line.
const char *const kPlantText =
    "Page 1: Plant\n"
    "  Shape 1: Pump A\n"
    "    Text: Pump P-1\n"
    "      second line\n"
    "    Data: Manufacturer = Pumps Ltd\n"
    "    Data (hidden): Secret = room 7\n"
    "    User: Code = P1\n"
    "    Link: Data sheet <https://example.com/p1.pdf#page=2>\n"
    "  Shape 2\n"
    "    Text: Valve V-1\n"
    "    Data: Size = DN50\n"
    "  Shape 3\n"
    "    Text: Group\n"
    "    Shape 3.1\n"
    "      Text: inner\n"
    "      Data: Kind = seal\n"
    "Page 2 (background): Frame\n"
    "  Shape 1\n"
    "    Text: Title block\n";

// plantDrawing() as JSON, after its "file" key.
const char *const kPlantJson =
    R"("pages":[{"name":"Plant","background":false,"shapes":[)"
    R"({"name":"Pump A","text":"Pump P-1\nsecond line","data":[)"
    R"({"name":"Maker","label":"Manufacturer","value":"Pumps Ltd","hidden":false},)"
    R"({"name":"Secret","label":"Secret","value":"room 7","hidden":true}],)"
    R"("user":[{"name":"Code","value":"P1"}],)"
    R"("links":[{"description":"Data sheet","address":"https://example.com/p1.pdf","subAddress":"page=2"}],)"
    R"("members":[]},)"
    R"({"name":"","text":"Valve V-1","data":[{"name":"Size","label":"Size","value":"DN50","hidden":false}],)"
    R"("user":[],"links":[],"members":[]},)"
    R"({"name":"","text":"Group","data":[],"user":[],"links":[],"members":[)"
    R"({"name":"","text":"inner","data":[{"name":"Kind","label":"Kind","value":"seal","hidden":false}],)"
    R"("user":[],"links":[],"members":[]}]}]},)"
    R"({"name":"Frame","background":true,"shapes":[)"
    R"({"name":"","text":"Title block","data":[],"user":[],"links":[],"members":[]}]}]})";

// The expected text dump of plantDrawing() for a given path. That path is also "-" when the
// drawing comes from standard input.
QByteArray plainDump(const QString &file)
{
    return "File: " + file.toUtf8() + "\n" + kPlantText;
}

// The expected JSON dump: one object on one line, ended by "\n", with the file key first.
QByteArray jsonDump(const QString &file)
{
    return R"({"file":")" + file.toUtf8() + R"(",)" + kPlantJson + "\n";
}

// The fixture uses CliFolder's test folder together with its write, path and run helpers.
class Dump : public CliFolder {};

// Pairs a file name with the writer that makes its bytes, so one test body covers both families.
struct Family {
    const char *file;
    QByteArray (*write)(const DrawingSpec &);
};

// Wrapped as plain functions of one signature so they fit Family::write.
QByteArray writeVsdx(const DrawingSpec &spec)
{
    return testing::writeVsdx(spec);
}

QByteArray writeVdx(const DrawingSpec &spec)
{
    return testing::writeVdx(spec);
}

// Both families are given the same DrawingSpec and must yield the same dump, apart from the file
// name.
const Family kFamilies[] = {{"plant.vsdx", writeVsdx}, {"plant.vdx", writeVdx}};

TEST_F(Dump, ShowsEveryPageAndShapeWithAllItHoldsInBothLayouts)
{
    for (const Family &family : kFamilies) {
        write(family.file, family.write(plantDrawing()));
        const Outcome text = run({"--dump", family.file});
        EXPECT_EQ(text.exitCode, 0) << family.file << text.err.toStdString();
        EXPECT_EQ(text.out, plainDump(family.file)) << family.file;
        EXPECT_EQ(text.err, "");

        // The JSON layout is compared as std::string, so a mismatch prints both lines in full.
        const Outcome json = run({"--dump", "--format", "json", family.file});
        EXPECT_EQ(json.exitCode, 0) << family.file << json.err.toStdString();
        EXPECT_EQ(json.out.toStdString(), jsonDump(family.file).toStdString()) << family.file;
    }
}

TEST_F(Dump, ReadsOneDrawingOfEachFamilyFromStandardInput)
{
    // A .vsd drawing is built from its own plan of two unnamed shapes, since plantDrawing() is
    // written only as .vsdx and .vdx.
    testing::VsdDocumentPlan vsd;
    vsd.pages = {{"Sheet", false, {testing::VsdShapePlan("boiler"), testing::VsdShapePlan("tank")}}};
    const struct {
        const char *family;
        QByteArray bytes;
        QByteArray text;
    } cases[] = {
        {"vsdx", testing::writeVsdx(plantDrawing()), plainDump("-")},
        {"vdx", testing::writeVdx(plantDrawing()), plainDump("-")},
        {"vsd", testing::writeVsdFile(vsd), "File: -\nPage 1: Sheet\n  Shape 1\n    Text: boiler\n"
                                             "  Shape 2\n    Text: tank\n"},
    };
    for (const auto &c : cases) {
        // Each family is read from standard input by "-" alone, and "-" is also the name shown on
        // the "File:" line.
        const Outcome text = run({"--dump", "-"}, c.bytes);
        EXPECT_EQ(text.exitCode, 0) << c.family << text.err.toStdString();
        EXPECT_EQ(text.out, c.text) << c.family;
    }
    // Standard input takes its place among the other paths.
    write("plant.vdx", testing::writeVdx(plantDrawing()));
    // Even with three jobs, the rows follow the order of the paths as given, so plant.vdx comes
    // before "-". The option may also stand after the paths.
    const Outcome json = run({"--dump", "--format", "json", "plant.vdx", "-", "-j3"}, testing::writeVsdx(plantDrawing()));
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_EQ(json.out, jsonDump("plant.vdx") + jsonDump("-"));
}

TEST_F(Dump, ReportsWhatCannotBeReadAndGoesOn)
{
    write("a.vsdx", testing::writeVsdx(plantDrawing()));
    write("b.vsdx", "not a drawing at all");
    write("c.vdx", testing::writeVdx(plantDrawing()));
    // The same run with one job and with three must give the same rows and messages in the same
    // order.
    for (const QString jobs : {"-j1", "-j3"}) {
        // One broken file and one missing file among good ones. Each gets a message on standard
        // error, the others are dumped, and the exit code becomes 2.
        const Outcome outcome = run({jobs, "--dump", "a.vsdx", "b.vsdx", "missing.vsd", "c.vdx"});
        EXPECT_EQ(outcome.exitCode, 2) << jobs.toStdString();
        EXPECT_EQ(outcome.out, plainDump("a.vsdx") + plainDump("c.vdx")) << jobs.toStdString();
        EXPECT_EQ(outcome.err, "b.vsdx: the file is not a drawing\nmissing.vsd: the file does not exist\n")
            << jobs.toStdString();
    }
    // Standard input: nothing, something else, and a second "-" in a list.
    const struct {
        QStringList arguments;
        QByteArray input;
        QByteArray err;
    } inputs[] = {
        {{"--dump", "-"}, "", "-: the file is empty\n"},
        {{"--dump", "-"}, "plain words", "-: the file is not a drawing\n"},
    };
    for (const auto &c : inputs) {
        const Outcome outcome = run(c.arguments, c.input);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
    // A list on standard input leaves no drawing there.
    const Outcome listed = run({"--dump", "--files-from", "-"}, "-\n");
    EXPECT_EQ(listed.exitCode, 2);
    EXPECT_EQ(listed.out, "");
    EXPECT_EQ(listed.err, "-: standard input holds the list of paths, not a drawing\n");
    // The list names "-" twice. The first entry reads the drawing given on standard input, and the
    // second is refused as read already.
    write("list", "-\n-\n");
    const Outcome twice = run({"-j1", "--dump", "--files-from", "list"}, testing::writeVdx(plantDrawing()));
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_EQ(twice.out, plainDump("-"));
    EXPECT_EQ(twice.err, "-: standard input was read already\n");
}

TEST_F(Dump, ExitsWithOneWhenThereIsNoDrawingAndWritesTheOutputFileWhole)
{
    QDir(dir_.path()).mkpath("empty");
    // A folder with no drawing gives no output and no message, and the exit code is 1.
    const Outcome none = run({"--dump", "empty"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");

    write("folder/b.vdx", testing::writeVdx(plantDrawing()));
    write("folder/a.vsdx", testing::writeVsdx(plantDrawing()));
    // A file of another extension inside the walked folder is passed over without a message.
    write("folder/notes.txt", "left alone");
    // With -o, standard output stays empty and the file gets every row. The rows come in the order
    // a.vsdx, b.vdx, not the order the files were written.
    const Outcome saved = run({"--dump", "--format", "json", "-o", "out.jsonl", "folder"});
    EXPECT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_EQ(saved.out, "");
    QFile file(path("out.jsonl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), jsonDump("folder/a.vsdx") + jsonDump("folder/b.vdx"));
}

// A drawing of odd text, built in memory: what JSON must escape, the line
// ends the text layout keeps lines apart at, and a file name that is no
// valid UTF-8 (its byte 0xff held as U+DCFF).
drawing::Drawing oddDrawing()
{
    drawing::Shape member;
    member.text = "m";
    drawing::Shape shape;
    shape.name = "a\"b";
    // The text holds a quote, a backslash, a tab, a CRLF, control 0x01, U+2028, an empty line and
    // ß. The text layout breaks lines at CRLF, U+2028 and "\n", so "\n\n" leaves one empty line.
    shape.text = QString::fromUtf8("say \"hi\"\\\ttab\r\nnext\x01\u2028end\n\nlast ß");
    // Each row is name, label, value and hidden. The label itself holds " = ", and the lone "\r"
    // in the value also breaks the line in the text layout.
    shape.data = {{"Note", "Label = x", "one\rtwo", false}, {"Blank", "Blank", "", true}};
    // U+2029 breaks the user value into "x" and "y" in the text layout.
    shape.user = {{"U", QString::fromUtf8("x\u2029y")}};
    shape.members = {member};
    drawing::Drawing drawing;
    drawing.pages = {drawing::Page{"", false, {shape}}};
    return drawing;
}

const QString kOddPath = QStringLiteral("dir/odd") + QChar(0xdcff) + QStringLiteral(".vsdx");

// Runs a layout against a RowBytes whose sink appends each piece it is handed and answers true.
// Calling flush before returning hands over whatever RowBytes still holds.
QByteArray collect(const std::function<void(RowBytes &)> &write)
{
    QByteArray all;
    RowBytes bytes([&](QByteArray &piece) {
        all += piece;
        return true;
    });
    write(bytes);
    bytes.flush();
    return all;
}

TEST(DumpLayouts, KeepEveryLineOfAValueIndentedAndEscapeForATerminal)
{
    // The two lines a terminal sees otherwise: there the controls inside a
    // line show as escapes.
    const struct {
        // Only these two lines differ. For a terminal, the tab shows as "\t" and 0x01 as "\001";
        // otherwise both are written as they are.
        bool forTerminal;
        const char *textLine;
        const char *nextLine;
    } cases[] = {
        {false, "    Text: say \"hi\"\\\ttab\n", "      next\x01\n"},
        {true, "    Text: say \"hi\"\\\\ttab\n", "      next\\001\n"},
    };
    const drawing::Drawing drawing = oddDrawing();
    for (const auto &c : cases) {
        const QByteArray text = collect([&](RowBytes &out) { appendDumpText(out, kOddPath, drawing, c.forTerminal); });
        // A page with an empty name shows as "Page 1" with no colon. An empty value leaves "Blank
        // =" with nothing after it.
        const std::string expected = std::string("File: dir/odd\\377.vsdx\n"
                                                 "Page 1\n"
                                                 "  Shape 1: a\"b\n")
                                   + c.textLine + c.nextLine
                                   + "      end\n"
                                     "\n"
                                     "      last ß\n"
                                     "    Data: Label = x = one\n"
                                     "      two\n"
                                     "    Data (hidden): Blank =\n"
                                     "    User: U = x\n"
                                     "      y\n"
                                     "    Shape 1.1\n"
                                     "      Text: m\n";
        EXPECT_EQ(text.toStdString(), expected) << "for a terminal: " << c.forTerminal;
    }
}

TEST(DumpLayouts, JsonIsOneWellFormedLineThatGivesBackEveryValue)
{
    const drawing::Drawing drawing = oddDrawing();
    const QByteArray json = collect([&](RowBytes &out) { appendDumpJson(out, kOddPath, drawing); });
    // Exactly one "\n", and at the end, so the raw CR, LF, U+2028 and U+2029 in the values are all
    // escaped inside the line.
    ASSERT_TRUE(json.endsWith('\n'));
    EXPECT_EQ(json.count('\n'), 1) << "one line per drawing";
    EXPECT_TRUE(json.startsWith(R"({"file":"dir/odd\udcff.vsdx",)")) << json.toStdString();
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(json, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    const QJsonObject page = document["pages"][0].toObject();
    EXPECT_EQ(page["name"].toString(), "");
    // The default of true makes a missing "background" key fail the test, not pass it. The false
    // default below works the same way for "hidden".
    EXPECT_EQ(page["background"].toBool(true), false);
    const QJsonObject shape = page["shapes"][0].toObject();
    const drawing::Shape &original = drawing.pages[0].shapes[0];
    // Each value must parse back equal to what the drawing holds, escapes and all.
    EXPECT_EQ(shape["name"].toString(), original.name);
    EXPECT_EQ(shape["text"].toString(), original.text);
    EXPECT_EQ(shape["data"][0]["label"].toString(), "Label = x");
    EXPECT_EQ(shape["data"][0]["value"].toString(), "one\rtwo");
    EXPECT_EQ(shape["data"][1]["hidden"].toBool(false), true);
    EXPECT_EQ(shape["user"][0]["value"].toString(), original.user[0].value);
    EXPECT_EQ(shape["members"][0]["text"].toString(), "m");
}

TEST(DumpArguments, RefusesTheOptionsOfASearch)
{
    // The file holds a real set, so the path given to --sets-file names a file that exists.
    QTemporaryFile sets;
    ASSERT_TRUE(sets.open());
    sets.write("pump\n");
    sets.flush();
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{"--dump", "-t", "x", "p"}, "-t"},
        {{"-s", "x", "--dump", "p"}, "-s"},
        {{"--dump", "-c", "p"}, "-c"},
        {{"--dump", "--sets-file", sets.fileName(), "p"}, "--sets-file"},
        {{"--dump", "-w", "p"}, "-w"},
        {{"--dump", "--in", "data", "p"}, "--in"},
        {{"--dump", "--all-shapes", "p"}, "--all-shapes"},
        {{"--dump", "--format", "tsv", "p"}, "--dump writes text (the default) or --format json, not tsv"},
        {{"--dump", "--encoding", "windows-1252", "p"}, "--dump writes UTF-8; --encoding windows-1252 is for tsv"},
        {{"--dump", "-", "p", "-"}, "standard input holds one drawing: give - once"},
        {{"--dump", "--files-from", "-", "-"}, "- and --files-from - would both read standard input"},
        {{"--dump"}, "no drawing given"},
    };
    for (const auto &c : cases) {
        const ParsedArguments parsed = parseArguments(c.arguments);
        EXPECT_EQ(parsed.action, ParsedArguments::Action::UsageError) << c.arguments.join(' ').toStdString();
        // An error that is a single option name, with no space in it, is expected inside the
        // shared sentence for search options. Every other error is compared whole.
        if (c.error.startsWith(u'-') && !c.error.contains(u' '))
            EXPECT_EQ(parsed.error, "--dump prints every shape whole, group members included, and searches "
                                    "nothing; " + c.error + " is for a search")
                << c.arguments.join(' ').toStdString();
        else
            EXPECT_EQ(parsed.error, c.error) << c.arguments.join(' ').toStdString();
    }

    // What a dump shares with a search; no search text needed.
    const ParsedArguments parsed =
        parseArguments({"--dump", "--format=json", "-j2", "-o", "out", "--ext", "vdx", "--files-from", "list", "-0",
                        "--encoding", "utf-8", "-", "a"});
    ASSERT_EQ(parsed.action, ParsedArguments::Action::Run) << parsed.error.toStdString();
    EXPECT_TRUE(parsed.options.dump);
    EXPECT_EQ(parsed.options.format, Format::Json);
    EXPECT_EQ(parsed.options.paths, (QStringList{"-", "a"}));
    EXPECT_TRUE(parsed.options.terms.isEmpty());
    EXPECT_FALSE(parseArguments({"-t", "x", "p"}).options.dump);
}

// The engine's largest file is the most standard input gives a dump.
TEST(DumpStandardInput, RefusesMoreThanTheLargestDrawingWithoutReadingOn)
{
    // /dev/zero never ends, so this read returns only because it stops at the size cap.
    std::FILE *zeros = std::fopen("/dev/zero", "rb");
    ASSERT_NE(zeros, nullptr);
    const drawing::ReadResult read = readDrawingStream(zeros, {});
    std::fclose(zeros);
    EXPECT_EQ(read.status, drawing::ReadStatus::TooLarge);
    EXPECT_EQ(read.message, "the drawing on standard input is larger than 256 MB, the most a drawing may have");
}

// Standard input is waited for in steps: a pipe that stays open without
// giving more, blocking or left non-blocking by whoever started the
// program, neither fails the read nor keeps a stopped run waiting.
TEST(DumpStandardInput, AStopEndsTheWaitForAPipeThatStaysOpen)
{
    // Even an empty DrawingSpec yields the bytes of a whole drawing.
    const QByteArray drawing = testing::writeVsdx(testing::DrawingSpec{});
    const struct {
        const char *what;
        bool nonBlocking;
        QByteArray given;
    } cases[] = {
        {"a pipe that gives nothing", false, {}},
        {"a non-blocking pipe that gave a drawing", true, drawing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        if (c.nonBlocking) {
            // On a non-blocking pipe a read with no data comes back at once, not after a wait. The
            // read must not take that for a failure.
            ASSERT_EQ(::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
        }
        // The bytes are in the pipe before the read starts, and the write end stays open, so no
        // end of file comes while the read runs.
        ASSERT_EQ(::write(ends[1], c.given.constData(), std::size_t(c.given.size())), c.given.size());
        std::FILE *input = ::fdopen(ends[0], "rb");
        ASSERT_NE(input, nullptr);
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
        // Stops the run once the read has taken every byte; the pipe's
        // writer goes only when the read is over (or, should it never end,
        // at last, so that the failure shows).
        std::thread stopper([&] {
            // FIONREAD gives the count of bytes still unread in the pipe. Starting at 1 makes the
            // loop check it at least once, and a failing ioctl ends the loop.
            int left = 1;
            while (::ioctl(ends[0], FIONREAD, &left) == 0 && left > 0)
                std::this_thread::yield();
            // Stop is set only once the pipe is drained, so the read can end only through the
            // stop, never through data running out.
            stop.store(true);
            std::unique_lock lock(mutex);
            doneChanged.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
            ::close(ends[1]);
        });
        // The read watches the stop flag and must return with it set. In the second case it has
        // already taken a whole drawing.
        const drawing::ReadResult read = readDrawingStream(input, {}, &stop);
        {
            // Done is set under the mutex, so the stopper's wait cannot miss it. The notify then
            // lets the stopper close the writer and be joined.
            const std::lock_guard lock(mutex);
            done = true;
        }
        doneChanged.notify_all();
        stopper.join();
        std::fclose(input);
        // In both cases a stopped read reports FileError, even though the second one had every
        // byte of a drawing.
        EXPECT_EQ(read.status, drawing::ReadStatus::FileError);
        EXPECT_EQ(read.message, "reading standard input was stopped");
    }
}

}  // namespace
}  // namespace velmora::cli
