// velmora-search run in-process through runProgram, on streams of its own:
// what it prints where, and its exit status.
#include "cli/options.h"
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
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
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

}  // namespace
}  // namespace velmora::cli
