// Damaged copies of good drawings in every format family, made by a fixed
// pseudo-random walk of byte flips and cuts: every one must come back as a
// drawing or as an error with a message, never a crash, a hang or a
// half-read drawing.
#include "drawing/drawing.h"
#include "drawing_writer.h"
#include "gtest_qt.h"
#include "mutation.h"
#include "vsd_writer.h"

#include <gtest/gtest.h>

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

// The same drawing as a compressed binary file: a master, a group, a field.
QByteArray richBinaryDrawing()
{
    testing::VsdDocumentPlan plan;
    plan.compressed = true;
    plan.masters = {QStringLiteral("outer")};
    testing::VsdShapePlan field;
    field.text = QStringLiteral("a \uFFFC & b\r\n");
    field.fields = {testing::VsdFieldPlan::number(1.0, 69, 7)};
    const std::vector<testing::VsdShapePlan> shapes = {
        field, testing::VsdShapePlan::instanceOf(0),
        testing::VsdShapePlan::groupOf({testing::VsdShapePlan::withText(QStringLiteral("member"))})};
    plan.pages = {{QStringLiteral("Früh & spät"), false, shapes}, {QStringLiteral("Background"), true, shapes}};
    return testing::writeVsdFile(plan);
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
        {"binary drawing", richBinaryDrawing()},
    };
    testing::Mutations mutations;
    mutations.cutStep = 7;
    mutations.randomRounds = 3000;
    for (const auto &original : originals) {
        SCOPED_TRACE(original.name);
        ASSERT_TRUE(readDrawingData(original.bytes).ok());
        const testing::MutationTally tally = testing::expectMutantsHandled(original.bytes, mutations);
        EXPECT_GT(tally.read, 0);
        EXPECT_GT(tally.refused, 0);
    }
}

}  // namespace
}  // namespace velmora::drawing
