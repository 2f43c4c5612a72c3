// The engine over the real drawings beside the project (../shared/corpus),
// every format family; skipped when that folder is absent.
#include "corpus.h"
#include "drawing/drawing.h"
#include "mutation.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "gtest_qt.h"

#include <gtest/gtest.h>

namespace velmora::drawing {
namespace {

using velmora::testing::corpusFiles;
using velmora::testing::keepsThePromise;

// Each family must find at least one file, so an emptied or renamed set fails instead of passing
// with nothing checked. Every file must read without error and give at least one page.
TEST(EngineCorpus, EveryRealDrawingOpens)
{
    VELMORA_REQUIRE_CORPUS();
    const struct {
        const char *family;
        QStringList suffixes;
    } families[] = {
        {"packages", {QStringLiteral(".vsdx"), QStringLiteral(".vsdm")}},
        {"binary drawings", {QStringLiteral(".vsd")}},
    };
    for (const auto &family : families) {
        SCOPED_TRACE(family.family);
        // The family's suffixes choose which files of the "real" set this family covers.
        const QStringList files = corpusFiles(QStringLiteral("real"), family.suffixes);
        ASSERT_FALSE(files.isEmpty());
        for (const QString &path : files) {
            const ReadResult result = readDrawingFile(path);
            EXPECT_TRUE(result.ok()) << path.toStdString() << ": " << result.message.toStdString();
            EXPECT_FALSE(result.drawing.pages.empty()) << path.toStdString();
        }
    }
}

// The sample's single page must give these four top-level texts in this order. The fourth shape is
// a group: its own text "Router here" is reported at the top level, while its two members keep
// their texts separately.
TEST(EngineCorpus, TextExtractionSampleReadsAsVisioShowsIt)
{
    VELMORA_REQUIRE_CORPUS();
    const QStringList files = corpusFiles(QStringLiteral("real"), {QStringLiteral("test_text_extraction.vsdx")});
    ASSERT_EQ(files.size(), 1);
    const ReadResult result = readDrawingFile(files[0]);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    ASSERT_EQ(result.drawing.pages.size(), 1u);
    const Page &page = result.drawing.pages[0];
    EXPECT_EQ(page.name, QStringLiteral("Page-1"));
    QStringList texts;
    // Only top-level shapes are collected, so group members' texts do not appear in the list.
    for (const Shape &shape : page.shapes)
        texts << shape.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Text here"), QStringLiteral("Text there"),
                                  QStringLiteral("Text, text, everywhere!"), QStringLiteral("Router here")}));
    EXPECT_EQ(page.shapes[3].members.size(), 2u);
}

// Broken files are not expected to read. Each result must only satisfy keepsThePromise, and a
// failure reports just the file name to keep the output short.
TEST(EngineCorpus, EveryBrokenFileEndsQuicklyWithRowsOrOneLineError)
{
    VELMORA_REQUIRE_CORPUS();
    // A single empty suffix is passed as the filter for the broken set.
    const QStringList files = corpusFiles(QStringLiteral("broken"), {QString()});
    ASSERT_FALSE(files.isEmpty());
    for (const QString &path : files) {
        EXPECT_TRUE(keepsThePromise(readDrawingFile(path))) << QFileInfo(path).fileName().toStdString();
    }
}

}  // namespace
}  // namespace velmora::drawing
