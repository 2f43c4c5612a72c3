// The model every XML-based format must give for the same drawing: each
// description is written as a deflated package, a stored package and an XML
// drawing, and all three must read the same.
#include "drawing/drawing.h"
#include "drawing_writer.h"

#include <QStringList>

#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora::drawing {
namespace {

using testing::DrawingSpec;
using testing::MasterSpec;
using testing::PageSpec;
using testing::ShapeSpec;

// A writer for one format, with the name used in test names and failure output.
struct Format {
    const char *name;
    // write turns a DrawingSpec into the file bytes of this format.
    std::function<QByteArray(const DrawingSpec &)> write;
};

// Each test of DrawingModel runs once for each of these three writers, so the formats are held to
// one model.
const Format formats[] = {
    {"vsdx_deflated", [](const DrawingSpec &d) { return testing::writeVsdx(d, testing::Compression::Deflated); }},
    {"vsdx_stored", [](const DrawingSpec &d) { return testing::writeVsdx(d, testing::Compression::Stored); }},
    {"vdx", [](const DrawingSpec &d) { return testing::writeVdx(d); }},
};

// Lets gtest print a Format parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Format &format, std::ostream *out) { *out << format.name; }

// GetParam() gives the Format of the current run.
class DrawingModel : public ::testing::TestWithParam<Format> {
protected:
    // Writes the spec in the current format and reads it back from memory. A failed read is
    // recorded as a test failure, but whatever drawing the result holds is still returned, so
    // later checks run and report too.
    Drawing read(const DrawingSpec &spec)
    {
        ReadResult result = readDrawingData(GetParam().write(spec));
        EXPECT_TRUE(result.ok()) << result.message.toStdString();
        return std::move(result.drawing);
    }

    // The texts of a page's top-level shapes.
    static QStringList texts(const Page &page)
    {
        QStringList out;
        for (const Shape &shape : page.shapes)
            out << shape.text;
        return out;
    }
};

// Sets both name and nameU to the same value, so the reported name does not depend on which one
// the reader prefers.
PageSpec page(const QString &name, std::vector<ShapeSpec> shapes)
{
    PageSpec spec;
    spec.name = spec.nameU = name;
    spec.shapes = std::move(shapes);
    return spec;
}

// Pages must keep their stored order and background flag. The first page's name differs from its
// nameU, and name must win. The background page has only nameU, which is reported. The third has
// only name.
TEST_P(DrawingModel, PagesInStoredOrderWithDisplayedNamesAndBackgrounds)
{
    DrawingSpec spec;
    PageSpec first;
    first.nameU = QStringLiteral("Page-1");
    first.name = QStringLiteral("Seite-1");  // the localized name is what Visio shows
    PageSpec background;
    background.nameU = QStringLiteral("Background-1");
    background.background = true;
    background.shapes = {ShapeSpec::withText(QStringLiteral("on the background"))};
    PageSpec third;
    third.name = QStringLiteral("Übersicht");
    spec.pages = {first, background, third};

    const Drawing drawing = read(spec);
    ASSERT_EQ(drawing.pages.size(), 3u);
    EXPECT_EQ(drawing.pages[0].name, QStringLiteral("Seite-1"));
    EXPECT_FALSE(drawing.pages[0].background);
    EXPECT_EQ(drawing.pages[1].name, QStringLiteral("Background-1"));
    EXPECT_TRUE(drawing.pages[1].background);
    EXPECT_EQ(texts(drawing.pages[1]), QStringList{QStringLiteral("on the background")});
    EXPECT_EQ(drawing.pages[2].name, QStringLiteral("Übersicht"));
}

// A group without text of its own reports an empty text at the top level, while its members keep
// theirs at any depth. Here the depth is two. A group's own text stays with the group, not with
// its member. ShapeSpec() is a shape with no text.
TEST_P(DrawingModel, TopLevelShapesInOrderAndGroupsKeepTheirOwnText)
{
    DrawingSpec spec;
    spec.pages = {page(QStringLiteral("P"),
                       {ShapeSpec::withText(QStringLiteral("first")),
                        ShapeSpec::group({ShapeSpec::withText(QStringLiteral("member one")),
                                          ShapeSpec::group({ShapeSpec::withText(QStringLiteral("deep member"))})}),
                        ShapeSpec::group({ShapeSpec::withText(QStringLiteral("member two"))}, QStringLiteral("group text")),
                        ShapeSpec(), ShapeSpec::withText(QStringLiteral("last"))})};

    const Drawing drawing = read(spec);
    ASSERT_EQ(drawing.pages.size(), 1u);
    const Page &p = drawing.pages[0];
    EXPECT_EQ(texts(p), (QStringList{QStringLiteral("first"), QString(), QStringLiteral("group text"), QString(),
                                     QStringLiteral("last")}));
    ASSERT_EQ(p.shapes[1].members.size(), 2u);
    EXPECT_EQ(p.shapes[1].members[0].text, QStringLiteral("member one"));
    ASSERT_EQ(p.shapes[1].members[1].members.size(), 1u);
    EXPECT_EQ(p.shapes[1].members[1].members[0].text, QStringLiteral("deep member"));
    EXPECT_EQ(p.shapes[2].members.at(0).text, QStringLiteral("member two"));
}

// Master 2 is a text shape. Master 4 is a group, id 5, with members 6 and 7. An instance shows its
// master shape's text unless it has a Text of its own, even an empty one. The router's members
// point at master shapes 7 then 6, so the first gets "right label". The second overrides with
// "changed\n", reported without the final break. A missing master ("99"), or a master shape named
// with no master, gives no text.
TEST_P(DrawingModel, InstancesShowTheirMasterShapesTextUnlessTheyHaveTextOfTheirOwn)
{
    DrawingSpec spec;
    ShapeSpec masterGroup = ShapeSpec::group({ShapeSpec::withText(QStringLiteral("left label")),
                                              ShapeSpec::withText(QStringLiteral("right label"))},
                                             QStringLiteral("router"));
    masterGroup.id = QStringLiteral("5");
    masterGroup.members[0].id = QStringLiteral("6");
    masterGroup.members[1].id = QStringLiteral("7");
    spec.masters = {{QStringLiteral("2"), QStringLiteral("Box"), {ShapeSpec::withText(QStringLiteral("master text"))}},
                    {QStringLiteral("4"), QStringLiteral("Router"), {masterGroup}}};

    ShapeSpec emptyOwn = ShapeSpec::instanceOf(QStringLiteral("2"));
    emptyOwn.textXml = QString();  // an own, empty <Text/> hides the master's
    ShapeSpec ownText = ShapeSpec::withText(QStringLiteral("own text"));
    ownText.master = QStringLiteral("2");
    ShapeSpec routerInstance = ShapeSpec::instanceOf(QStringLiteral("4"));
    routerInstance.members = {ShapeSpec::instanceOf(QString(), QStringLiteral("7")),
                              ShapeSpec::instanceOf(QString(), QStringLiteral("6"))};
    routerInstance.members[1].textXml = QStringLiteral("changed\n");
    ShapeSpec removed = ShapeSpec::instanceOf(QString(), QStringLiteral("6"));
    // The deleted member is why the router reports two members, not three.
    removed.deleted = true;  // deleted from this instance: not on the page
    routerInstance.members.push_back(removed);
    spec.pages = {page(QStringLiteral("P"), {ShapeSpec::instanceOf(QStringLiteral("2")), emptyOwn, ownText,
                                             routerInstance, ShapeSpec::instanceOf(QStringLiteral("99")),
                                             ShapeSpec::instanceOf(QStringLiteral("2")),
                                             ShapeSpec::instanceOf(QString(), QStringLiteral("6"))})};

    const Drawing drawing = read(spec);
    const Page &p = drawing.pages.at(0);
    EXPECT_EQ(texts(p), (QStringList{QStringLiteral("master text"), QString(), QStringLiteral("own text"),
                                     QStringLiteral("router"), QString(), QStringLiteral("master text"), QString()}));
    ASSERT_EQ(p.shapes[3].members.size(), 2u);
    EXPECT_EQ(p.shapes[3].members[0].text, QStringLiteral("right label"));
    EXPECT_EQ(p.shapes[3].members[1].text, QStringLiteral("changed"));
}

// One case of stored Text markup and the text the shape must report for it.
struct TextCase {
    const char *what;
    QString stored;    // inner XML of <Text>
    QString reported;  // what the shape's text must be
};

// A field of an XML drawing shows the text Visio stored for it, formatted
// through its picture and unit when the drawing was saved; the raw value in
// the Field section never replaces it.
TEST_P(DrawingModel, FieldsShowTheDisplayStoredWithThem)
{
    // Each field's raw value, unit and format differ from the display stored in its fld element,
    // so the expected text can only come from that display. The display is XML-escaped because it
    // can hold quotes and other markup characters.
    const struct {
        const char *what;
        testing::FieldCellSpec field;
        QString display;
    } cases[] = {
        {"area in acres", {QStringLiteral("6272640"), QStringLiteral("AC"), QStringLiteral("0 u")},
         QStringLiteral("1 acres")},
        {"degrees-minutes-seconds", {QStringLiteral("2.2832"), QStringLiteral("DMS"), QStringLiteral("0\u00B000'00\"")},
         QStringLiteral("130\u00B049'09\"")},
        {"percent picture", {QStringLiteral("1"), QString(), QStringLiteral("0.00%")}, QStringLiteral("100.00%")},
        {"custom date picture", {QStringLiteral("45356"), QStringLiteral("DATE"), QStringLiteral("{{dd.MM.yyyy}}")},
         QStringLiteral("05.03.2024")},
        {"name in capitals", {QStringLiteral("Ann Author"), QStringLiteral("STR"), QStringLiteral("@+")},
         QStringLiteral("ANN AUTHOR")},
    };
    // All cases go on one page, one shape each, so shape i answers case i.
    DrawingSpec spec;
    PageSpec p = page(QStringLiteral("P"), {});
    for (const auto &c : cases) {
        ShapeSpec shape = ShapeSpec::withTextXml(QStringLiteral("<cp IX='0'/>%1: <fld IX='0'>%2</fld>\n")
                                                     .arg(QLatin1String(c.what), testing::escapeXml(c.display)));
        shape.fields = {c.field};
        p.shapes.push_back(shape);
    }
    spec.pages = {p};
    const Drawing drawing = read(spec);
    const std::vector<Shape> &shapes = drawing.pages.at(0).shapes;
    // The count is asserted first, so the indexed checks below stay in range.
    ASSERT_EQ(shapes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shapes[i].text, QLatin1String(cases[i].what) + QStringLiteral(": ") + cases[i].display);
}

// Markup, entities and CDATA are resolved, line breaks are unified, and one final paragraph mark
// is dropped, as normaliseText does for binary text. Spaces-only runs between cp/pp marks survive.
TEST_P(DrawingModel, StoredTextBecomesWhatTheShapeReports)
{
    const TextCase cases[] = {
        {"final paragraph mark dropped", QStringLiteral("<cp IX='0'/>Hello\n"), QStringLiteral("Hello")},
        {"only one final mark dropped", QStringLiteral("Hello\n\n"), QStringLiteral("Hello\n")},
        {"no final mark, nothing dropped", QStringLiteral("Hello"), QStringLiteral("Hello")},
        {"CR LF, CR and U+2029 become LF", QStringLiteral("a\r\nb\rc\u2029d\n"), QStringLiteral("a\nb\nc\nd")},
        {"final CR LF dropped as one mark", QStringLiteral("a\r\n"), QStringLiteral("a")},
        {"field shows its displayed value",
         QStringLiteral("<cp IX='0'/>Due <fld IX='0'>12/24/2026</fld> at <fld IX='1'>5 €</fld>\n"),
         QStringLiteral("Due 12/24/2026 at 5 €")},
        {"whitespace-only runs kept", QStringLiteral("<cp IX='0'/> <cp IX='1'/>x<pp IX='0'/>  \n"), QStringLiteral(" x  ")},
        {"entities and CDATA", QStringLiteral("a &amp; b &lt;c&gt; <![CDATA[<raw>]]>\n"), QStringLiteral("a & b <c> <raw>")},
        {"non-ASCII, lengths in UTF-16", QStringLiteral("Straße Σσς 😀 日本\n"), QStringLiteral("Straße Σσς 😀 日本")},
        {"empty text stays empty", QString(), QString()},
        {"a lone paragraph mark is empty", QStringLiteral("<cp IX='0'/>\n"), QString()},
    };
    DrawingSpec spec;
    PageSpec p = page(QStringLiteral("P"), {});
    for (const TextCase &c : cases)
        p.shapes.push_back(ShapeSpec::withTextXml(c.stored));
    spec.pages = {p};

    const Drawing drawing = read(spec);
    const std::vector<Shape> &shapes = drawing.pages.at(0).shapes;
    ASSERT_EQ(shapes.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shapes[i].text, cases[i].reported) << cases[i].what;
    // "Straße Σσς 😀 日本" is 6 + 1 + 3 + 1 + 2 + 1 + 2 = 16 UTF-16 units: the emoji counts as a
    // surrogate pair.
    EXPECT_EQ(shapes[8].text.size(), 16) << "the emoji counts as two UTF-16 code units";
}

TEST_P(DrawingModel, DrawingWithoutPagesOpensEmpty)
{
    // A spec with no pages must still read as a valid, empty drawing.
    const Drawing drawing = read(DrawingSpec{});
    EXPECT_TRUE(drawing.pages.empty());
}

// Del on a shape and on a row, Background on a page and the Invisible cell
// of a row read true and false alike, however the file spells them.
TEST_P(DrawingModel, TrueAndFalseReadAlikeInEveryAttributeAndCell)
{
    // spec.trueText is the spelling written for every true flag the writer emits: Background,
    // shape Del and row Del. The Invisible cell of row Kept gets the same text directly. When the
    // spelling means true, the page is a background, "gone" and the row Dropped disappear, and
    // Kept is hidden. When it means false, everything stays and nothing is hidden.
    struct Spelling {
        const char *text;
        bool isTrue;
    };
    const Spelling spellings[] = {{"1", true},  {"true", true},   {"TRUE", true},  {"True", true},
                                  {"0", false}, {"false", false}, {"FALSE", false}};
    for (const Spelling &spelling : spellings) {
        SCOPED_TRACE(spelling.text);
        const QString text = QString::fromLatin1(spelling.text);
        ShapeSpec master = ShapeSpec::withText(QStringLiteral("valve"));
        master.data = {testing::RowSpec::text(QStringLiteral("Kept"), QStringLiteral("k")),
                       testing::RowSpec::text(QStringLiteral("Dropped"), QStringLiteral("d"))};
        master.data[0].invisible = text;
        ShapeSpec instance = ShapeSpec::instanceOf(QStringLiteral("1"));
        testing::RowSpec dropped;
        dropped.name = QStringLiteral("Dropped");
        dropped.deleted = true;
        instance.data = {dropped};
        ShapeSpec gone = ShapeSpec::withText(QStringLiteral("gone"));
        gone.deleted = true;
        PageSpec background = page(QStringLiteral("Background-1"), {instance, gone});
        background.background = true;
        DrawingSpec spec;
        spec.trueText = text;
        spec.masters = {{QStringLiteral("1"), QStringLiteral("Valve"), {master}}};
        spec.pages = {background};

        // Shape data rows are requested, since the row checks below need them.
        ReadOptions options;
        options.data = true;
        const ReadResult result = readDrawingData(GetParam().write(spec), options);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        const Page &read = result.drawing.pages.at(0);
        EXPECT_EQ(read.background, spelling.isTrue);
        EXPECT_EQ(texts(read), spelling.isTrue ? QStringList{QStringLiteral("valve")}
                                               : (QStringList{QStringLiteral("valve"), QStringLiteral("gone")}));
        QStringList rows;
        for (const ShapeDataRow &row : read.shapes.at(0).data)
            rows << row.name + (row.hidden ? QStringLiteral(" hidden") : QString());
        EXPECT_EQ(rows, spelling.isTrue ? QStringList{QStringLiteral("Kept hidden")}
                                        : (QStringList{QStringLiteral("Kept"), QStringLiteral("Dropped")}));
    }
}

// 300 levels of nesting must be refused as TooLarge, with a message mentioning nesting and no
// partial pages.
TEST_P(DrawingModel, GroupsNestedBeyondTheCapAreRefused)
{
    ShapeSpec shape = ShapeSpec::withText(QStringLiteral("bottom"));
    for (int i = 0; i < 300; ++i)
        shape = ShapeSpec::group({shape});
    DrawingSpec spec;
    spec.pages = {page(QStringLiteral("P"), {shape})};
    const ReadResult result = readDrawingData(GetParam().write(spec));
    EXPECT_EQ(result.status, ReadStatus::TooLarge);
    EXPECT_TRUE(result.message.contains(QStringLiteral("nest"))) << result.message.toStdString();
    EXPECT_TRUE(result.drawing.pages.empty());
}

// Each run is named after its format, as in DrawingModel/…/vdx, so a failure shows which writer it
// came from.
INSTANTIATE_TEST_SUITE_P(Formats, DrawingModel, ::testing::ValuesIn(formats),
                         [](const ::testing::TestParamInfo<Format> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::drawing
