// velmora-search as a process over drawings in a temporary folder: the exact
// bytes it prints, the order of its rows, its errors and exit status.
#include "drawing_writer.h"
#include "filetree.h"
#include "gtest_qt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "runsearch.h"

#include <gtest/gtest.h>

namespace velmora::cli {
namespace {

using testing::DrawingSpec;
using testing::MasterSpec;
using testing::PageSpec;
using testing::ShapeSpec;

// Each test gets its own temporary folder, and write returns the bare name rather than the full
// path, so the names passed as arguments resolve inside that folder and rows show them as given.
class CliSearch : public ::testing::Test {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        testing::writeBytes(dir_.filePath(name), bytes);
        return name;
    }

    // The program gets an empty standard input; with QProcess::MergedChannels its messages land in
    // out, in between the rows, so their relative order can be checked.
    Outcome run(const QStringList &arguments, QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
    {
        return runSearch(dir_.path(), arguments, QByteArray(), channels);
    }

    // QTemporaryDir removes the folder and every drawing in it when the fixture is destroyed.
    QTemporaryDir dir_;
};

// Pages are foreground unless background is set; plantDrawing uses it for its second page.
PageSpec page(const QString &name, std::vector<ShapeSpec> shapes, bool background = false)
{
    PageSpec spec;
    spec.name = name;
    spec.background = background;
    spec.shapes = std::move(shapes);
    return spec;
}

// Two pages (the second a background page), a master instance, a group and
// a field, with texts long enough to show the excerpt rule.
DrawingSpec plantDrawing()
{
    // Master "1" holds one shape with "Valve V-1"; ShapeSpec::instanceOf("1") below places it on
    // the page, so that text is found only through the instance.
    DrawingSpec spec;
    spec.masters = {{QStringLiteral("1"), QStringLiteral("Valve"), {ShapeSpec::withText(QStringLiteral("Valve V-1"))}}};
    spec.pages = {page(QStringLiteral("Übersicht"),
                       {ShapeSpec::withText(QStringLiteral("pump P-1 feeds pump P-2 through the long pipe")),
                        ShapeSpec::instanceOf(QStringLiteral("1")),
                        ShapeSpec::group({ShapeSpec::withText(QStringLiteral("pump inside a group"))}),
                        ShapeSpec::withTextXml(QStringLiteral("Pump date <fld IX='0'>2026-12-13</fld>\n"))}),
                  page(QStringLiteral("Hintergrund"), {ShapeSpec::withText(QStringLiteral("ÉTÉ pump"))}, true)};
    return spec;
}

// Rows follow the argument order of the files, then page, shape and hit position; the long text
// has "pump" twice and so gives two rows with different excerpts, "..." marking cut text. The
// grouped "pump inside a group" gives no row because group members are searched only with
// --all-shapes. The .vsdx and .vdx forms of one drawing must give the same rows.
TEST_F(CliSearch, PrintsTheResultsFileLayoutInFilePageShapeTermPositionOrder)
{
    const QString a = write(QStringLiteral("a.vsdx"), testing::writeVsdx(plantDrawing()));
    const QString b = write(QStringLiteral("b.vdx"), testing::writeVdx(plantDrawing()));
    const Outcome outcome = run({QStringLiteral("-s"), QStringLiteral("valve"), QStringLiteral("-s"), QStringLiteral("pump"),
                                 QStringLiteral("-s"), QStringLiteral("2026"), a, b});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.isEmpty());

    QByteArray expected = "File\tPage\tText\t\r\n";
    for (const QString &file : {a, b}) {
        const QByteArray f = file.toUtf8();
        expected += f + "\tÜbersicht\tpump P-1 feeds pump P-2 ...\t\r\n";
        expected += f + "\tÜbersicht\t...P-1 feeds pump P-2 throu...\t\r\n";
        expected += f + "\tÜbersicht\tValve V-1\t\r\n";
        expected += f + "\tÜbersicht\tPump date 2026-12-13...\t\r\n";
        expected += f + "\tÜbersicht\t...Pump date 2026-12-13\t\r\n";
        expected += f + "\tHintergrund\tÉTÉ pump\t\r\n";
    }
    EXPECT_EQ(QString::fromUtf8(outcome.out), QString::fromUtf8(expected));
}

// Worked counts: "PUMP" without -c hits the long text twice, the field shape once and the
// background "ÉTÉ pump" once, which makes 4; with -c, "Pump" hits only the field shape. "été"
// finds "ÉTÉ" only when case is folded.
TEST_F(CliSearch, MatchCaseAndFoldingOfAccentedLetters)
{
    const QString a = write(QStringLiteral("a.vsdx"), testing::writeVsdx(plantDrawing()));
    const struct {
        QStringList arguments;
        int rows;
    } cases[] = {
        {{QStringLiteral("-t"), QStringLiteral("été")}, 1},
        {{QStringLiteral("-c"), QStringLiteral("-t"), QStringLiteral("été")}, 0},
        {{QStringLiteral("--match-case"), QStringLiteral("-t"), QStringLiteral("ÉTÉ")}, 1},
        {{QStringLiteral("-t"), QStringLiteral("PUMP")}, 4},
        {{QStringLiteral("-c"), QStringLiteral("-t"), QStringLiteral("Pump")}, 1},
    };
    for (const auto &c : cases) {
        const Outcome outcome = run(c.arguments + QStringList{a});
        // Every line, header included, ends in CR LF, and a run with no rows prints no header at
        // all, so rows are the line count less one, or zero.
        const int lines = int(outcome.out.count("\r\n"));
        EXPECT_EQ(lines == 0 ? 0 : lines - 1, c.rows) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(outcome.exitCode, c.rows > 0 ? 0 : 1) << c.arguments.join(u' ').toStdString();
    }
}

// Group x0 holds x1, a nested group with x2, and x3; x4 is a second top-level shape. A group's own
// text comes before its members, and a nested group is finished before the next sibling.
TEST_F(CliSearch, AllShapesAlsoSearchesGroupMembersDepthFirst)
{
    DrawingSpec spec;
    spec.pages = {page(QStringLiteral("P"),
                       {ShapeSpec::group({ShapeSpec::withText(QStringLiteral("x1")),
                                          ShapeSpec::group({ShapeSpec::withText(QStringLiteral("x2"))}),
                                          ShapeSpec::withText(QStringLiteral("x3"))},
                                         QStringLiteral("x0")),
                        ShapeSpec::withText(QStringLiteral("x4"))})};
    const QString a = write(QStringLiteral("groups.vsdx"), testing::writeVsdx(spec));

    const Outcome topOnly = run({QStringLiteral("-t"), QStringLiteral("x"), a});
    EXPECT_EQ(topOnly.out, "File\tPage\tText\t\r\ngroups.vsdx\tP\tx0\t\r\ngroups.vsdx\tP\tx4\t\r\n");

    const Outcome all = run({QStringLiteral("--all-shapes"), QStringLiteral("-t"), QStringLiteral("x"), a});
    QByteArray expected = "File\tPage\tText\t\r\n";
    for (const char *text : {"x0", "x1", "x2", "x3", "x4"})
        expected += QByteArray("groups.vsdx\tP\t") + text + "\t\r\n";
    EXPECT_EQ(all.out, expected);
}

// With an empty page name the Page column is dropped from both the header and the row, not just
// left empty.
TEST_F(CliSearch, EmptyPageNameIsLeftOutOfHeaderAndRow)
{
    DrawingSpec spec;
    spec.pages = {page(QString(), {ShapeSpec::withText(QStringLiteral("lonely"))})};
    const QString a = write(QStringLiteral("a.vsdx"), testing::writeVsdx(spec));
    const Outcome outcome = run({QStringLiteral("-t"), QStringLiteral("lone"), a});
    EXPECT_EQ(outcome.out, "File\tText\t\r\na.vsdx\tlonely\t\r\n");
}

// Three failures of different kinds: bytes that are no drawing, a package cut to its first 300
// bytes, and a name that does not exist.
TEST_F(CliSearch, UnreadableDrawingsAreReportedAndTheRunGoesOn)
{
    const QString good = write(QStringLiteral("good.vsdx"), testing::writeVsdx(plantDrawing()));
    const QString junk = write(QStringLiteral("junk.vsdx"), "no drawing here");
    const QString cut = write(QStringLiteral("cut.vsdx"), testing::writeVsdx(plantDrawing()).left(300));

    const Outcome outcome = run({QStringLiteral("-t"), QStringLiteral("valve"), junk, good, QStringLiteral("gone.vsdx"), cut});
    EXPECT_EQ(outcome.exitCode, 2) << "an unreadable drawing wins over found rows";
    EXPECT_EQ(outcome.out, "File\tPage\tText\t\r\ngood.vsdx\tÜbersicht\tValve V-1\t\r\n");
    // Messages come in argument order, one per line; only the start of the truncation message is
    // fixed.
    const QList<QByteArray> errors = outcome.err.trimmed().split('\n');
    ASSERT_EQ(errors.size(), 3) << outcome.err.toStdString();
    EXPECT_EQ(errors[0], "junk.vsdx: the file is not a drawing");
    EXPECT_EQ(errors[1], "gone.vsdx: the file does not exist");
    EXPECT_TRUE(errors[2].startsWith("cut.vsdx: the ZIP package is truncated")) << errors[2].toStdString();

    // Merged into one stream, rows and messages keep the order of the files.
    const Outcome merged = run({QStringLiteral("-t"), QStringLiteral("valve"), good, junk, good}, QProcess::MergedChannels);
    EXPECT_EQ(merged.out, "File\tPage\tText\t\r\ngood.vsdx\tÜbersicht\tValve V-1\t\r\n"
                          "junk.vsdx: the file is not a drawing\n"
                          "good.vsdx\tÜbersicht\tValve V-1\t\r\n");

    // No hit at all means exit status 1 and an empty standard output, without even the header.
    const Outcome nothing = run({QStringLiteral("-t"), QStringLiteral("absent"), good});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_TRUE(nothing.out.isEmpty());
}

TEST_F(CliSearch, CommandLineMistakesExplainThemselves)
{
    const QString a = write(QStringLiteral("a.vsdx"), testing::writeVsdx(plantDrawing()));
    // In order: no search text, no file, a blank text, -t mixed with -s, an empty -s, an unknown
    // option, and -t with no value.
    const QStringList mistakes[] = {
        {a},
        {QStringLiteral("-t"), QStringLiteral("x")},
        {QStringLiteral("-t"), QStringLiteral("   "), a},
        {QStringLiteral("-t"), QStringLiteral("x"), QStringLiteral("-s"), QStringLiteral("y"), a},
        {QStringLiteral("-s"), QString(), a},
        {QStringLiteral("--frobnicate"), QStringLiteral("-t"), QStringLiteral("x"), a},
        {QStringLiteral("-t")},
    };
    for (const QStringList &arguments : mistakes) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(outcome.out.isEmpty());
        EXPECT_TRUE(outcome.err.startsWith("velmora-search: ")) << outcome.err.toStdString();
    }

    // " V-1" is not blank because it is not only spaces; "--" stands between the options and the
    // file names.
    const Outcome spaced = run({QStringLiteral("-t"), QStringLiteral(" V-1"), QStringLiteral("--"), a});
    EXPECT_EQ(spaced.exitCode, 0) << "a text with a leading space is searched as given";

    // --help prints to standard output and exits 0, and its text names the options, the exit
    // statuses and the CR LF line ends.
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char *word : {"--match-case", "--all-shapes", "-s, --set", "Exit status", "CR LF"})
        EXPECT_TRUE(help.out.contains(word)) << word;
}

}  // namespace
}  // namespace velmora::cli
