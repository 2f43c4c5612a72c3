// The binary reader over the real drawings beside the project
// (../shared/corpus); skipped when that folder is absent. That every one
// opens is checked with the other families in engine_corpus_test.cpp.
#include "corpus.h"
#include "drawing/drawing.h"
#include "shape_lines.h"

#include <QFileInfo>
#include <QStringList>

#include <functional>

#include "gtest_qt.h"

#include <gtest/gtest.h>

namespace velmora::drawing {
namespace {

using velmora::testing::corpusDir;
using velmora::testing::describeShapes;

QString realFile(const QString &name) { return corpusDir() + QStringLiteral("/real/") + name; }

// The drawings of the corpus saved both as .vsd and as a package (no other
// .vsd shares its shapes' text with a package there).
const std::pair<QString, QString> savedTwice[] = {
    {QStringLiteral("dwg.vsd"), QStringLiteral("dwg.vsdx")},
    {QStringLiteral("SimpleMacro.vsd"), QStringLiteral("SimpleMacro.vsdm")},
};

// A drawing saved both as .vsd and as a package reads the same: page names
// and kinds, top-level shapes and their text, and group members.
TEST(VsdCorpus, BinaryAndPackageCopiesOfADrawingAgree)
{
    VELMORA_REQUIRE_CORPUS();
    for (const auto &[binary, package] : savedTwice) {
        SCOPED_TRACE(binary.toStdString());
        const ReadResult a = readDrawingFile(realFile(binary));
        const ReadResult b = readDrawingFile(realFile(package));
        ASSERT_TRUE(a.ok()) << a.message.toStdString();
        ASSERT_TRUE(b.ok()) << b.message.toStdString();
        ASSERT_EQ(a.drawing.pages.size(), b.drawing.pages.size());
        for (std::size_t p = 0; p < a.drawing.pages.size(); ++p) {
            const Page &x = a.drawing.pages[p];
            const Page &y = b.drawing.pages[p];
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(x.background, y.background);
            ASSERT_EQ(x.shapes.size(), y.shapes.size()) << x.name.toStdString();
            for (std::size_t s = 0; s < x.shapes.size(); ++s) {
                EXPECT_EQ(x.shapes[s].text, y.shapes[s].text);
                EXPECT_EQ(x.shapes[s].members.size(), y.shapes[s].members.size());
            }
        }
    }
}

// ... and gives the same shape names, shape data and user-defined cells.
TEST(VsdCorpus, BinaryAndPackageCopiesGiveTheSameNamesDataAndUserCells)
{
    VELMORA_REQUIRE_CORPUS();
    const ReadOptions all{true, true, true};
    for (const auto &[binary, package] : savedTwice) {
        SCOPED_TRACE(binary.toStdString());
        const ReadResult a = readDrawingFile(realFile(binary), all);
        const ReadResult b = readDrawingFile(realFile(package), all);
        ASSERT_TRUE(a.ok()) << a.message.toStdString();
        ASSERT_TRUE(b.ok()) << b.message.toStdString();
        QStringList x, y;
        for (const Page &page : a.drawing.pages)
            describeShapes(page.shapes, page.name + QLatin1Char(' '), x, false);
        for (const Page &page : b.drawing.pages)
            describeShapes(page.shapes, page.name + QLatin1Char(' '), y, false);
        EXPECT_EQ(x, y);
    }
    // Not agreeing by being empty: the four shapes of dwg are named after
    // their masters and inherit the masters' user cell.
    const ReadResult dwg = readDrawingFile(realFile(QStringLiteral("dwg.vsd")), all);
    ASSERT_TRUE(dwg.ok());
    ASSERT_EQ(dwg.drawing.pages.at(0).shapes.size(), 4u);
    const Shape &square = dwg.drawing.pages[0].shapes[0];
    EXPECT_EQ(square.name, QStringLiteral("Square"));
    ASSERT_EQ(square.user.size(), 1u);
    EXPECT_EQ(square.user[0].name, QStringLiteral("visVersion"));
    EXPECT_EQ(square.user[0].value, QStringLiteral("15"));
}

// One drawing saved in the layouts of Visio 5 and Visio 6: its first wall
// carries the same rows, named and labelled the same, in both (Visio 5
// keeps the row names in a names list of its own).
TEST(VsdCorpus, ShapeDataOfTheOlderLayouts)
{
    VELMORA_REQUIRE_CORPUS();
    const ReadOptions all{true, true, true};
    const struct {
        const char *file;
        const char *layout;
    } cases[] = {
        {"Visio5PlanWithDimensions.vsd", "Visio 5"},
        {"Visio6PlanWithDimensions.vsd", "Visio 6"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        const ReadResult result = readDrawingFile(realFile(QString::fromLatin1(c.file)), all);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        QStringList lines;
        for (const Page &page : result.drawing.pages)
            describeShapes(page.shapes, QString(), lines, false);
        const qsizetype wall = lines.indexOf(QStringLiteral("shape 'Wall'"));
        ASSERT_GE(wall, 0);
        EXPECT_EQ(lines.mid(wall, 6), (QStringList{
                                          QStringLiteral("shape 'Wall'"),
                                          QStringLiteral("  data T 'Wall &Thickness' = '4'"),
                                          QStringLiteral("  data RefLn '&Reference Line Offset' = '2'"),
                                          QStringLiteral("  data Material 'Material' = '' hidden"),
                                          QStringLiteral("  data VisWallHeight 'Wall &Height' = '96' hidden"),
                                          QStringLiteral("  data VisWallLength 'Wall &Length' = '120' hidden"),
                                      }));
    }
}

// Dates shown through the format picture a field's format cell keeps among
// its shape's names, not the default date.
TEST(VsdCorpus, FieldsShowThePictureTheirShapeNames)
{
    VELMORA_REQUIRE_CORPUS();
    const ReadResult r = readDrawingFile(realFile(QStringLiteral("tdf76829-datetime-format.vsd")));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    QStringList texts;
    std::function<void(const std::vector<Shape> &)> collect = [&](const std::vector<Shape> &shapes) {
        for (const Shape &shape : shapes) {
            texts << shape.text;
            collect(shape.members);
        }
    };
    for (const Page &page : r.drawing.pages)
        collect(page.shapes);
    for (const char *shown : {"Wednesday, 30. November 2005", "Sunday, 1. June 2003", "03-07-01", "05-10-01"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(shown))) << shown;
    EXPECT_FALSE(texts.contains(QStringLiteral("37803")));
}

TEST(VsdCorpus, SamplesReadAsVisioShowsThem)
{
    VELMORA_REQUIRE_CORPUS();
    // A group with members of its own, an instance that shows its master's
    // text, and fields shown by their value, across the layouts of Visio 5,
    // 6 and 2000-2010.
    const struct {
        const char *file;
        std::size_t shape;
        QString text;
    } cases[] = {
        {"Test_Visio-Some_Random_Text.vsd", 1, QStringLiteral("Some random text, on a page")},
        {"tdf76829-numeric-format.vsd", 8, QStringLiteral("Creator, standard text: Bartosz Kosiorek")},
        {"Visio5TextFieldsWithUnits.vsd", 0, QStringLiteral("Text with [cm] units 1 cm")},
        {"Visio6TextFieldsWithUnits.vsd", 0, QStringLiteral("Text with [cm] units 1.0 cm")},
        {"Visio11TextFieldsWithUnits.vsd", 1, QStringLiteral("Number1 with unit [cm] 1 cm")},
        {"SimpleMacro.vsd", 0, QStringLiteral("This is a macro vector graphics drawing")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ReadResult r = readDrawingFile(realFile(QString::fromLatin1(c.file)));
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        ASSERT_FALSE(r.drawing.pages.empty());
        const auto &shapes = r.drawing.pages[0].shapes;
        ASSERT_GT(shapes.size(), c.shape);
        EXPECT_EQ(shapes[c.shape].text, c.text);
    }
    const ReadResult group = readDrawingFile(realFile(QStringLiteral("Test_Visio-Some_Random_Text.vsd")));
    ASSERT_TRUE(group.ok());
    const Shape &g = group.drawing.pages[0].shapes[0];
    EXPECT_EQ(g.text, QString());
    ASSERT_EQ(g.members.size(), 2u);
    EXPECT_EQ(g.members[0].text, QStringLiteral("Test View"));
    EXPECT_EQ(g.members[1].text, QStringLiteral("I am a test view"));
}

}  // namespace
}  // namespace velmora::drawing
