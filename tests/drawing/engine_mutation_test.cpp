// Damaged copies of good drawings, made by a fixed pseudo-random walk of
// byte flips and cuts: every one must come back as a drawing or as an error
// with a message, never a crash, a hang or a half-read drawing.
#include "drawing/drawing.h"
#include "drawing_writer.h"
#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora::drawing {
namespace {

using testing::DrawingSpec;
using testing::MasterSpec;
using testing::PageSpec;
using testing::ShapeSpec;

DrawingSpec richDrawing()
{
    DrawingSpec spec;
    ShapeSpec masterGroup = ShapeSpec::group({ShapeSpec::withText(QStringLiteral("inner"))}, QStringLiteral("outer"));
    spec.masters = {{QStringLiteral("1"), QStringLiteral("M"), {masterGroup}}};
    ShapeSpec instance = ShapeSpec::instanceOf(QStringLiteral("1"));
    instance.members = {ShapeSpec::instanceOf(QString(), QStringLiteral("2"))};
    PageSpec page;
    page.name = QStringLiteral("Früh & spät");
    page.shapes = {ShapeSpec::withTextXml(QStringLiteral("a <fld IX='0'>1</fld> &amp; b\r\n")), instance,
                   ShapeSpec::group({ShapeSpec::withText(QStringLiteral("member"))})};
    PageSpec background = page;
    background.background = true;
    spec.pages = {page, background};
    spec.cellsPerShape = 3;
    return spec;
}

void expectHandled(const QByteArray &bytes, const std::string &what)
{
    const ReadResult result = readDrawingData(bytes);
    if (result.ok())
        return;
    EXPECT_FALSE(result.message.isEmpty()) << what;
    EXPECT_TRUE(result.drawing.pages.empty()) << what;
}

TEST(EngineMutation, FlippedBytesAndCutsAreHandled)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } originals[] = {
        {"stored package", testing::writeVsdx(richDrawing(), testing::Compression::Stored)},
        {"deflated package", testing::writeVsdx(richDrawing(), testing::Compression::Deflated)},
        {"XML drawing", testing::writeVdx(richDrawing())},
    };
    std::mt19937 random(20261213);
    for (const auto &original : originals) {
        ASSERT_TRUE(readDrawingData(original.bytes).ok()) << original.name;
        for (qsizetype cut = 0; cut < original.bytes.size(); cut += 7)
            expectHandled(original.bytes.left(cut), std::string(original.name) + " cut at " + std::to_string(cut));
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes = original.bytes;
            const int flips = 1 + int(random() % 4);
            for (int i = 0; i < flips; ++i) {
                const qsizetype at = qsizetype(random() % std::uint32_t(bytes.size()));
                bytes[at] = char(random() % 256);
            }
            expectHandled(bytes, std::string(original.name) + " round " + std::to_string(round));
        }
    }
}

}  // namespace
}  // namespace velmora::drawing
