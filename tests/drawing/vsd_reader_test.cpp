// The binary drawing reader over fixtures the project writes itself: pages
// in the document's order with their names, top-level shapes in order,
// groups, masters, fields and 8-bit text, in both layouts and with and
// without compression; and damaged documents as errors, never crashes.
#include "cfb_writer.h"
#include "drawing/drawing.h"
#include "drawing/reader.h"
#include "drawing/vsd/records.h"
#include "drawing/vsd/stream.h"
#include "drawing/vsd/vsdreader.h"
#include "mutation.h"
#include "vsd_writer.h"

#include <gtest/gtest.h>

#include <random>

#include <QtEndian>

using namespace velmora::drawing;
using namespace velmora::testing;

namespace {

// One layout the fixture is run in: the version handed to the fixture writer and whether the
// document stream is compressed. Each VsdLayouts test runs once for every value listed in
// INSTANTIATE_TEST_SUITE_P.
struct Variant {
    int version;
    bool compressed;
};

// Parameterised fixture. plan() starts each test from a plan that carries only the current
// variant, and read() writes that plan and reads it back, so a test only fills in pages, masters
// and fields.
class VsdLayouts : public ::testing::TestWithParam<Variant> {
protected:
    // Builds a fresh plan on every call, so pages set by one test never reach another.
    VsdDocumentPlan plan() const
    {
        VsdDocumentPlan s;
        s.version = GetParam().version;
        s.compressed = GetParam().compressed;
        return s;
    }

    // Writes the plan as a whole file and reads the bytes back through readDrawingData. A failed
    // read is only a non-fatal EXPECT, and the drawing it returns may then be empty, so callers
    // ASSERT on page and shape counts before they index.
    static Drawing read(const VsdDocumentPlan &s)
    {
        const ReadResult r = readDrawingData(writeVsdFile(s));
        EXPECT_TRUE(r.ok()) << r.message.toStdString();
        return r.drawing;
    }
};

// Gathers shape texts in order, one level deep only. Members are compared by calling it again on a
// shape's members.
std::vector<QString> texts(const std::vector<Shape> &shapes)
{
    std::vector<QString> out;
    for (const Shape &s : shapes)
        out.push_back(s.text);
    return out;
}

// Checks that the reader follows the document's page list and not the order in which pages are
// stored, and that it keeps each page's background flag.
TEST_P(VsdLayouts, PagesComeInDocumentOrderWithNamesAndKinds)
{
    VsdDocumentPlan s = plan();
    // Each page is a triple of name, background flag and shapes. Back is the only background page,
    // and Last has no shapes at all.
    s.pages = {{QStringLiteral("Front"), false, {VsdShapePlan::withText(QStringLiteral("one"))}},
               {QStringLiteral("Back"), true, {VsdShapePlan::withText(QStringLiteral("two"))}},
               {QStringLiteral("Last"), false, {}}};
    // Lists the written pages as index 2, then 0, then 1, so the expected order is Last, Front,
    // Back. The indices below are checked against that order.
    s.pageOrder = {2, 0, 1};
    const Drawing d = read(s);
    ASSERT_EQ(d.pages.size(), 3u);
    EXPECT_EQ(d.pages[0].name, QStringLiteral("Last"));
    EXPECT_EQ(d.pages[1].name, QStringLiteral("Front"));
    EXPECT_EQ(d.pages[2].name, QStringLiteral("Back"));
    EXPECT_FALSE(d.pages[1].background);
    EXPECT_TRUE(d.pages[2].background);
    // A page with no shapes reads as an empty list, not as an error.
    EXPECT_TRUE(d.pages[0].shapes.empty());
    EXPECT_EQ(texts(d.pages[1].shapes), std::vector<QString>{QStringLiteral("one")});
}

TEST_P(VsdLayouts, GroupsKeepOwnTextAndMembersInOrder)
{
    VsdDocumentPlan s = plan();
    // A group with no text of its own, nested inside another group, so members go two levels deep.
    VsdShapePlan inner = VsdShapePlan::groupOf({VsdShapePlan::withText(QStringLiteral("deep"))});
    s.pages = {{QStringLiteral("P"), false,
                {VsdShapePlan::withText(QStringLiteral("first")),
                 VsdShapePlan::groupOf({VsdShapePlan::withText(QStringLiteral("m1")), inner,
                                        VsdShapePlan::withText(QStringLiteral("m2"))},
                                       QStringLiteral("group label")),
                 VsdShapePlan::withText(QStringLiteral("last"))}}};
    const Drawing d = read(s);
    ASSERT_EQ(d.pages.size(), 1u);
    const auto &shapes = d.pages[0].shapes;
    EXPECT_EQ(texts(shapes), (std::vector<QString>{QStringLiteral("first"), QStringLiteral("group label"),
                                                   QStringLiteral("last")}));
    ASSERT_EQ(shapes[1].members.size(), 3u);
    // The nested group shows as an empty text between m1 and m2, because it has no text of its
    // own.
    EXPECT_EQ(texts(shapes[1].members), (std::vector<QString>{QStringLiteral("m1"), QString(), QStringLiteral("m2")}));
    EXPECT_EQ(texts(shapes[1].members[1].members), std::vector<QString>{QStringLiteral("deep")});
    EXPECT_TRUE(shapes[0].members.empty());
}

TEST_P(VsdLayouts, InstancesWithoutTextShowTheirMastersText)
{
    VsdDocumentPlan s = plan();
    // Master texts by index. instanceOf(n) refers to masters[n].
    s.masters = {QStringLiteral("from master A"), QStringLiteral("from master B")};
    VsdShapePlan own = VsdShapePlan::instanceOf(0);
    own.text = QStringLiteral("own text");
    // Its text is set explicitly to an empty string. The expected results show that this hides the
    // master's text, while an instance that sets nothing shows it.
    VsdShapePlan emptied = VsdShapePlan::instanceOf(1);
    emptied.text = QString();
    s.pages = {{QStringLiteral("P"), false,
                {VsdShapePlan::instanceOf(1), own, emptied, VsdShapePlan::instanceOf(0), VsdShapePlan::instanceOf(7)}}};
    const Drawing d = read(s);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(texts(d.pages[0].shapes),
              (std::vector<QString>{QStringLiteral("from master B"), QStringLiteral("own text"), QString(),
                                    QStringLiteral("from master A"), QString()}));
}

TEST_P(VsdLayouts, FieldsShowTheirDisplayedValues)
{
    VsdDocumentPlan s = plan();
    // From version 11 on, text is stored wide and U+FFFC marks each field. Older layouts store
    // 8-bit text with byte 0x1e as the mark. Fields fill the marks in the order they are listed.
    const bool wide = s.version >= 11;
    VsdShapePlan shape;
    if (wide)
        shape.text = QStringLiteral("by \uFFFC, width \uFFFC.");
    else
        shape.text8 = QByteArray("by \x1e, width \x1e.");
    // The number field uses the same cell type and format that the fields test shows as 2.54 cm.
    shape.fields = {VsdFieldPlan::text(QStringLiteral("Ann Author")), VsdFieldPlan::number(1.0, 69, 7)};
    s.pages = {{QStringLiteral("P"), false, {shape}}};
    const Drawing d = read(s);
    ASSERT_EQ(d.pages.size(), 1u);
    ASSERT_EQ(d.pages[0].shapes.size(), 1u);
    EXPECT_EQ(d.pages[0].shapes[0].text, QStringLiteral("by Ann Author, width 2.54 cm."));
}

// The master's field has cell type 40 and no format, which shows as a short date. The instance's
// own value has cell type 32 and would otherwise show as a plain number, yet it reads as 6/1/2003.
// An instance with no fields of its own shows the master's value.
TEST_P(VsdLayouts, InstanceFieldValuesShowInTheirMastersFormat)
{
    VsdDocumentPlan s = plan();
    VsdShapePlan master;
    if (s.version >= 11)
        master.text = QStringLiteral("due \uFFFC");
    else
        master.text8 = QByteArray("due \x1e");
    master.fields = {VsdFieldPlan::number(38686.3333, 40, -1)};
    VsdShapePlan instance = VsdShapePlan::instanceOf(0);
    instance.fields = {VsdFieldPlan::number(37773.3333, 32, -1)};
    s.masters = {master};
    s.pages = {{QStringLiteral("P"), false, {VsdShapePlan::instanceOf(0), instance}}};
    const Drawing d = read(s);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(texts(d.pages[0].shapes), (std::vector<QString>{QStringLiteral("due 11/30/2005"), QStringLiteral("due 6/1/2003")}));
}

// Fields whose display goes through a format picture: areas in the square
// of their unit, degrees-minutes-seconds, a picture of the field's own
// (percent, a custom date) and a name in capitals; and the neighbours that
// must keep today's display.
TEST_P(VsdLayouts, FieldsShowThroughTheirFormatPictures)
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double squareInchesPerSquareMeter = 1.0 / (0.0254 * 0.0254);
    constexpr double march5th2024 = 45356.0;
    const struct {
        const char *what;
        VsdFieldPlan field;
        const char *shown;
    } cases[] = {
        {"acres", VsdFieldPlan::area(2 * 43560.0 * 144.0, 36, 1), "2 acres"},
        {"hectares", VsdFieldPlan::area(1e4 * squareInchesPerSquareMeter, 37, 1), "1 hectares"},
        {"square centimetres", VsdFieldPlan::area(1.0, 69, 1), "6.4516 cm^2"},
        {"square inches", VsdFieldPlan::area(1.5, 65, 1), "1.5 in^2"},
        {"square feet", VsdFieldPlan::area(288.0, 66, 1), "2 ft^2"},
        {"square kilometres", VsdFieldPlan::area(1e6 * squareInchesPerSquareMeter, 72, 1), "1 km^2"},
        {"square miles", VsdFieldPlan::area(63360.0 * 63360.0, 68, 1), "1 mi^2"},
        {"degrees-minutes-seconds", VsdFieldPlan::number((130 + 49 / 60.0 + 9 / 3600.0) * pi / 180, 82, 1),
         "130\u00B049'9\""},
        {"one second of arc", VsdFieldPlan::number(pi / 648000, 82, -1), "0\u00B00'1\""},
        {"degrees-minutes-seconds in whole degrees", VsdFieldPlan::number(pi / 6, 82, 12), "30 deg"},
        {"percent picture", VsdFieldPlan::pictured(1.0, 32, QStringLiteral("<,%>0.00u")), "100.00%"},
        {"custom date picture", VsdFieldPlan::pictured(march5th2024, 40, QStringLiteral("{{dd.MM.yyyy}}")),
         "05.03.2024"},
        {"date picture among the shape's names", VsdFieldPlan::namedPicture(march5th2024, 40, QStringLiteral("{{yy-MM-dd}}")),
         "24-03-05"},
        {"a number through a date picture among the names",
         VsdFieldPlan::namedPicture(march5th2024, 32, QStringLiteral("{{dddd, d. MMMM yyyy}}")), "Tuesday, 5. March 2024"},
        {"other pictures keep the format number's display",
         VsdFieldPlan::pictured(1.0, 32, QStringLiteral("U #,##0.00")), "1"},
        {"capitals", VsdFieldPlan::text(QStringLiteral("Ann \u00C9mile"), 39), "ANN \u00C9MILE"},
        {"other text formats keep the name", VsdFieldPlan::text(QStringLiteral("Ann Author"), 38), "Ann Author"},
        {"lengths keep their display", VsdFieldPlan::number(1.0, 69, 7), "2.54 cm"},
    };
    // One shape per case. Each shape's text is a single field mark, so its whole text is that
    // field's display.
    VsdDocumentPlan s = plan();
    std::vector<VsdShapePlan> shapes;
    for (const auto &c : cases) {
        VsdShapePlan shape;
        if (s.version >= 11)
            shape.text = QStringLiteral("\uFFFC");
        else
            shape.text8 = QByteArray("\x1e");
        shape.fields = {c.field};
        shapes.push_back(shape);
    }
    s.pages = {{QStringLiteral("P"), false, shapes}};
    const Drawing d = read(s);
    ASSERT_EQ(d.pages.size(), 1u);
    // The shapes come back in case order, so shape i is checked against case i.
    ASSERT_EQ(d.pages[0].shapes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(d.pages[0].shapes[i].text, QString::fromUtf8(cases[i].shown)) << cases[i].what;
}

// The four variants cover both layouts, each with and without compression. The name generator
// turns them into suite names such as V11Compressed or V6.
INSTANTIATE_TEST_SUITE_P(Layouts, VsdLayouts,
                         ::testing::Values(Variant{11, false}, Variant{11, true}, Variant{6, false}, Variant{6, true}),
                         [](const auto &info) {
                             return QStringLiteral("V%1%2")
                                 .arg(info.param.version)
                                 .arg(info.param.compressed ? QStringLiteral("Compressed") : QString())
                                 .toStdString();
                         });

// Like the fixture's read(), for tests that are not parameterised and build their own plan.
Drawing readOne(const VsdDocumentPlan &s)
{
    const ReadResult r = readDrawingData(writeVsdFile(s));
    EXPECT_TRUE(r.ok()) << r.message.toStdString();
    return r.drawing;
}

TEST(VsdText, ParagraphsAndTheFinalMarkAsTheModelWantsThem)
{
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("two\nlines"), QStringLiteral("two\nlines")},
        {QStringLiteral("ends in a break\n"), QStringLiteral("ends in a break\n")},  // only one mark goes
        {QStringLiteral("cr\r\nlf"), QStringLiteral("cr\nlf")},
        {QString(), QString()},
        {QStringLiteral("emoji \U0001F600 here"), QStringLiteral("emoji \U0001F600 here")},
        // The engine's one rule for text (bytes.h), as in the XML readers.
        {QStringLiteral("cr\r\u2029ps"), QStringLiteral("cr\n\nps")},
        {QStringLiteral("lone ") + QChar(0xd800) + QStringLiteral("x"), QStringLiteral("lone \ufffdx")},
        {QStringLiteral("\ufeffmarked"), QStringLiteral("marked")},
    };
    // Each case is written as its own document holding a single shape, so one bad case cannot
    // affect another.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        VsdDocumentPlan s;
        s.pages = {{QStringLiteral("P"), false, {VsdShapePlan::withText(c.stored)}}};
        const Drawing d = readOne(s);
        ASSERT_EQ(d.pages.size(), 1u);
        ASSERT_EQ(d.pages[0].shapes.size(), 1u);
        EXPECT_EQ(d.pages[0].shapes[0].text, c.shown);
    }
}

TEST(VsdText, EightBitTextUsesTheCodePageOfItsFont)
{
    const struct {
        unsigned charset;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {0, QByteArray("caf\xe9 \x80"), QStringLiteral("caf\u00e9 \u20ac")},
        // codes the code page leaves undefined stand for themselves
        {0, QByteArray("\x81\x8d\x9f\xff"), QStringLiteral("\u0081\u008d\u0178\u00ff")},
        {204, QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2"), QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442")},
        {161, QByteArray("\xe1\xe2\xe3"), QStringLiteral("\u03b1\u03b2\u03b3")},
        {238, QByteArray("\xb3\xf3" "d\x9f"), QStringLiteral("\u0142\u00f3d\u017a")},
        {162, QByteArray("\xfe\xfd"), QStringLiteral("\u015f\u0131")},
        {128, QByteArray("\x93\xfa\x96\x7b"), QStringLiteral("\u65e5\u672c")},
        {134, QByteArray("\xd6\xd0\xce\xc4"), QStringLiteral("\u4e2d\u6587")},
    };
    // Version 6 is chosen so that text8 is stored as 8-bit bytes. The charset set on the shape
    // decides how those bytes are read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.charset);
        VsdDocumentPlan s;
        s.version = 6;
        VsdShapePlan shape;
        shape.text8 = c.bytes;
        shape.charset = c.charset;
        s.pages = {{QStringLiteral("P"), false, {shape}}};
        const Drawing d = readOne(s);
        ASSERT_EQ(d.pages.size(), 1u);
        ASSERT_EQ(d.pages[0].shapes.size(), 1u);
        EXPECT_EQ(d.pages[0].shapes[0].text, c.shown);
    }
}

// Index records come in any order and may name an element twice: the last
// value set counts, whether looked up before or after more are set, and a
// big table of ids from 0 up is as good as a small one.
TEST(VsdIdMap, TheLastValueOfAnIdCountsInAnyOrder)
{
    // set() may be called for an id that is already there; a later call replaces the earlier
    // value.
    vsd::IdMap<int> map;
    for (const auto &[id, value] : std::vector<std::pair<std::uint32_t, int>>{{3, 30}, {1, 10}, {3, 31}, {2, 20}})
        map.set(id, value);
    // find() gives a pointer to the value, or null for an id never set. -1 stands for absent here.
    const auto valueOf = [&](std::uint32_t id) { return map.find(id) ? *map.find(id) : -1; };
    EXPECT_EQ(valueOf(3), 31);
    EXPECT_EQ(valueOf(1), 10);
    EXPECT_EQ(valueOf(2), 20);
    EXPECT_EQ(valueOf(0), -1);
    EXPECT_EQ(valueOf(4), -1);
    // Sets the smallest id after look-ups have already been made, to check that later sets are
    // still seen.
    map.set(0, 0);  // after a look-up, and before the ids already there
    map.set(2, 21);
    EXPECT_EQ(valueOf(0), 0);
    EXPECT_EQ(valueOf(2), 21);
    EXPECT_EQ(valueOf(3), 31);

    vsd::IdMap<std::uint32_t> big;
    // Counts down: the test `id-- > 0` runs before the body, so the body sees 4999 first and 0
    // last. That fills ids 0 to 4999 in descending order.
    for (std::uint32_t id = 5000; id-- > 0;)
        big.set(id, id * 2);
    // An id far beyond the run of ids from 0 up.
    big.set(70000, 1);
    EXPECT_EQ(*big.find(4999), 9998u);
    EXPECT_EQ(*big.find(0), 0u);
    EXPECT_EQ(*big.find(70000), 1u);
    // 5000 lies just past the filled run and was never set.
    EXPECT_EQ(big.find(5000), nullptr);
}

TEST(VsdFormat, RecognisesBinaryDrawingsByContent)
{
    const vsd::VsdReader reader;
    VsdDocumentPlan s;
    s.pages = {{QStringLiteral("P"), false, {}}};
    // Both a whole compound file and the bare document stream are recognised.
    EXPECT_TRUE(reader.recognises(writeVsdFile(s)));
    EXPECT_TRUE(reader.recognises(writeVisioDocument(s)));
    // A compound file holding only a different stream is not recognised, and neither is a zip
    // signature.
    EXPECT_FALSE(reader.recognises(writeCompoundFile({{QStringLiteral("WordDocument"), QByteArray(10, 'x')}}).bytes));
    EXPECT_FALSE(reader.recognises(QByteArray("PK\x03\x04 not a compound file")));

    // The document stream alone reads like the whole file.
    const ReadResult bare = readDrawingData(writeVisioDocument(s));
    ASSERT_TRUE(bare.ok()) << bare.message.toStdString();
    EXPECT_EQ(bare.drawing.pages.size(), 1u);

    // Read as a whole file, that same kind of compound file is reported as NotADrawing rather than
    // Damaged.
    const ReadResult other = readDrawingData(writeCompoundFile({{QStringLiteral("Workbook"), QByteArray(10, 'x')}}).bytes);
    EXPECT_EQ(other.status, ReadStatus::NotADrawing);

    // A compound file too damaged to list its streams is a damaged drawing,
    // not some other kind of file.
    const ReadResult cut = readDrawingData(writeVsdFile(s).first(600));
    EXPECT_EQ(cut.status, ReadStatus::Damaged) << cut.message.toStdString();
}

// Writes v little-endian at offset `at`, in place, without growing the array. The offset plus four
// must therefore already lie inside it.
void put32(QByteArray &b, qsizetype at, std::uint32_t v) { qToLittleEndian(v, b.data() + at); }

// A small document with two pages, a background page, a master and a group that holds an instance.
// It returns only the document stream, so the damage tests can change its bytes before wrapping
// them in a compound file.
QByteArray sampleDocument(bool compressed)
{
    VsdDocumentPlan s;
    s.compressed = compressed;
    s.masters = {QStringLiteral("master")};
    s.pages = {{QStringLiteral("A"), false,
                {VsdShapePlan::withText(QStringLiteral("alpha")),
                 VsdShapePlan::groupOf({VsdShapePlan::instanceOf(0)}, QStringLiteral("g"))}},
               {QStringLiteral("B"), true, {VsdShapePlan::withText(QStringLiteral("beta"))}}};
    return writeVisioDocument(s);
}

// The byte offsets used here are the header fields that each case's label names. The first case
// must read as NotADrawing and every other case as Damaged.
TEST(VsdDamage, BrokenDocumentsAreErrorsWithAShortMessage)
{
    const struct {
        const char *what;
        void (*apply)(QByteArray &);
        ReadStatus status;
    } cases[] = {
        {"unknown version", [](QByteArray &d) { d[0x1A] = 42; }, ReadStatus::NotADrawing},
        {"signature", [](QByteArray &d) { d[3] = 'x'; }, ReadStatus::Damaged},
        {"trailer beyond the stream", [](QByteArray &d) { put32(d, 0x24 + 8, 0x7FFFFFF0); }, ReadStatus::Damaged},
        {"trailer longer than the stream", [](QByteArray &d) { put32(d, 0x24 + 12, 0x7FFFFFF0); }, ReadStatus::Damaged},
        {"trailer not a list", [](QByteArray &d) { d[0x24 + 16] = char(0x40); }, ReadStatus::Damaged},
        {"trailer points at itself", [](QByteArray &d) {
             // Its first child pointer (the name list) now names the trailer.
             const std::uint32_t at = qFromLittleEndian<std::uint32_t>(d.constData() + 0x24 + 8);
             // The trailer's offset and length, read from the header fields that the earlier cases
             // overwrite.
             const std::uint32_t len = qFromLittleEndian<std::uint32_t>(d.constData() + 0x24 + 12);
             put32(d, at + 16, 0x27);
             // The child pointer's offset and length are set to the trailer's own, so following
             // that pointer comes back to the trailer.
             put32(d, at + 24, at);
             put32(d, at + 28, len);
             d[at + 32] = char(0x50);
         }, ReadStatus::Damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, then wraps it as the VisioDocument stream of a compound
        // file.
        QByteArray doc = sampleDocument(false);
        c.apply(doc);
        const ReadResult r = readDrawingData(writeCompoundFile({{QStringLiteral("VisioDocument"), doc}}).bytes);
        EXPECT_EQ(r.status, c.status) << r.message.toStdString();
        EXPECT_TRUE(keepsThePromise(r));
    }
}

// Every prefix and many single-byte changes of a document end in pages or an
// error: never a crash, a hang or a runaway allocation (the sanitizer build
// runs this too).
TEST(VsdDamage, SurvivesTruncationAndCorruptionAnywhere)
{
    // Both settings are covered, since a compressed stream goes through inflate before its records
    // are read.
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
        const QByteArray doc = sampleDocument(compressed);
        Mutations cuts;
        cuts.cutStep = 7;
        // The truncated copies are wrapped in a compound file before they are read. Requiring at
        // least one refusal means the test cannot pass if every input is simply accepted.
        const MutationTally cut = expectMutantsHandled(doc, cuts, [](const QByteArray &bytes) {
            return readDrawingData(writeCompoundFile({{QStringLiteral("VisioDocument"), bytes}}).bytes);
        });
        EXPECT_GT(cut.refused, 0);
        Mutations changes;
        changes.byteFrom = 0x1B;
        changes.byteStep = 1;
        changes.byteValues = QByteArray("\x00\xFF\x80\x05", 4);
        const MutationTally changed = expectMutantsHandled(doc, changes);
        // Both counts must be positive: some changed bytes still read and some are refused.
        EXPECT_GT(changed.read, 0);
        EXPECT_GT(changed.refused, 0);
    }
}

// A page stream that the page list names again and again costs no more than
// the engine's caps allow, and ends with an error, not exhausted memory.
TEST(VsdDamage, SharedStreamsCannotMultiplyWithoutBound)
{
    VsdDocumentPlan s;
    VsdPagePlan page{QStringLiteral("P"), false, {}};
    for (int i = 0; i < 50; ++i)
        page.shapes.push_back(VsdShapePlan::withText(QStringLiteral("shared text %1").arg(i)));
    s.pages = {page};
    // With 50 shapes per page, 30000 repeats make the 1.5 million shapes. The result is TooLarge
    // with no pages at all, not a partial drawing.
    s.repeatFirstPage = 30000;  // 1.5 million shapes in all
    const ReadResult r = readDrawingData(writeVsdFile(s));
    EXPECT_EQ(r.status, ReadStatus::TooLarge) << r.message.toStdString();
    EXPECT_TRUE(r.drawing.pages.empty());

    s.repeatFirstPage = 3;  // a few repeats are pages like any other
    const ReadResult few = readDrawingData(writeVsdFile(s));
    ASSERT_TRUE(few.ok()) << few.message.toStdString();
    // The first page plus three repeats makes four pages.
    EXPECT_EQ(few.drawing.pages.size(), 4u);
}

TEST(VsdInflate, UndoesTheStreamCompression)
{
    QByteArray data;
    // The first 40 bytes of every 97 are 'a' and the rest vary, so the data packs smaller without
    // being a single run.
    for (int i = 0; i < 20000; ++i)
        data.append(char(i % 97 < 40 ? 'a' : (i * 13) & 0xff));
    const QByteArray packed = velmora::testing::packVisioStream(data);
    EXPECT_LT(packed.size(), data.size());
    // The 1 MiB cap lies far above the 20000 bytes expected.
    EXPECT_EQ(vsd::inflate(packed, 1u << 20), data);
    // A reference that reaches back before the first byte reads zeros.
    EXPECT_EQ(vsd::inflate(QByteArray("\x00\x00\x01", 3), 100), QByteArray(4, '\0'));
}

// The format read the plain way: a 4096-byte window of zeros that every
// output byte also goes into, references read from it byte by byte.
QByteArray inflateThroughWindow(QByteArrayView packed)
{
    QByteArray out;
    unsigned char window[4096] = {};
    unsigned pos = 0;
    qsizetype at = 0;
    while (at < packed.size()) {
        // Each bit of the flags byte, lowest first, tells whether the next item is one literal
        // byte (set) or a two-byte reference (clear).
        const unsigned flags = std::uint8_t(packed[at++]);
        // The loop also stops at the end of the input, so a group may end partway through its
        // eight items.
        for (unsigned bit = 0; bit < 8 && at < packed.size(); ++bit) {
            if (flags & (1u << bit)) {
                window[pos++ & 4095] = std::uint8_t(packed[at]);
                out.append(packed[at++]);
                continue;
            }
            // With only one byte left for a reference, the group ends. The outer loop then reads
            // that last byte as a flags byte with nothing after it, so it adds no output.
            if (at + 2 > packed.size())
                break;
            const unsigned lo = std::uint8_t(packed[at]), hi = std::uint8_t(packed[at + 1]);
            at += 2;
            // The position takes 12 bits: the high nibble of hi gives bits 8 to 11 and lo gives
            // bits 0 to 7. The low nibble of hi is the length minus 3, so a reference copies 3 to
            // 18 bytes.
            unsigned from = ((hi & 0xF0) << 4) | lo;
            // Maps a stored position p to window index p + 18 modulo 4096. For example, p = 0
            // gives 18, p = 4090 gives 12, and p = 4078 gives 4096, which the mask below turns
            // into 0.
            from = from > 4078 ? from - 4078 : from + 18;
            // Each copied byte is written into the window before the next one is read. A reference
            // that overlaps the write position therefore repeats bytes it has just produced, and
            // one that reads unwritten slots gets zeros. For example, the bytes 00 00 01 give
            // flags 0, lo 0 and hi 1, so 4 bytes are copied from slot 18 and all are zero.
            for (unsigned j = 0; j < (hi & 15) + 3; ++j) {
                const unsigned char c = window[(from + j) & 4095];
                window[pos++ & 4095] = c;
                out.append(char(c));
            }
        }
    }
    return out;
}

// Streams of every kind of item, drawn at random: runs of literals, near
// and far references, references that overlap what they write, that reach
// back before the first byte or exactly one window back, and streams cut
// inside a reference.
TEST(VsdInflate, AgreesWithTheWindowOnStreamsOfEveryShape)
{
    // A fixed seed, so a failing round comes out the same on every run.
    std::mt19937 random(20261213);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        QByteArray packed;
        // Up to 599 groups of eight items per round.
        const int groups = int(random() % 600);
        // Each item is a literal when `random() % 8 < literalBias`, so a bias of 0 gives only
        // references and 8 gives only literals.
        const unsigned literalBias = random() % 9;  // how many of eight items tend to be literals
        for (int g = 0; g < groups; ++g) {
            unsigned flags = 0;
            for (unsigned bit = 0; bit < 8; ++bit)
                flags |= (random() % 8 < literalBias ? 1u : 0u) << bit;
            packed.append(char(flags));
            for (unsigned bit = 0; bit < 8; ++bit) {
                if (flags & (1u << bit)) {
                    // Literals are drawn from five letters, so references often land on repeated
                    // bytes.
                    packed.append(char('a' + random() % 5));
                    continue;
                }
                // window positions near the output's end, far back, or any
                const unsigned position = random() % 3 == 0 ? random() % 4096 : (random() % 40) * 97 % 4096;
                // The position's low byte comes first. Its bits 8 to 11 go into the high nibble of
                // the second byte, and a random length goes into the low nibble, matching what
                // inflateThroughWindow reads.
                packed.append(char(position & 0xff));
                packed.append(char(((position >> 4) & 0xf0) | (random() % 16)));
            }
        }
        if (round % 5 == 0 && !packed.isEmpty())
            packed.chop(1 + int(random() % 2));  // cut inside the last item
        const QByteArray expected = inflateThroughWindow(packed);
        // The 16 MiB cap lies well above the largest possible output: 599 groups × 8 items × 18
        // bytes = 86,256.
        EXPECT_EQ(vsd::inflate(packed, 1u << 24), expected);
        // Capped just below and at its size, it refuses and then gives it.
        if (!expected.isEmpty()) {
            // The cap counts output bytes and may be reached exactly: a cap equal to the size
            // gives the whole output, and one byte less throws ReadError.
            EXPECT_EQ(vsd::inflate(packed, std::uint64_t(expected.size())), expected);
            EXPECT_THROW(vsd::inflate(packed, std::uint64_t(expected.size()) - 1), ReadError);
        }
    }
}

TEST(VsdInflate, StopsAtItsCap)
{
    // 5000 identical bytes, so the packed form is far shorter than the cap of 1000 it is later
    // given. The refusal therefore depends on the output size, not the input size.
    const QByteArray packed = velmora::testing::packVisioStream(QByteArray(5000, 'z'));
    EXPECT_EQ(vsd::inflate(packed, 5000), QByteArray(5000, 'z'));
    try {
        vsd::inflate(packed, 1000);
        // Reached only if the smaller cap did not throw.
        ADD_FAILURE() << "no error";
    } catch (const ReadError &e) {
        // Exceeding the cap is reported as TooLarge, the same status the page-repeat test expects.
        EXPECT_EQ(e.status(), ReadStatus::TooLarge);
    }
}

}  // namespace
