// velmora-search run in-process through runProgram, on streams of its own:
// what it prints where, and its exit status.
#include "cli/options.h"
#include "filetree.h"
#include "cli/program.h"
#include "cli/searchrun.h"
#include "drawing_writer.h"

#include "gtest_qt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace velmora::cli {
namespace {

using testing::DrawingSpec;
using testing::PageSpec;
using testing::ShapeSpec;

// A stream in a temporary file, read back whole.
class Capture {
public:
    Capture() : file_(std::tmpfile()) {}
    ~Capture() { std::fclose(file_); }
    std::FILE *stream() const { return file_; }
    QByteArray bytes() const
    {
        std::fflush(file_);
        std::rewind(file_);
        QByteArray all;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
            all.append(chunk, qsizetype(n));
        return all;
    }
    void put(const QByteArray &bytes)
    {
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file_);
        std::rewind(file_);
    }

private:
    std::FILE *file_;
};

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two drawings and something the walk leaves alone.
        write("a.vsdx", testing::writeVsdx({{PageSpec{"Top", {}, false,
                                                       {ShapeSpec::withText("Pump one"), ShapeSpec::group(
                                                            {ShapeSpec::withText("inner pump")}, QString("Group"))}},
                                              PageSpec{"Back", {}, true, {ShapeSpec::withText("pump, PUMP")}}}}));
        write("b.vdx", testing::writeVdx({{PageSpec{"P", {}, false, {ShapeSpec::withText("no match")}}}}));
        write("notes.txt", "pump");
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        testing::writeBytes(dir.filePath(name), bytes);
    }
    int run(const QStringList &arguments) { return runProgram(arguments, {in.stream(), out.stream(), err.stream()}); }

    QTemporaryDir dir;
    Capture in, out, err;
};

TEST_F(Program, PrintsTheRowsOfAFolderAndExitsWithZero)
{
    const QString a = dir.filePath("a.vsdx");
    EXPECT_EQ(run({"-j1", "-t", "pump", dir.path()}), 0);
    EXPECT_EQ(out.bytes(), ("File\tPage\tText\t\r\n" + a + "\tTop\tPump one\t\r\n" + a + "\tBack\tpump, PUMP\t\r\n" + a
                            + "\tBack\tpump, PUMP\t\r\n")
                               .toUtf8());
    EXPECT_EQ(err.bytes(), "");
}

TEST_F(Program, TheOutputIsTheSameForEveryNumberOfJobs)
{
    const QStringList arguments = {"-s", "pump", "-s", "o", "--all-shapes", "--format", "json", dir.path(), dir.path()};
    ASSERT_EQ(run(QStringList{"-j1"} + arguments), 0);
    const QByteArray one = out.bytes();
    Capture three;
    ASSERT_EQ(runProgram(QStringList{"-j3"} + arguments, {in.stream(), three.stream(), err.stream()}), 0);
    EXPECT_EQ(three.bytes(), one);
    // pump: in "Pump one", in the group's member and twice on the background
    // page; o: in "one", in the group's own text and in "no match". The
    // folder is walked twice, in full.
    EXPECT_EQ(one.count('\n'), 2 * (4 + 3)) << one.toStdString();
}

struct StatusCase {
    const char *name;
    QStringList arguments;  // %1 stands for the folder
    int status;
    QByteArray out;
    QByteArray err;  // a part of what the error stream holds
};

TEST_F(Program, AnswersEachKindOfLineWithItsStatus)
{
    const StatusCase cases[] = {
        {"no row", {"-t", "absent", "%1"}, 1, "", ""},
        {"version", {"--version", "%1"}, 0, "velmora-search ", ""},
        {"help", {"--help"}, 0, "Usage: velmora-search", ""},
        {"usage error", {"-t", "x"}, 2, "", "velmora-search: no drawing given\nTry 'velmora-search --help'.\n"},
        {"unreadable drawing", {"-t", "pump", "%1/notes.txt"}, 2, "", "/notes.txt: "},
        {"missing list", {"-t", "x", "--files-from", "%1/none"}, 2, "", "/none: the list cannot be read ("},
        {"list a folder", {"-t", "x", "--files-from", "%1"}, 2, "", ": the list cannot be read (it is a folder)"},
        {"output nowhere", {"-t", "x", "-o", "%1/no/such/out.tsv", "%1"}, 2, "", ": cannot write the output: "},
    };
    for (const StatusCase &c : cases) {
        Capture caseOut, caseErr;
        QStringList arguments;
        for (const QString &argument : c.arguments)
            arguments << QString(argument).replace("%1", dir.path());
        EXPECT_EQ(runProgram(arguments, {in.stream(), caseOut.stream(), caseErr.stream()}), c.status) << c.name;
        EXPECT_TRUE(caseOut.bytes().startsWith(c.out)) << c.name << ": " << caseOut.bytes().toStdString();
        EXPECT_TRUE(caseErr.bytes().contains(c.err)) << c.name << ": " << caseErr.bytes().toStdString();
    }
}

TEST_F(Program, ReadsAListFromTheInputStreamAndWritesTheOutputFile)
{
    in.put((dir.filePath("b.vdx") + "\n" + dir.filePath("a.vsdx") + "\n").toUtf8());
    const QString target = dir.filePath("rows.tsv");
    EXPECT_EQ(run({"-j2", "-c", "-t", "PUMP", "--encoding", "windows-1252", "-o", target, "--files-from", "-"}), 0);
    EXPECT_EQ(out.bytes(), "");
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), ("File\tPage\tText\t\r\n" + dir.filePath("a.vsdx") + "\tBack\tpump, PUMP\t\r\n").toUtf8());
}

testing::RowSpec textRow(const QString &name, const QString &value)
{
    return testing::RowSpec::text(name, value);
}

// A shape with a name, shape data (one row labelled, one hidden, one long),
// a user cell and two hyperlinks (one without a description), then a group
// whose member has a data row of its own.
DrawingSpec partsDrawing()
{
    ShapeSpec pump = ShapeSpec::withText("Pump one");
    pump.name = "Pump A";
    pump.nameU = "Pump.A";
    testing::RowSpec maker = textRow("Maker", "Pumps Ltd");
    maker.label = QStringLiteral("Manufacturer");
    testing::RowSpec secret = textRow("Secret", "pump room");
    secret.invisible = QStringLiteral("1");
    pump.data = {maker, secret, textRow("Note", "0123456789abcdef pump 0123456789abcdef")};
    pump.user = {textRow("Code", "pump")};
    pump.links = {testing::RowSpec::link(QStringLiteral("Row_1"), QStringLiteral("Pump manual"),
                                         QStringLiteral("manual.pdf")),
                  testing::RowSpec::link(QStringLiteral("Row_2"), std::nullopt, QStringLiteral("plant.vsd"),
                                         QStringLiteral("pump"))};
    ShapeSpec member = ShapeSpec::withText("inner");
    member.data = {textRow("Kind", "pump")};
    return {{PageSpec{"P", {}, false, {pump, ShapeSpec::group({member}, QString("Group"))}}}};
}

struct PartsCase {
    QStringList arguments;
    QStringList rows;  // each as "page<TAB>text<TAB>where", or the JSON line after its file
};

TEST_F(Program, SearchesTheAskedPartsOfEachShapeAndTellsWhere)
{
    // The same rows from a package and from an XML drawing.
    ASSERT_TRUE(QDir(dir.path()).mkdir("parts"));
    write("parts/a.vsdx", testing::writeVsdx(partsDrawing()));
    write("parts/b.vdx", testing::writeVdx(partsDrawing()));
    const QString folder = dir.filePath("parts");
    const QString tsvHeader = "File\tPage\tText\tWhere\t\r\n";
    const PartsCase cases[] = {
        // the order is the shape's, not the order asked in
        {{"--in", "user,data", "--in", "name,text"},
         {"P\tPump one\ttext", "P\tPump A\tname", "P\tPumps Ltd\tdata:Manufacturer", "P\tpump room\tdata:Secret",
          "P\t...789abcdef pump 012345678...\tdata:Note", "P\tpump\tuser:Code"}},
        // the members of a group after the group's own parts
        {{"--in", "data", "--all-shapes"},
         {"P\tPumps Ltd\tdata:Manufacturer", "P\tpump room\tdata:Secret",
          "P\t...789abcdef pump 012345678...\tdata:Note", "P\tpump\tdata:Kind"}},
        // whole words in every part; letter case still ignored
        {{"-w", "--in", "text,data,user", "--all-shapes"},
         {"P\tPump one\ttext", "P\tpump room\tdata:Secret", "P\t...789abcdef pump 012345678...\tdata:Note",
          "P\tpump\tuser:Code", "P\tpump\tdata:Kind"}},
        {{"-c", "--in", "name,user"}, {"P\tpump\tuser:Code"}},
        // a hyperlink's description, address and sub-address, told by its description
        {{"--in", "link"}, {"P\tPump manual\tlink:Pump manual", "P\tpump\tlink"}},
        {{"--in", "user,link", "-c"}, {"P\tpump\tuser:Code", "P\tpump\tlink"}},
    };
    for (const PartsCase &c : cases) {
        Capture caseOut, caseErr;
        const QStringList arguments = QStringList{"-j1", "-t", "pump"} + c.arguments + QStringList{folder};
        ASSERT_EQ(runProgram(arguments, {in.stream(), caseOut.stream(), caseErr.stream()}), 0)
            << arguments.join(' ').toStdString() << caseErr.bytes().toStdString();
        QString expected = tsvHeader;
        for (const QString &file : {folder + "/a.vsdx", folder + "/b.vdx"}) {
            for (const QString &row : c.rows)
                expected += file + '\t' + row + "\t\r\n";
        }
        EXPECT_EQ(caseOut.bytes(), expected.toUtf8()) << arguments.join(' ').toStdString();
    }

    // JSON rows keep their keys and gain "where" last.
    Capture json, jsonErr;
    ASSERT_EQ(runProgram({"-j2", "-t", "pump", "--format", "json", "--in", "name,user", folder},
                         {in.stream(), json.stream(), jsonErr.stream()}),
              0);
    QString expected;
    for (const QString &file : {folder + "/a.vsdx", folder + "/b.vdx"}) {
        expected += "{\"file\":\"" + file + "\",\"page\":\"P\",\"text\":\"Pump A\",\"where\":\"name\"}\n";
        expected += "{\"file\":\"" + file + "\",\"page\":\"P\",\"text\":\"pump\",\"where\":\"user:Code\"}\n";
    }
    EXPECT_EQ(json.bytes(), expected.toUtf8());
}

TEST_F(Program, SearchingTextAloneWritesNoWhere)
{
    // Shape text asked for outright gives today's output to the byte, and
    // so does a drawing whose shapes carry names and data.
    write("parts.vsdx", testing::writeVsdx(partsDrawing()));
    for (const char *format : {"tsv", "json"}) {
        const QStringList arguments = {"-j1", "-t", "pump", "--all-shapes", "--format", format, dir.path()};
        ASSERT_EQ(run(arguments), 0);
        const QByteArray byDefault = out.bytes();
        Capture asked;
        ASSERT_EQ(runProgram(arguments + QStringList{"--in", "text"}, {in.stream(), asked.stream(), err.stream()}), 0);
        EXPECT_EQ(asked.bytes(), byDefault) << format;
        EXPECT_FALSE(byDefault.contains("here")) << byDefault.toStdString();
        EXPECT_TRUE(byDefault.contains("Pump one")) << byDefault.toStdString();
        out.put({});
    }
    const QString a = dir.filePath("a.vsdx");
    const QString parts = dir.filePath("parts.vsdx");
    Capture tsv;
    ASSERT_EQ(runProgram({"-j1", "-t", "pump", "--all-shapes", dir.path()}, {in.stream(), tsv.stream(), err.stream()}), 0);
    EXPECT_EQ(tsv.bytes(), ("File\tPage\tText\t\r\n" + a + "\tTop\tPump one\t\r\n" + a + "\tTop\tinner pump\t\r\n" + a
                            + "\tBack\tpump, PUMP\t\r\n" + a + "\tBack\tpump, PUMP\t\r\n" + parts + "\tP\tPump one\t\r\n")
                               .toUtf8());
}

}  // namespace
}  // namespace velmora::cli
