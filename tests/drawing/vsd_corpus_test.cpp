// The binary reader over the real drawings beside the project
// (../shared/corpus); skipped when that folder is absent. That every one
// opens is checked with the other families in engine_corpus_test.cpp.
#include "corpus.h"
#include "drawing/drawing.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace velmora::drawing {
namespace {

using velmora::testing::corpusDir;

QString realFile(const QString &name) { return corpusDir() + QStringLiteral("/real/") + name; }

// A drawing saved both as .vsd and as a package reads the same: page names
// and kinds, top-level shapes and their text, and group members.
TEST(VsdCorpus, BinaryAndPackageCopiesOfADrawingAgree)
{
    VELMORA_REQUIRE_CORPUS();
    const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("dwg.vsd"), QStringLiteral("dwg.vsdx")},
        {QStringLiteral("SimpleMacro.vsd"), QStringLiteral("SimpleMacro.vsdm")},
    };
    for (const auto &[binary, package] : pairs) {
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
