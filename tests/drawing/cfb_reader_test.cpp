// The compound-file reader: streams come back byte for byte wherever they
// live (mini stream or regular sectors), and every kind of broken chain,
// size or directory is a Damaged error, never a crash or a hang.
#include "cfb_writer.h"
#include "drawing/reader.h"
#include "drawing/vsd/cfb.h"
#include "mutation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QtEndian>

using velmora::drawing::ReadResult;
using velmora::drawing::ReadStatus;
using velmora::drawing::vsd::cfb::CompoundFile;
using namespace velmora::testing;

namespace {

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed * 7 + (i >> 8)) & 0xff);
    return b;
}

void put32(QByteArray &b, std::size_t at, std::uint32_t v) { qToLittleEndian(v, b.data() + at); }

// Opening the file and reading the streams of these names, as a result.
ReadResult readStreams(const QByteArray &bytes, std::initializer_list<const char16_t *> names)
{
    return resultOf([&] {
        const CompoundFile cf(bytes);
        for (const char16_t *name : names)
            cf.rootStream(name);
    });
}

// Sizes on both sides of the mini-stream cutoff and of sector boundaries.
const int kSizes[] = {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 20000};

void expectStreams(const CfbFile &file, const std::vector<CfbStream> &streams)
{
    const CompoundFile cf(file.bytes);
    EXPECT_EQ(cf.rootNames().size(), streams.size());
    for (const CfbStream &s : streams) {
        SCOPED_TRACE(s.name.toStdString());
        const auto got = cf.rootStream(s.name);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, s.data);
    }
}

TEST(CfbReader, ReturnsEveryStreamByteForByte)
{
    std::vector<CfbStream> streams;
    for (int i = 0; i < int(std::size(kSizes)); ++i)
        streams.push_back({QStringLiteral("S%1").arg(i), pattern(kSizes[i], i)});
    // Version 3 with 512-byte sectors, version 4 with 4096-byte ones.
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        const CfbFile file = writeCompoundFile(streams, {version});
        EXPECT_EQ(file.bytes.size() % (version == 4 ? 4096 : 512), 0);
        expectStreams(file, streams);
    }
}

// A stream's sectors need not follow each other: whatever order its chain
// takes them in, it comes back the same, and it is cut short when the file
// ends inside it.
TEST(CfbReader, ReadsAStreamWhateverTheOrderOfItsSectors)
{
    const QByteArray large = pattern(5000, 9);  // ten 512-byte sectors
    const CfbFile good = writeCompoundFile({{QStringLiteral("Small"), pattern(100, 8)}, {QStringLiteral("Large"), large}});
    const std::uint32_t first = good.firstSector[1];
    const struct {
        const char *what;
        std::vector<std::uint32_t> order;  // where each sector of the stream goes, in chain order
    } cases[] = {
        {"in file order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"backwards", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"two swapped in the middle", {0, 1, 2, 3, 5, 4, 6, 7, 8, 9}},
        {"the last one first", {9, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CfbFile file = good;
        const std::size_t sector = std::size_t(file.sectorSize);
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            const std::uint32_t at = first + c.order[i];
            file.bytes.replace(qsizetype(file.offsetOf(at)), qsizetype(sector),
                               good.bytes.mid(qsizetype(good.offsetOf(first + std::uint32_t(i))), qsizetype(sector)));
            setFatEntry(file, at, i + 1 < c.order.size() ? first + c.order[i + 1] : 0xFFFFFFFEu);
        }
        put32(file.bytes, file.entryOffset[1] + 116, first + c.order[0]);
        expectStreams(file, {{QStringLiteral("Small"), pattern(100, 8)}, {QStringLiteral("Large"), large}});

        // The file ends inside the stream's last sector.
        const std::uint32_t last = first + *std::max_element(c.order.begin(), c.order.end());
        file.bytes.truncate(qsizetype(file.offsetOf(last) + 100));
        const ReadResult cut = readStreams(file.bytes, {u"Large"});
        EXPECT_EQ(cut.status, ReadStatus::Damaged);
        EXPECT_TRUE(cut.message.contains(QLatin1String("cut short"))) << cut.message.toStdString();
    }
}

// A file so large that its allocation table takes more sectors than the
// header lists: the rest are listed by a chain of two DIFAT sectors.
CfbFile difatFile(std::vector<CfbStream> &streams)
{
    streams = {{QStringLiteral("Small"), pattern(300, 5)}, {QStringLiteral("Huge"), pattern(16 << 20, 6)},
               {QStringLiteral("After"), pattern(5000, 7)}};
    return writeCompoundFile(streams);
}

TEST(CfbReader, ReadsTheTablePastTheHeaderThroughTheDifatChain)
{
    std::vector<CfbStream> streams;
    const CfbFile file = difatFile(streams);
    ASSERT_GT(file.fatSectors.size(), 109u + 127u);
    ASSERT_EQ(file.difatSectors.size(), 2u);
    expectStreams(file, streams);
}

TEST(CfbReader, BrokenDifatChainIsDamage)
{
    std::vector<CfbStream> streams;
    const CfbFile good = difatFile(streams);
    const std::size_t nextSlot = good.offsetOf(good.difatSectors[0]) + std::size_t(good.sectorSize) - 4;
    const struct {
        const char *what;
        std::uint32_t next;
        const char *message;
    } cases[] = {
        {"loops back to itself", good.difatSectors[0], "loops"},
        {"leads outside the file", 0x7FFFFF00u, "outside the file"},
        {"ends early", 0xFFFFFFFEu, "outside the file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CfbFile file = good;
        put32(file.bytes, nextSlot, c.next);
        const ReadResult r = readStreams(file.bytes, {u"Huge", u"After"});
        EXPECT_EQ(r.status, ReadStatus::Damaged);
        EXPECT_TRUE(keepsThePromise(r));
        EXPECT_TRUE(r.message.contains(QLatin1String(c.message))) << r.message.toStdString();
    }
}

TEST(CfbReader, FindsNamesWithoutRegardToCaseAndReportsMissingOnes)
{
    const CfbFile file = writeCompoundFile({{QStringLiteral("VisioDocument"), QByteArray("abc")}});
    const CompoundFile cf(file.bytes);
    ASSERT_TRUE(cf.rootStream(u"visiodocument").has_value());
    EXPECT_EQ(*cf.rootStream(u"VISIODOCUMENT"), QByteArray("abc"));
    EXPECT_FALSE(cf.rootStream(u"WordDocument").has_value());
}

struct Damage {
    const char *what;
    void (*apply)(CfbFile &);
};

// Each case damages a file holding one small and one large stream.
const Damage kDamages[] = {
    {"large stream's chain loops", [](CfbFile &f) { setFatEntry(f, f.firstSector[1], f.firstSector[1]); }},
    {"chain leaves the file", [](CfbFile &f) { setFatEntry(f, f.firstSector[1], 100000); }},
    {"chain ends early", [](CfbFile &f) { setFatEntry(f, f.firstSector[1], 0xFFFFFFFEu); }},
    {"size beyond the chain", [](CfbFile &f) { put32(f.bytes, f.entryOffset[1] + 120, 900000); }},
    {"small stream's size beyond the mini stream", [](CfbFile &f) { put32(f.bytes, f.entryOffset[0] + 120, 4000); }},
    {"file cut in the middle", [](CfbFile &f) { f.bytes.truncate(f.bytes.size() - 3000); }},
    {"directory sibling loop", [](CfbFile &f) { put32(f.bytes, f.entryOffset[1] + 72, 2); }},
    {"directory child out of range", [](CfbFile &f) { put32(f.bytes, f.entryOffset[0] + 72, 5000); }},
    {"directory chain loops", [](CfbFile &f) {
         const std::uint32_t dir = qFromLittleEndian<std::uint32_t>(f.bytes.constData() + 0x30);
         setFatEntry(f, dir, dir);
     }},
    {"FAT sector count beyond the file", [](CfbFile &f) { put32(f.bytes, 0x2C, 0x7FFFFFFF); }},
    {"unknown sector size", [](CfbFile &f) { f.bytes[0x1E] = 20; }},
    {"header cut short", [](CfbFile &f) { f.bytes.truncate(300); }},
};

TEST(CfbReader, BrokenStructureIsDamage)
{
    for (const Damage &d : kDamages) {
        SCOPED_TRACE(d.what);
        CfbFile file = writeCompoundFile({{QStringLiteral("Small"), pattern(100, 1)},
                                          {QStringLiteral("Large"), pattern(9000, 2)}});
        d.apply(file);
        const ReadResult r = readStreams(file.bytes, {u"Small", u"Large"});
        EXPECT_EQ(r.status, ReadStatus::Damaged);
        EXPECT_TRUE(keepsThePromise(r));
    }
}

// Any prefix and any single corrupted byte ends in the streams or in an
// error that keeps the engine's promise, and both happen.
TEST(CfbReader, SurvivesTruncationAndCorruptionAnywhere)
{
    const CfbFile file = writeCompoundFile({{QStringLiteral("A"), pattern(700, 3)},
                                            {QStringLiteral("B"), pattern(5000, 4)}});
    Mutations mutations;
    mutations.cutStep = 97;
    mutations.byteStep = 13;
    mutations.byteValues = QByteArray("\x00\xFF\x7F", 3);
    const MutationTally tally = expectMutantsHandled(
        file.bytes, mutations, [](const QByteArray &bytes) { return readStreams(bytes, {u"A", u"B"}); });
    EXPECT_GT(tally.read, 0);
    EXPECT_GT(tally.refused, 0);
    // Through the front door the file is no drawing, damaged or not.
    const MutationTally frontDoor = expectMutantsHandled(file.bytes, mutations);
    EXPECT_EQ(frontDoor.read, 0);
}

}  // namespace
