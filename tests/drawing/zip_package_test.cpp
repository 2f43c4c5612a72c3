// The ZIP package reader against damaged and hostile packages: each case
// takes a good package apart, breaks one thing and expects a clear error of
// the right kind, never a crash or a partial drawing.
#include "drawing/drawing.h"
#include "drawing/limits.h"
#include "drawing/package/zipentries.h"
#include "drawing/reader.h"
#include "drawing_writer.h"

#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace velmora::drawing {
namespace {

using package::ZipArchive;
using package::ZipEntry;
using testing::Compression;
using testing::DrawingSpec;
using testing::MasterSpec;
using testing::PageSpec;
using testing::ShapeSpec;
using testing::ZipLayout;
using testing::ZipPart;
using Parts = std::vector<ZipPart>;

// Builds the fixture for most tests below. It has one master "1" whose shape says "boxed", and two
// copies of a page holding a "hello" shape and an instance of that master. The success tests
// expect the instance to read back with the master's text, and the second copy gives page2.xml for
// the damage cases.
DrawingSpec sampleDrawing()
{
    DrawingSpec spec;
    spec.masters = {{QStringLiteral("1"), QStringLiteral("Box"), {ShapeSpec::withText(QStringLiteral("boxed"))}}};
    PageSpec page;
    page.name = QStringLiteral("Page-1");
    page.shapes = {ShapeSpec::withText(QStringLiteral("hello")), ShapeSpec::instanceOf(QStringLiteral("1"))};
    spec.pages = {page, page};
    return spec;
}

// Returns a reference, so lambdas edit a part in place. The name must match exactly, with letter
// case. An absent part throws logic_error, which marks a broken fixture rather than a reader
// result.
ZipPart &part(Parts &parts, const QString &name)
{
    for (ZipPart &p : parts) {
        if (p.name == name)
            return p;
    }
    throw std::logic_error("no such part in the fixture");
}

// Removes every part of that name; a name that is not there changes nothing.
void removePart(Parts &parts, const QString &name)
{
    std::erase_if(parts, [&](const ZipPart &p) { return p.name == name; });
}

// The second page's part. Damaging it leaves page 1 intact, so each damage case also shows that no
// partial drawing comes back.
const QString page2 = QStringLiteral("visio/pages/page2.xml");

// One damaged package. make builds its bytes only when the test runs. messagePart must appear
// somewhere in the reader's message, and an empty one accepts any message.
struct BadPackage {
    const char *what;
    std::function<QByteArray()> make;
    ReadStatus status;
    const char *messagePart;
};

// Takes the sample's parts, lets change break one of them, and zips the result.
QByteArray withParts(const std::function<void(Parts &)> &change)
{
    Parts parts = testing::vsdxParts(sampleDrawing());
    change(parts);
    return testing::writeZip(parts);
}

// The first case keeps only the first half of a whole package. "end record only" keeps just the
// last 22 bytes, which is the size of a ZIP end-of-central-directory record without a comment.
const BadPackage badPackages[] = {
    {"cut in half", [] { return testing::writeVsdx(sampleDrawing()).chopped(testing::writeVsdx(sampleDrawing()).size() / 2); },
     ReadStatus::Damaged, "truncated"},
    {"end record only", [] { return testing::writeVsdx(sampleDrawing()).right(22); }, ReadStatus::Damaged, ""},
    {"wrong CRC-32 of a page", [] { return withParts([](Parts &p) { part(p, page2).recordedCrc = 0x12345678; }); },
     ReadStatus::Damaged, "checksum"},
    {"page part missing", [] { return withParts([](Parts &p) { removePart(p, page2); }); }, ReadStatus::Damaged,
     "page2.xml"},
    {"master part missing", [] { return withParts([](Parts &p) { removePart(p, QStringLiteral("visio/masters/master1.xml")); }); },
     ReadStatus::Damaged, "master1.xml"},
    {"pages part missing", [] { return withParts([](Parts &p) { removePart(p, QStringLiteral("visio/pages/pages.xml")); }); },
     ReadStatus::Damaged, "pages.xml"},
    {"page relationship points nowhere",
     [] {
         // Renames the relationship ID, so the rId2 that the pages part refers to no longer has a
         // relationship. The message must name rId2.
         return withParts([](Parts &p) {
             ZipPart &rels = part(p, QStringLiteral("visio/pages/_rels/pages.xml.rels"));
             rels.content.replace("Id='rId2'", "Id='rId7'");
         });
     },
     ReadStatus::Damaged, "rId2"},
    {"missing part whose name holds a line break",
     [] {
         // The target holds the entity &#10;, a line break once decoded. The message shows it as
         // '?', and the test also checks that no message contains '\n'.
         return withParts([](Parts &p) {
             part(p, QStringLiteral("visio/pages/_rels/pages.xml.rels")).content.replace("Target='page2.xml'", "Target='page&#10;2.xml'");
         });
     },
     ReadStatus::Damaged, "page?2.xml"},
    {"malformed XML in a page",
     [] { return withParts([](Parts &p) { part(p, page2).content.replace("</Shapes>", "</Shape>"); }); },
     ReadStatus::Damaged, "malformed XML"},
    {"page part that is the pages part itself",
     [] {
         // Points the second page at the pages part itself. That part's root is <Pages>, so the
         // reader refuses it and names the root it found.
         return withParts([](Parts &p) {
             part(p, QStringLiteral("visio/pages/_rels/pages.xml.rels")).content.replace("Target='page2.xml'", "Target='pages.xml'");
         });
     },
     ReadStatus::Damaged, "<Pages>"},
    {"stored entry whose sizes disagree",
     [] {
         // Stored entries carry their data unchanged, so the recorded size can be made five bytes
         // larger than the content.
         Parts parts = testing::vsdxParts(sampleDrawing(), Compression::Stored);
         part(parts, page2).recordedSize = part(parts, page2).content.size() + 5;
         return testing::writeZip(parts);
     },
     ReadStatus::Damaged, "page2.xml"},
    {"deflated data cut short",
     [] {
         // Page 2 becomes its content followed by 1000 'x' characters, deflated. Only the first
         // half of the compressed bytes is kept, so inflation runs out of input.
         return withParts([](Parts &p) {
             ZipPart &page = part(p, page2);
             const testing::DeflatedStream full = testing::deflateRepeated(page.content, "x", 1000, "");
             page = testing::repeatedPart(page2, full);
             page.deflatedData = full.data.left(full.data.size() / 2);
         });
     },
     ReadStatus::Damaged, "page2.xml"},
    {"zip bomb whose header lies about its size",
     [] {
         // About 200 MiB of zero bytes, deflated, under a header that claims 4096. The reader must
         // stop once the output passes the recorded size instead of inflating the whole stream.
         return withParts([](Parts &p) {
             ZipPart bomb = testing::repeatedPart(page2, testing::deflateRepeated("", QByteArray(1, '\0'), 200ull << 20, ""));
             bomb.recordedSize = 4096;
             part(p, page2) = bomb;
         });
     },
     ReadStatus::Damaged, "more than its recorded size"},
    {"zip bomb beyond the part cap",
     [] {
         // The stream inflates to one byte past maxInflatedPartSize. It is refused as TooLarge,
         // not Damaged, with a message that gives the cap in MB.
         return withParts([](Parts &p) {
             part(p, page2) = testing::repeatedPart(page2, testing::deflateRepeated("", QByteArray(1, '\0'), limits::maxInflatedPartSize + 1, ""));
         });
     },
     ReadStatus::TooLarge, "MB"},
    {"more text than the cap",
     [] {
         // A single text of maxTextTotal + 1 characters. The part itself is within its size cap,
         // so the refusal comes from the text cap, whose message speaks of millions of characters.
         return withParts([](Parts &p) {
             part(p, page2) = testing::repeatedPart(
                 page2, testing::deflateRepeated("<PageContents><Shapes><Shape ID='1'><Text>", "a", limits::maxTextTotal + 1,
                                                 "</Text></Shape></Shapes></PageContents>"));
         });
     },
     ReadStatus::TooLarge, "million characters"},
    {"ZIP archive without a drawing",
     [] { return testing::writeZip({{QStringLiteral("readme.txt"), "hello", Compression::Deflated, {}, {}, {}}}); },
     ReadStatus::NotADrawing, "no Visio drawing"},
    {"central directory claims more entries than it holds",
     [] {
         // With no archive comment, the end record is the last 22 bytes and its total-entries
         // field sits at offsets 10–11, that is, size − 12 and size − 11. Setting both bytes to
         // 0xff claims 65535 entries, far more than the directory holds.
         QByteArray zip = testing::writeVsdx(sampleDrawing());
         zip[zip.size() - 12] = char(0xff);  // total entries, low byte
         zip[zip.size() - 11] = char(0xff);
         return zip;
     },
     ReadStatus::Damaged, "central directory"},
};

class ZipPackageDamage : public ::testing::TestWithParam<BadPackage> {};

// Each bad package must give its status and message fragment, a single-line message, and no pages.
TEST_P(ZipPackageDamage, GivesAClearErrorAndNoPages)
{
    const BadPackage &bad = GetParam();
    const ReadResult result = readDrawingData(bad.make());
    EXPECT_EQ(result.status, bad.status) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(bad.messagePart))) << result.message.toStdString();
    EXPECT_FALSE(result.message.contains(u'\n'));
    EXPECT_TRUE(result.drawing.pages.empty());
}

// gtest finds this through argument-dependent lookup and uses it to print the parameter, so output
// names the case instead of dumping its bytes.
void PrintTo(const BadPackage &bad, std::ostream *out) { *out << bad.what; }

INSTANTIATE_TEST_SUITE_P(Cases, ZipPackageDamage, ::testing::ValuesIn(badPackages));

TEST(ZipPackage, ReadsTheSampleInBothCompressions)
{
    // Both compressions must give two pages. The second page's second shape is the master
    // instance, which reads "boxed".
    for (const Compression compression : {Compression::Stored, Compression::Deflated}) {
        const ReadResult result = readDrawingData(testing::writeVsdx(sampleDrawing(), compression));
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        ASSERT_EQ(result.drawing.pages.size(), 2u);
        ASSERT_EQ(result.drawing.pages[1].shapes.size(), 2u);
        EXPECT_EQ(result.drawing.pages[1].shapes[1].text, QStringLiteral("boxed"));
    }
}

// Builds a ZipLayout. prefix is written before the archive. offsetsIgnorePrefix leaves the
// recorded offsets counting from the archive's own start rather than from the file's start.
ZipLayout layoutOf(bool zip64, bool dataDescriptors, const QByteArray &prefix = {}, bool offsetsIgnorePrefix = false)
{
    ZipLayout layout;
    layout.zip64 = zip64;
    layout.dataDescriptors = dataDescriptors;
    layout.prefix = prefix;
    layout.offsetsIgnorePrefix = offsetsIgnorePrefix;
    return layout;
}

// How writers lay archives out: each layout reads back part by part at the
// archive level, and the front door reads the drawing or says why not.
TEST(ZipPackage, ReadsEveryArchiveLayoutWritersUse)
{
    // A prefix that begins with "MZ" and is followed by 300 filler bytes, standing in front of the
    // archive in the stub cases.
    const QByteArray stub = QByteArray("MZ self-extractor stub ") + QByteArray(300, '\x90');
    const struct {
        const char *what;
        ZipLayout layout;
        Compression compression;
        bool archiveReads;      // the entries come back from ZipArchive
        ReadStatus frontDoor;   // what readDrawingData says
    } cases[] = {
        {"plain", layoutOf(false, false), Compression::Deflated, true, ReadStatus::Ok},
        {"ZIP64", layoutOf(true, false), Compression::Deflated, true, ReadStatus::Ok},
        {"ZIP64, stored", layoutOf(true, false), Compression::Stored, true, ReadStatus::Ok},
        {"data descriptors", layoutOf(false, true), Compression::Deflated, true, ReadStatus::Ok},
        {"data descriptors, stored", layoutOf(false, true), Compression::Stored, true, ReadStatus::Ok},
        {"ZIP64 with data descriptors", layoutOf(true, true), Compression::Deflated, true,
         ReadStatus::Ok},
        // A file that does not start like an archive is not taken for one,
        // though the archive behind the stub reads when its offsets count
        // the stub, as self-extractors adjust them.
        {"stub in front, offsets adjusted", layoutOf(false, false, stub), Compression::Deflated, true, ReadStatus::NotADrawing},
        {"stub in front, offsets not adjusted", layoutOf(false, false, stub, true), Compression::Deflated,
         false, ReadStatus::NotADrawing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Parts parts = testing::vsdxParts(sampleDrawing(), c.compression);
        const QByteArray bytes = testing::writeZip(parts, c.layout);
        // ZipArchive is tried directly first. Every entry must be listed, found by name and read
        // back byte for byte.
        try {
            ZipArchive archive(bytes);
            ASSERT_EQ(archive.entries().size(), parts.size());
            for (const ZipPart &p : parts) {
                const ZipEntry *entry = archive.find(p.name);
                ASSERT_NE(entry, nullptr) << p.name.toStdString();
                EXPECT_EQ(archive.read(*entry), p.content) << p.name.toStdString();
            }
            // This point is reached only when the whole archive read, so the case must expect
            // that.
            EXPECT_TRUE(c.archiveReads);
        } catch (const ReadError &e) {
            // The only failure allowed here is a Damaged error that names the central directory,
            // as in the stub case whose offsets are not adjusted.
            EXPECT_FALSE(c.archiveReads) << e.message().toStdString();
            EXPECT_EQ(e.status(), ReadStatus::Damaged);
            EXPECT_TRUE(e.message().contains(QStringLiteral("central directory"))) << e.message().toStdString();
        }
        // The front door is checked whatever ZipArchive did. The stub cases are refused as
        // NotADrawing even when their archive reads.
        const ReadResult result = readDrawingData(bytes);
        EXPECT_EQ(result.status, c.frontDoor) << result.message.toStdString();
        if (result.ok()) {
            ASSERT_EQ(result.drawing.pages.size(), 2u);
            EXPECT_EQ(result.drawing.pages[1].shapes.at(1).text, QStringLiteral("boxed"));
        }
    }
}

TEST(ZipPackage, AHugePartOfUnknownElementsIsSkippedInOnePass)
{
    // 128 MB of elements the reader does not know: scanned past without
    // building anything for them.
    Parts parts = testing::vsdxParts(sampleDrawing());
    // The head with one "end" shape is 68 bytes and the tail is 15. Between them, (cap − 128) / 4
    // copies of the four-byte "<a/>" keep the inflated part just under maxInflatedPartSize.
    // Because this passes, the part is not over its cap and its unknown elements are scanned past.
    part(parts, page2) = testing::repeatedPart(
        page2, testing::deflateRepeated("<PageContents><Shapes><Shape ID='1'><Text>end</Text></Shape></Shapes>", "<a/>",
                                        (limits::maxInflatedPartSize - 128) / 4, "</PageContents>"));
    const ReadResult result = readDrawingData(testing::writeZip(parts));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.drawing.pages.at(1).shapes.at(0).text, QStringLiteral("end"));
}

TEST(ZipPackage, APartIsReadInTheEncodingItDeclares)
{
    Parts parts = testing::vsdxParts(sampleDrawing());
    // In windows-1252 the bytes 0xFC, 0xDF and 0x80 are ü, ß and €. The expected text shows that
    // they are decoded by the declared encoding rather than as UTF-8.
    part(parts, page2).content.replace("encoding='utf-8'", "encoding='windows-1252'").replace("hello", "Gr\xfc\xdf" "e \x80");
    const ReadResult result = readDrawingData(testing::writeZip(parts));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.drawing.pages.at(1).shapes.at(0).text, QStringLiteral("Grüße €"));

    // This works on the content already edited above, so the declaration now reads windows-1252
    // and is swapped for an encoding the reader refuses. The message names the part kind that
    // declared it.
    part(parts, page2).content.replace("encoding='windows-1252'", "encoding='koi8-r'");
    const ReadResult unknown = readDrawingData(testing::writeZip(parts));
    EXPECT_EQ(int(unknown.status), int(ReadStatus::NotADrawing));
    EXPECT_TRUE(unknown.message.startsWith(QStringLiteral("the text encoding \"koi8-r\" of the page part")))
        << unknown.message.toStdString();
}

TEST(ZipPackage, PartNamesAndTargetsAreResolvedLikeAPackage)
{
    // Absolute and dotted targets, percent-encoding and part names that
    // differ from the targets in case all lead to the same parts.
    Parts parts = testing::vsdxParts(sampleDrawing());
    // The target is absolute, holds a "." segment and spells Document with a capital D, while the
    // part is stored under a lower-case name.
    part(parts, QStringLiteral("_rels/.rels")).content.replace("Target='visio/document.xml'", "Target='/visio/./Document.xml'");
    part(parts, QStringLiteral("visio/pages/_rels/pages.xml.rels"))
        .content.replace("Target='page2.xml'", "Target='../pages/page%20two.xml'");
    // The stored name has a space, which the relationship reaches through %20 and a "../pages/"
    // detour.
    part(parts, page2).name = QStringLiteral("visio/pages/page two.xml");
    const ReadResult result = readDrawingData(testing::writeZip(parts));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.drawing.pages.size(), 2u);
}

// Every form a relationship target takes leads to the same part: relative
// or absolute, with "." and ".." and empty segments, percent-encoded, in
// another letter case.
TEST(ZipPackage, RelationshipTargetsOfEveryFormLeadToTheirPart)
{
    // From visio/pages, "../../visio/pages/page2.xml" climbs past the package root. Because it
    // must still resolve, ".." at the root stays at the root. Empty segments and "sub/.." must
    // collapse the same way.
    const char *targets[] = {"page2.xml",      "./page2.xml",          "../pages/page2.xml", "/visio/pages/page2.xml",
                             "%70age2.xml",    ".//page2.xml",         "sub/../page2.xml",   "PAGE2.xml",
                             "../../visio/pages/page2.xml", "/visio//pages/./page2.xml"};
    for (const char *target : targets) {
        SCOPED_TRACE(target);
        Parts parts = testing::vsdxParts(sampleDrawing());
        part(parts, QStringLiteral("visio/pages/_rels/pages.xml.rels"))
            .content.replace("Target='page2.xml'", QByteArray("Target='") + target + "'");
        const ReadResult result = readDrawingData(testing::writeZip(parts));
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        ASSERT_EQ(result.drawing.pages.size(), 2u);
        // "hello" on the second page shows that page2.xml itself was read, not some other part.
        EXPECT_EQ(result.drawing.pages[1].shapes.at(0).text, QStringLiteral("hello"));
    }
}

// A relationship's attributes count once each, the first of a name; of two
// relationships with one ID, a list part follows the last; one whose
// target is external is left out.
TEST(ZipPackage, RelationshipsTakeTheFirstAttributeAndTheLastOfAnId)
{
    const QString rels = QStringLiteral("visio/pages/_rels/pages.xml.rels");
    const struct {
        const char *what;
        const char *from;
        const char *to;
        bool reads;
    } cases[] = {
        {"a second Target is ignored", "Target='page2.xml'", "Target='page2.xml' Target='gone.xml'", true},
        {"the first Target counts", "Target='page2.xml'", "Target='gone.xml' Target='page2.xml'", false},
        {"the last relationship of an ID counts", "<Relationship Id='rId2'",
         "<Relationship Id='rId2' Type='x' Target='gone.xml'/><Relationship Id='rId2'", true},
        {"an earlier one does not", "Target='page2.xml'/>", "Target='page2.xml'/><Relationship Id='rId2' Type='x' Target='gone.xml'/>",
         false},
        {"an external target is no part", "Target='page2.xml'", "Target='page2.xml' TargetMode='External'", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Parts parts = testing::vsdxParts(sampleDrawing());
        QByteArray &content = part(parts, rels).content;
        // Asserting that the text is present means a change to the writer cannot turn the replace
        // into a silent no-op and let the case pass.
        ASSERT_TRUE(content.contains(c.from));
        content.replace(c.from, c.to);
        const ReadResult result = readDrawingData(testing::writeZip(parts));
        // Only success or failure is compared. In the failing cases the relationship that counts
        // leads to gone.xml or is external, so page 2 is not found.
        EXPECT_EQ(result.ok(), c.reads) << result.message.toStdString();
    }
}

TEST(ZipPackage, PartsTheReaderDoesNotNeedAreSkipped)
{
    Parts parts = testing::vsdxParts(sampleDrawing());
    // A malformed XML part and a binary thumbnail are added. The read still succeeds, so parts the
    // reader has no use for are never parsed.
    parts.push_back({QStringLiteral("visio/windows.xml"), "<not even <xml", Compression::Deflated, {}, {}, {}});
    parts.push_back({QStringLiteral("docProps/thumbnail.emf"), QByteArray(1000, '\x01'), Compression::Stored, {}, {}, {}});
    // An unknown element with a nested child before <Shapes> must be skipped whole, leaving the
    // shapes after it to read normally.
    part(parts, page2).content.replace("<Shapes>", "<Unknown a='1'><Nested/></Unknown><Shapes>");
    const ReadResult result = readDrawingData(testing::writeZip(parts));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.drawing.pages[1].shapes.at(0).text, QStringLiteral("hello"));
}

// Content of every size class an entry comes in, from none to several
// deflate blocks, some of it barely compressible.
QByteArray sampleContent(std::size_t size)
{
    // Every byte is overwritten below, so the array starts uninitialised.
    QByteArray content(qsizetype(size), Qt::Uninitialized);
    // A fixed seed makes the content identical on every run and in every thread. Each step is a
    // linear congruential update of the state.
    std::uint32_t state = 12345;
    for (char &c : content) {
        state = state * 1103515245u + 12345u;
        // About one byte in three takes an arbitrary value from the state, and the rest are one of
        // the seven letters 'a'–'g'. That mix compresses only partly.
        c = (state >> 24) % 3 == 0 ? char(state >> 16) : 'a' + char(state % 7);
    }
    return content;
}

// One entry, read back through the archive alone: its content, or the
// message of the error it raised.
QString readSingleEntry(const ZipPart &entry)
{
    // Content is returned as hex, so content and error message share one QString type and a
    // mismatch prints readable bytes.
    const QByteArray bytes = testing::writeZip({entry});
    try {
        ZipArchive archive(bytes);
        return QString::fromLatin1(archive.read(archive.entries().at(0)).toHex());
    } catch (const ReadError &e) {
        return e.message();
    }
}

TEST(ZipArchive, DeflatedEntriesOfEverySizeReadBackExactly)
{
    // Sizes run from empty and one or two bytes, through either side of 65536, up to 300,000 bytes
    // spanning several deflate blocks.
    for (const std::size_t size : {0u, 1u, 2u, 1000u, 65535u, 65536u, 300'000u}) {
        SCOPED_TRACE(size);
        const QByteArray content = sampleContent(size);
        EXPECT_EQ(readSingleEntry({QStringLiteral("part.xml"), content, Compression::Deflated, {}, {}, {}}),
                  QString::fromLatin1(content.toHex()));
    }
}

// Each fault of a deflated entry is named for what it is, whatever reads
// the compressed bytes.
TEST(ZipArchive, InflationFaultsAreNamedForWhatTheyAre)
{
    const QString name = QStringLiteral("visio/pages/page1.xml");
    const QByteArray content = sampleContent(20'000);
    // The stream inflates to the 20,000 sample bytes plus 5000 'y' characters, so stream.size is
    // 25,000. Each case below changes one thing about it.
    const testing::DeflatedStream stream = testing::deflateRepeated(content, "y", 5000, "");
    // Each case gets a fresh copy of the entry, so one case's change never reaches another.
    const auto withStream = [&](const std::function<void(ZipPart &)> &change) {
        ZipPart entry = testing::repeatedPart(name, stream);
        change(entry);
        return entry;
    };
    const struct {
        const char *what;
        ZipPart entry;
        const char *message;
    } cases[] = {
        {"recorded size one short", withStream([&](ZipPart &e) { e.recordedSize = stream.size - 1; }),
         " inflates to more than its recorded size"},
        {"recorded size one over", withStream([&](ZipPart &e) { e.recordedSize = stream.size + 1; }),
         " is damaged (inflated size differs from the recorded size)"},
        {"recorded size beyond what the bytes can hold",
         withStream([&](ZipPart &e) { e.recordedSize = std::uint64_t(e.deflatedData->size()) * 2000; }),
         " is damaged (inflated size differs from the recorded size)"},
        {"compressed data cut short", withStream([&](ZipPart &e) { e.deflatedData->chop(e.deflatedData->size() / 3); }),
         " is truncated (the compressed data ends early)"},
        {"a block of the reserved type", withStream([&](ZipPart &e) { (*e.deflatedData)[0] = char(0x07); }),
         " is damaged (invalid compressed data)"},
        {"wrong CRC-32", withStream([&](ZipPart &e) { e.recordedCrc = stream.crc ^ 1u; }),
         " fails its checksum (CRC-32)"},
        {"beyond the part cap", withStream([&](ZipPart &e) { e.recordedSize = limits::maxInflatedPartSize + 1; }),
         " is larger than 128 MB once inflated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every message starts with "the part " and the entry's name.
        EXPECT_EQ(readSingleEntry(c.entry), QStringLiteral("the part ") + name + QString::fromUtf8(c.message));
    }
}

// Entries are found by name whatever its letter case; of two entries whose
// names differ only in case, the first one stored is the one found.
TEST(ZipArchive, FindsEntriesByNameRegardlessOfCase)
{
    // Builds a stored entry whose data is kept unchanged.
    const auto stored = [](const char *name, const char *content) {
        return ZipPart{QString::fromUtf8(name), content, Compression::Stored, {}, {}, {}};
    };
    // Two names differ only in case, and "Visio/Pages/Page1.xml" is stored first. The ä in the
    // lookup must match the stored Ä, so case folding reaches beyond ASCII.
    const QByteArray bytes = testing::writeZip({stored("b.xml", "b"), stored("Visio/Pages/Page1.xml", "first"),
                                                stored("visio/pages/page1.XML", "second"), stored("a.xml", "a"),
                                                stored("visio/Ärger.xml", "umlaut")});
    ZipArchive archive(bytes);
    const struct {
        const char *name;
        const char *content;  // null: not found
    } cases[] = {
        {"visio/pages/page1.xml", "first"}, {"VISIO/PAGES/PAGE1.XML", "first"}, {"A.xml", "a"},
        {"b.xml", "b"},  {"visio/ärger.xml", "umlaut"}, {"visio/pages/page2.xml", nullptr},
        {"", nullptr},   {"c.xml", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ZipEntry *entry = archive.find(QString::fromUtf8(c.name));
        // A null content means the lookup must find nothing; that covers the empty name and names
        // never stored.
        if (!c.content) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(archive.read(*entry), QByteArray(c.content));
    }
}

// Threads inflate their entries side by side, each with its own state.
TEST(ZipArchive, ThreadsInflateSideBySide)
{
    // Four contents of 50,000, 57,000, 64,000 and 71,000 bytes, each read by two threads.
    std::vector<QByteArray> contents;
    for (std::size_t i = 0; i < 4; ++i)
        contents.push_back(sampleContent(50'000 + 7000 * i));
    std::vector<QString> results(contents.size() * 2);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        // Each thread writes only its own slot of results and reads contents without changing it.
        // Every round builds a fresh archive, so any shared inflation state would show up as wrong
        // bytes.
        threads.emplace_back([&, t] {
            const QByteArray &content = contents[t % contents.size()];
            for (int round = 0; round < 20; ++round)
                results[t] = readSingleEntry({QStringLiteral("part.xml"), content, Compression::Deflated, {}, {}, {}});
        });
    }
    // Results are checked only after all threads are joined, so no slot is still being written.
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t t = 0; t < results.size(); ++t)
        EXPECT_EQ(results[t], QString::fromLatin1(contents[t % contents.size()].toHex())) << t;
}

}  // namespace
}  // namespace velmora::drawing
