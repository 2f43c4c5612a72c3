// Inputs that made a reader crash, hang or take unbounded memory, found by
// the fuzz targets in fuzz/ or while reading the readers alongside them,
// cut down to what shows each fault, and what the engine must do with them
// instead. Inputs are built here byte by byte or with the project's
// writers; none is a file.
#include "drawing/drawing.h"
#include "gtest_qt.h"
#include "vsd_writer.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cstring>

using namespace velmora::drawing;
using velmora::testing::VsdDocumentPlan;
using velmora::testing::VsdFieldPlan;
using velmora::testing::VsdShapePlan;

namespace {

void putU16(QByteArray &out, qsizetype at, std::uint16_t v) { qToLittleEndian(v, out.data() + at); }
void putU32(QByteArray &out, qsizetype at, std::uint32_t v) { qToLittleEndian(v, out.data() + at); }

// A Visio 5 pointer (16 bytes): type, format, offset and length.
QByteArray v5Pointer(std::uint16_t type, std::uint16_t format, std::uint32_t offset, std::uint32_t length)
{
    QByteArray p(16, '\0');
    putU16(p, 0, type);
    putU16(p, 2, format);
    putU32(p, 8, offset);
    putU32(p, 12, length);
    return p;
}

// A Visio 5 document stream: the header, then the trailer, then `streams`
// one after the other. The trailer points at streams[child.stream] for each
// of `children`, so several children may share one stream.
struct V5Child {
    std::uint16_t type;
    std::uint16_t format;
    std::size_t stream;
};

QByteArray v5Document(const std::vector<V5Child> &children, const std::vector<QByteArray> &streams)
{
    constexpr qsizetype kHeader = 0x40;
    constexpr qsizetype kTrailer = 0x84;  // the trailer's pointer count sits at 0x82
    const qsizetype trailerSize = kTrailer + 16 * qsizetype(children.size());
    std::vector<std::uint32_t> offsets;
    qsizetype at = kHeader + trailerSize;
    for (const QByteArray &stream : streams) {
        offsets.push_back(std::uint32_t(at));
        at += stream.size();
    }
    QByteArray doc(kHeader, '\0');
    std::memcpy(doc.data(), "Visio (TM) Drawing", 18);
    doc[0x1A] = 5;
    doc.replace(0x24, 16, v5Pointer(0x14, 0x50, kHeader, std::uint32_t(trailerSize)));
    QByteArray trailer(kTrailer, '\0');
    putU16(trailer, 0x82, std::uint16_t(children.size()));
    for (const V5Child &child : children)
        trailer += v5Pointer(child.type, child.format, offsets[child.stream],
                             std::uint32_t(streams[child.stream].size()));
    doc += trailer;
    for (const QByteArray &stream : streams)
        doc += stream;
    return doc;
}

TEST(FuzzRegressions, AStreamSharedByManyPointersIsRefusedNotWalkedWithoutEnd)
{
    // One list of 3,000 pointers that the trailer points at 3,000 times: a
    // 100 kB file that would have the reader go through nine million
    // pointers (and a larger one, as many as it likes).
    constexpr int kPointers = 3000;
    QByteArray list(0x0c, '\0');  // a Visio 5 list keeps its pointer count at 0x0a
    putU16(list, 0x0a, kPointers);
    for (int i = 0; i < kPointers; ++i)
        list += v5Pointer(0x01, 0x00, 0, 1);  // streams the reader has no use for
    const std::vector<V5Child> children(kPointers, V5Child{0x27, 0x50, 0});
    const ReadResult shared = readDrawingData(v5Document(children, {list}));
    EXPECT_EQ(shared.status, ReadStatus::TooLarge) << shared.message.toStdString();
    EXPECT_TRUE(shared.drawing.pages.empty());

    // Shared a few times, the same list costs little and reads.
    const ReadResult few = readDrawingData(v5Document({{0x27, 0x50, 0}, {0x27, 0x50, 0}, {0x27, 0x50, 0}}, {list}));
    EXPECT_TRUE(few.ok()) << few.message.toStdString();
}

TEST(FuzzRegressions, InstancesOfAMasterWithManyFieldsShareItsFieldOrder)
{
    // 20,000 instances of a master whose text has 20,000 fields: each
    // instance used to put the master's fields in order again, 400 million
    // steps for a file of a few megabytes.
    constexpr int kCount = 20000;
    VsdShapePlan master(QStringLiteral("m\uFFFC"));
    for (int i = 0; i < kCount; ++i)
        master.fields.push_back(VsdFieldPlan::text(i == 0 ? QStringLiteral("first") : QStringLiteral("f")));
    VsdDocumentPlan plan;
    plan.masters = {master};
    plan.pages = {{QStringLiteral("P"), false, std::vector<VsdShapePlan>(kCount, VsdShapePlan::instanceOf(0))}};
    const ReadResult result = readDrawingData(velmora::testing::writeVsdFile(plan));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    ASSERT_EQ(result.drawing.pages.size(), 1u);
    ASSERT_EQ(result.drawing.pages[0].shapes.size(), std::size_t(kCount));
    EXPECT_EQ(result.drawing.pages[0].shapes.front().text, QStringLiteral("mfirst"));
    EXPECT_EQ(result.drawing.pages[0].shapes.back().text, QStringLiteral("mfirst"));
}

}  // namespace
