// Shape names, shape data rows, user-defined cells and hyperlinks: read
// only when the read options ask, the same from a package, an XML drawing
// and a binary drawing, inherited from master shapes row by row, and shown
// as Visio displays them.
#include "drawing/drawing.h"
#include "drawing/limits.h"
#include "drawing_writer.h"
#include "mutation.h"
#include "shape_lines.h"
#include "vsd_writer.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <span>

namespace velmora::drawing {
namespace {

using testing::DrawingSpec;
using testing::MasterSpec;
using testing::PageSpec;
using testing::RowSpec;
using testing::ShapeSpec;
using testing::VsdDocumentPlan;
using testing::VsdRowPlan;
using testing::VsdShapePlan;

RowSpec row(const QString &name, const QString &value, const QString &unit, const char *type)
{
    RowSpec spec;
    spec.name = name;
    spec.value = value;
    spec.unit = unit;
    if (type)
        spec.type = QString::fromLatin1(type);
    return spec;
}

RowSpec withLabel(RowSpec spec, const QString &label)
{
    spec.label = label;
    return spec;
}

RowSpec withFormat(RowSpec spec, const QString &format)
{
    spec.format = format;
    return spec;
}

// A master shape with rows of its own, an instance that overrides one
// row's value (keeping the master's label and picture), deletes one row and
// adds one, and shapes with rows of every type of their own.
DrawingSpec rowsDrawing()
{
    ShapeSpec valve = ShapeSpec::withText(QStringLiteral("Valve"));
    valve.nameU = QStringLiteral("Valve");
    valve.data = {withFormat(row(QStringLiteral("Cost"), QStringLiteral("1234.5"), QString(), "7"),
                             QStringLiteral("#,##0.00 UUU")),
                  withLabel(row(QStringLiteral("Maker"), QStringLiteral("Acme"), QStringLiteral("STR"), "0"),
                            QStringLiteral("Manufacturer")),
                  row(QStringLiteral("Obsolete"), QStringLiteral("old"), QStringLiteral("STR"), "0"),
                  withLabel(withFormat(row(QStringLiteral("Size"), QStringLiteral("0.5"), QStringLiteral("MM"), "2"),
                                       QStringLiteral("0.00 u")),
                            QStringLiteral("Nominal size"))};
    valve.user = {row(QStringLiteral("Code"), QStringLiteral("V-1"), QStringLiteral("STR"), nullptr),
                  row(QStringLiteral("Weight"), QStringLiteral("2.5"), QString(), nullptr)};
    valve.links = {RowSpec::link(QStringLiteral("Row_1"), QStringLiteral("Datasheet"),
                                 QStringLiteral("https://example.com/valve.pdf"), QString()),
                   RowSpec::link(QStringLiteral("Row_2"), QStringLiteral("Spares"), QStringLiteral("spares.vsd"),
                                 QStringLiteral("Page-2/Valve"))};

    ShapeSpec pump = ShapeSpec::withText(QStringLiteral("Pump"));
    pump.name = QStringLiteral("Pump 1");
    pump.nameU = QStringLiteral("Pump.1");
    RowSpec secret = row(QStringLiteral("Secret"), QStringLiteral("hush"), QStringLiteral("STR"), "0");
    secret.invisible = QStringLiteral("1");
    pump.data = {row(QStringLiteral("Serial"), QStringLiteral("SN 7 & <b>"), QStringLiteral("STR"), "0"),
                 withLabel(withFormat(row(QStringLiteral("Flow"), QStringLiteral("0.5"), QStringLiteral("MM"), "2"),
                                      QStringLiteral("0.00 u")),
                           QStringLiteral("Flow rate")),
                 row(QStringLiteral("Running"), QStringLiteral("1"), QStringLiteral("BOOL"), "3"),
                 row(QStringLiteral("Stopped"), QStringLiteral("FALSE"), QStringLiteral("BOOL"), "3"),
                 withFormat(row(QStringLiteral("Installed"), QStringLiteral("2024-03-05T00:00:00"),
                                QStringLiteral("DATE"), "5"),
                            QStringLiteral("dd.MM.yyyy")),
                 withFormat(row(QStringLiteral("Mode"), QStringLiteral("Auto"), QStringLiteral("STR"), "1"),
                            QStringLiteral("Auto;Manual")),
                 withFormat(row(QStringLiteral("Count"), QStringLiteral("3"), QString(), "2"), QStringLiteral("000")),
                 secret};
    // rows Visio shows empty: a value cell without a formula stores 0
    RowSpec unsetDate = row(QStringLiteral("StartDate"), QStringLiteral("0"), QString(), "5");
    unsetDate.valueFormula = QStringLiteral("No Formula");
    RowSpec unsetCost = withFormat(row(QStringLiteral("Price"), QStringLiteral("0"), QString(), "7"), QStringLiteral("@"));
    unsetCost.valueFormula = QStringLiteral("No Formula");
    pump.data.push_back(unsetDate);
    pump.data.push_back(unsetCost);
    pump.links = {RowSpec::link(QStringLiteral("Row_1"), QString(), QString(), QStringLiteral("Plant"))};
    pump.user = {row(QStringLiteral("Tag"), QStringLiteral("P-7"), QStringLiteral("STR"), nullptr),
                 row(QStringLiteral("Ratio"), QStringLiteral("0.25"), QString(), nullptr),
                 row(QStringLiteral("Flag"), QStringLiteral("1"), QStringLiteral("BOOL"), nullptr)};

    ShapeSpec instance = ShapeSpec::instanceOf(QStringLiteral("1"));
    RowSpec resized;
    resized.name = QStringLiteral("Size");
    resized.value = QStringLiteral("1");
    resized.unit = QStringLiteral("MM");
    RowSpec dropped;
    dropped.name = QStringLiteral("Obsolete");
    dropped.deleted = true;
    instance.data = {resized, dropped, row(QStringLiteral("Note"), QStringLiteral("x"), QStringLiteral("STR"), "0")};
    instance.user = {row(QStringLiteral("Code"), QStringLiteral("V-2"), QStringLiteral("STR"), nullptr)};
    // its own address for the first link, the master's description kept
    instance.links = {RowSpec::link(QStringLiteral("Row_1"), std::nullopt, QStringLiteral("https://example.com/v2.pdf"))};

    ShapeSpec box = ShapeSpec::withText(QStringLiteral("Box"));
    box.nameU = QStringLiteral("Box.3");

    // A group master whose member has rows: an instance's member finds them
    // through MasterShape and keeps the ones it does not override.
    ShapeSpec gauge = ShapeSpec::withText(QStringLiteral("Gauge"));
    gauge.id = QStringLiteral("7");
    gauge.name = QStringLiteral("Gauge");
    gauge.data = {row(QStringLiteral("Range"), QStringLiteral("0-10"), QStringLiteral("STR"), "0"),
                  row(QStringLiteral("Unit"), QStringLiteral("bar"), QStringLiteral("STR"), "4")};
    ShapeSpec panel = ShapeSpec::group({gauge});
    panel.id = QStringLiteral("6");
    ShapeSpec member = ShapeSpec::instanceOf(QString(), QStringLiteral("7"));
    member.data = {row(QStringLiteral("Unit"), QStringLiteral("psi"), QStringLiteral("STR"), nullptr)};
    ShapeSpec panelInstance = ShapeSpec::instanceOf(QStringLiteral("2"));
    panelInstance.members = {member};

    DrawingSpec spec;
    spec.masters = {MasterSpec{QStringLiteral("1"), QStringLiteral("Valve"), {valve}},
                    MasterSpec{QStringLiteral("2"), QStringLiteral("Panel"), {panel}}};
    PageSpec page;
    page.nameU = QStringLiteral("Plant");
    page.shapes = {pump, instance, box, panelInstance};
    spec.pages = {page};
    return spec;
}

// The same drawing for the binary writer: each row's value with the cell
// type of its unit, a value the row leaves out as the master's, the numbers
// of a group master's shapes for its instances' members.
class BinaryPlan {
public:
    explicit BinaryPlan(const DrawingSpec &spec)
    {
        for (std::size_t i = 0; i < spec.masters.size(); ++i) {
            const ShapeSpec &top = spec.masters[i].shapes.at(0);
            masters_[spec.masters[i].id] = int(i);
            std::map<QString, int> &numbers = shapeNumbers_[int(i)];
            numbers[top.id] = 1;
            for (std::size_t m = 0; m < top.members.size(); ++m)
                numbers[top.members[m].id] = int(m) + 2;
        }
        for (const auto &master : spec.masters)
            plan_.masters.push_back(shape(master.shapes.at(0), -1));
        for (const PageSpec &page : spec.pages) {
            std::vector<VsdShapePlan> shapes;
            for (const ShapeSpec &s : page.shapes)
                shapes.push_back(shape(s, -1));
            plan_.pages.push_back({page.name.isEmpty() ? page.nameU : page.name, page.background, shapes});
        }
    }

    const VsdDocumentPlan &plan() const { return plan_; }

private:
    static VsdRowPlan row(const RowSpec &spec)
    {
        static const std::map<QString, std::uint8_t> cellTypes = {
            {QString(), 0x20}, {QStringLiteral("BOOL"), 0x61}, {QStringLiteral("DATE"), 0x28},
            {QStringLiteral("IN"), 0x41}, {QStringLiteral("MM"), 0x46}, {QStringLiteral("CM"), 0x45},
        };
        VsdRowPlan r;
        r.name = spec.name;
        r.label = spec.label;
        r.format = spec.format;
        r.type = std::uint16_t(spec.type.value_or(QStringLiteral("0")).toUInt());
        r.invisible = spec.invisible == QStringLiteral("1");
        if (spec.unit == QStringLiteral("STR") || !spec.value) {
            r.text = spec.value;  // none: a text cell of the master's
            return r;
        }
        r.cellType = cellTypes.at(spec.unit);
        r.valueFormula = spec.valueFormula != QStringLiteral("No Formula");
        const QDateTime date = QDateTime::fromString(*spec.value, Qt::ISODate);
        if (date.isValid())
            r.number = double(QDate(1899, 12, 30).daysTo(date.date()));
        else if (spec.unit == QStringLiteral("BOOL"))
            r.number = spec.value == QStringLiteral("1") || spec.value == QStringLiteral("TRUE") ? 1 : 0;
        else
            r.number = spec.value->toDouble();
        return r;
    }

    VsdShapePlan shape(const ShapeSpec &spec, int parentMaster)
    {
        VsdShapePlan s;
        if (spec.textXml) {
            // The text without its markup and final paragraph mark (which
            // the writer adds again).
            QString text = *spec.textXml;
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).chop(1);
            s.text = text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                         .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                         .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        }
        s.group = !spec.members.empty();
        s.master = spec.master.isEmpty() ? parentMaster : masters_.at(spec.master);
        if (!spec.masterShape.isEmpty())
            s.masterShape = shapeNumbers_.at(s.master).at(spec.masterShape);
        s.name = spec.name;
        s.nameU = spec.nameU;
        for (const RowSpec &r : spec.data) {
            if (!r.deleted)  // no deletion marker of the binary format is known
                s.data.push_back(row(r));
        }
        for (const RowSpec &r : spec.user)
            s.user.push_back(row(r));
        for (const RowSpec &r : spec.links) {
            VsdRowPlan link;
            link.name = r.name;
            link.description = r.description;
            link.address = r.address;
            link.subAddress = r.subAddress;
            s.links.push_back(link);
        }
        for (const ShapeSpec &m : spec.members)
            s.members.push_back(shape(m, s.master));
        return s;
    }

    VsdDocumentPlan plan_;
    std::map<QString, int> masters_;
    std::map<int, std::map<QString, int>> shapeNumbers_;
};

struct Format {
    const char *name;
    std::function<QByteArray(const DrawingSpec &)> write;
    bool keepsDeletedRows = false;  // the format cannot mark an inherited row deleted
};

const Format formats[] = {
    {"vsdx", [](const DrawingSpec &d) { return testing::writeVsdx(d); }},
    {"vdx", [](const DrawingSpec &d) { return testing::writeVdx(d); }},
    {"vsd", [](const DrawingSpec &d) { return testing::writeVsdFile(BinaryPlan(d).plan()); }, true},
    {"vsd compressed", [](const DrawingSpec &d) {
         VsdDocumentPlan plan = BinaryPlan(d).plan();
         plan.compressed = true;
         return testing::writeVsdFile(plan);
     }, true},
    {"vsd Visio 6", [](const DrawingSpec &d) {
         VsdDocumentPlan plan = BinaryPlan(d).plan();
         plan.version = 6;
         return testing::writeVsdFile(plan);
     }, true},
};

QStringList describe(const ReadResult &result)
{
    if (!result.ok())
        return {QStringLiteral("error: ") + result.message};
    QStringList lines;
    for (const Page &page : result.drawing.pages)
        testing::describeShapes(page.shapes, QString(), lines);
    return lines;
}

TEST(ShapeData, EveryKindOfRowReadsAsDisplayedFromEveryFormat)
{
    const QStringList expected = {
        QStringLiteral("shape 'Pump 1' text 'Pump'"),
        QStringLiteral("  data Serial 'Serial' = 'SN 7 & <b>'"),
        QStringLiteral("  data Flow 'Flow rate' = '12.70 mm'"),
        QStringLiteral("  data Running 'Running' = 'TRUE'"),
        QStringLiteral("  data Stopped 'Stopped' = 'FALSE'"),
        QStringLiteral("  data Installed 'Installed' = '05.03.2024'"),
        QStringLiteral("  data Mode 'Mode' = 'Auto'"),
        QStringLiteral("  data Count 'Count' = '003'"),
        QStringLiteral("  data Secret 'Secret' = 'hush' hidden"),
        QStringLiteral("  data StartDate 'StartDate' = ''"),
        QStringLiteral("  data Price 'Price' = ''"),
        QStringLiteral("  user Tag = 'P-7'"),
        QStringLiteral("  user Ratio = '0.25'"),
        QStringLiteral("  user Flag = 'TRUE'"),
        QStringLiteral("  link '' '' 'Plant'"),
        // the instance: the master's name and rows, its own value for Size
        // under the master's label and picture, Obsolete deleted, Note added
        QStringLiteral("shape 'Valve' text 'Valve'"),
        QStringLiteral("  data Cost 'Cost' = '1,234.50 USD'"),
        QStringLiteral("  data Maker 'Manufacturer' = 'Acme'"),
        QStringLiteral("  data Size 'Nominal size' = '25.40 mm'"),
        QStringLiteral("  data Note 'Note' = 'x'"),
        QStringLiteral("  user Code = 'V-2'"),
        QStringLiteral("  user Weight = '2.5'"),
        QStringLiteral("  link 'Datasheet' 'https://example.com/v2.pdf' ''"),
        QStringLiteral("  link 'Spares' 'spares.vsd' 'Page-2/Valve'"),
        QStringLiteral("shape 'Box.3' text 'Box'"),
        // a group instance: nothing of its own, its member the master's
        // member's name and rows with Unit overridden
        QStringLiteral("shape '' text ''"),
        QStringLiteral("    shape 'Gauge' text 'Gauge'"),
        QStringLiteral("      data Range 'Range' = '0-10'"),
        QStringLiteral("      data Unit 'Unit' = 'psi'"),
    };
    const DrawingSpec spec = rowsDrawing();
    for (const Format &format : formats) {
        SCOPED_TRACE(format.name);
        QStringList wanted = expected;
        if (format.keepsDeletedRows)
            wanted.insert(wanted.indexOf(QStringLiteral("  data Size 'Nominal size' = '25.40 mm'")),
                          QStringLiteral("  data Obsolete 'Obsolete' = 'old'"));
        EXPECT_EQ(describe(readDrawingData(format.write(spec), ReadOptions{true, true, true, true})), wanted);
    }
}

// Of a master's shapes that share an ID, the one that ends first is the
// one instances inherit from, its name and rows with its text: a shape
// before a later one, a group's member before the group.
TEST(ShapeData, OfMasterShapesSharingAnIdTheFirstToEndCounts)
{
    ShapeSpec first = ShapeSpec::withText(QStringLiteral("first"));
    first.id = QStringLiteral("3");
    ShapeSpec second = ShapeSpec::withText(QStringLiteral("second"));
    second.id = QStringLiteral("3");
    second.name = QStringLiteral("Second");
    second.data = {row(QStringLiteral("Late"), QStringLiteral("x"), QStringLiteral("STR"), "0")};
    ShapeSpec member = ShapeSpec::withText(QStringLiteral("member"));
    member.id = QStringLiteral("5");
    member.user = {row(QStringLiteral("Inner"), QStringLiteral("y"), QStringLiteral("STR"), nullptr)};
    ShapeSpec group = ShapeSpec::group({member}, QStringLiteral("group"));
    group.id = QStringLiteral("5");
    group.name = QStringLiteral("Group");
    ShapeSpec named = ShapeSpec::withText(QStringLiteral("named"));
    named.id = QStringLiteral("9");
    named.name = QStringLiteral("Ninth");

    DrawingSpec spec;
    spec.masters = {MasterSpec{QStringLiteral("1"), QStringLiteral("Twins"), {first, second, group, named}}};
    PageSpec page;
    page.shapes = {ShapeSpec::instanceOf(QStringLiteral("1"), QStringLiteral("3")),
                   ShapeSpec::instanceOf(QStringLiteral("1"), QStringLiteral("5")),
                   ShapeSpec::instanceOf(QStringLiteral("1"), QStringLiteral("9")),
                   ShapeSpec::instanceOf(QStringLiteral("1"), QStringLiteral("4"))};
    spec.pages = {page};
    const QStringList expected = {
        QStringLiteral("shape '' text 'first'"),
        QStringLiteral("shape '' text 'member'"),
        QStringLiteral("  user Inner = 'y'"),
        QStringLiteral("shape 'Ninth' text 'named'"),
        QStringLiteral("shape '' text ''"),
    };
    // Shape IDs written by hand are a matter of the XML formats: a binary
    // drawing numbers its shapes by their records.
    for (const Format &format : std::span(formats).first(2)) {
        SCOPED_TRACE(format.name);
        EXPECT_EQ(describe(readDrawingData(format.write(spec), ReadOptions{true, true, true})), expected);
    }
}

// A master's sections are read when an instance first shows them, once
// however many instances do: a master shape no instance shows costs no more
// than with shape text alone, so a fault in its rows goes unseen; in a shape
// that is shown, it is the drawing's fault, as it always was.
TEST(ShapeData, AMastersRowsAreReadWhenAnInstanceShowsThem)
{
    const auto drawing = [](const QString &shown) {
        ShapeSpec used = ShapeSpec::withText(QStringLiteral("used"));
        used.id = QStringLiteral("3");
        used.data = {row(QStringLiteral("Asset"), QStringLiteral("A-17"), QStringLiteral("STR"), "0")};
        used.user = {row(QStringLiteral("Kind"), QStringLiteral("pump"), QStringLiteral("STR"), nullptr)};
        ShapeSpec unused = ShapeSpec::withText(QStringLiteral("unused"));
        unused.id = QStringLiteral("4");
        unused.data = {row(QStringLiteral("Broken"), QStringLiteral("BROKEN"), QStringLiteral("STR"), "0")};
        DrawingSpec spec;
        spec.masters = {MasterSpec{QStringLiteral("1"), QStringLiteral("Pump"), {used, unused}}};
        PageSpec page;
        ShapeSpec second = ShapeSpec::instanceOf(QStringLiteral("1"), shown);
        second.data = {row(QStringLiteral("Asset"), QStringLiteral("A-18"), QStringLiteral("STR"), nullptr)};
        page.shapes = {ShapeSpec::instanceOf(QStringLiteral("1"), shown), second};
        spec.pages = {page};
        // An entity the reader does not know, where the value BROKEN stands.
        return testing::writeVdx(spec).replace("BROKEN", "&bogus;");
    };
    const ReadOptions everything{true, true, true, true};

    EXPECT_EQ(describe(readDrawingData(drawing(QStringLiteral("3")), everything)),
              (QStringList{QStringLiteral("shape '' text 'used'"), QStringLiteral("  data Asset 'Asset' = 'A-17'"),
                           QStringLiteral("  user Kind = 'pump'"), QStringLiteral("shape '' text 'used'"),
                           QStringLiteral("  data Asset 'Asset' = 'A-18'"), QStringLiteral("  user Kind = 'pump'")}));

    const ReadResult broken = readDrawingData(drawing(QStringLiteral("4")), everything);
    EXPECT_EQ(broken.status, ReadStatus::Damaged);
    EXPECT_TRUE(broken.message.startsWith(QStringLiteral("the XML drawing has malformed XML (an unknown entity at byte "))) << qPrintable(broken.message);
    // Shape text alone never reads the rows.
    EXPECT_TRUE(readDrawingData(drawing(QStringLiteral("4"))).ok());
}

TEST(ShapeData, EachOptionFillsOnlyItsOwnPartAndTheDefaultNone)
{
    const struct {
        const char *what;
        ReadOptions options;
    } cases[] = {
        {"default", ReadOptions()},
        {"names", ReadOptions{true, false, false, false}},
        {"data", ReadOptions{false, true, false, false}},
        {"user", ReadOptions{false, false, true, false}},
        {"links", ReadOptions{false, false, false, true}},
    };
    const DrawingSpec spec = rowsDrawing();
    for (const Format &format : formats) {
        const ReadResult everything = readDrawingData(format.write(spec), ReadOptions{true, true, true, true});
        ASSERT_TRUE(everything.ok()) << qPrintable(everything.message);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + " " + c.what);
            const ReadResult result = readDrawingData(format.write(spec), c.options);
            ASSERT_TRUE(result.ok()) << qPrintable(result.message);
            const std::vector<Shape> &shapes = result.drawing.pages.at(0).shapes;
            const std::vector<Shape> &full = everything.drawing.pages.at(0).shapes;
            ASSERT_EQ(shapes.size(), full.size());
            for (std::size_t i = 0; i < shapes.size(); ++i) {
                EXPECT_EQ(shapes[i].text, full[i].text);
                EXPECT_EQ(shapes[i].name, c.options.names ? full[i].name : QString());
                EXPECT_EQ(shapes[i].data.size(), c.options.data ? full[i].data.size() : 0u);
                EXPECT_EQ(shapes[i].user.size(), c.options.user ? full[i].user.size() : 0u);
                EXPECT_EQ(shapes[i].links.size(), c.options.links ? full[i].links.size() : 0u);
            }
        }
    }
}

// A page with one shape holding `ownRows` shape data rows and `instances`
// instances of a master whose shape holds `masterRows`.
DrawingSpec floodOfRows(std::size_t ownRows, std::size_t masterRows, std::size_t instances, bool lastDeletesOne = false)
{
    auto rows = [](std::size_t count, const QString &prefix) {
        std::vector<RowSpec> out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(RowSpec::text(prefix + QString::number(i), QStringLiteral("v")));
        return out;
    };
    DrawingSpec spec;
    PageSpec page;
    if (ownRows) {
        page.shapes.push_back(ShapeSpec::withText(QStringLiteral("own")));
        page.shapes.back().data = rows(ownRows, QStringLiteral("R"));
    }
    if (instances) {
        ShapeSpec master = ShapeSpec::withText(QStringLiteral("master"));
        master.data = rows(masterRows, QStringLiteral("M"));
        spec.masters = {MasterSpec{QStringLiteral("1"), QStringLiteral("Tag"), {master}}};
        page.shapes.insert(page.shapes.end(), instances, ShapeSpec::instanceOf(QStringLiteral("1")));
        if (lastDeletesOne) {
            RowSpec gone;
            gone.name = QStringLiteral("M0");
            gone.deleted = true;
            page.shapes.back().data = {gone};
        }
    }
    spec.pages = {page};
    return spec;
}

// The rows of a drawing cost memory and time in proportion to their number
// up to the caps, wherever they stand, and a drawing past a cap is refused:
// the rows it stores, and the rows its shapes show, a master's rows once in
// every instance.
TEST(ShapeData, RowsUpToTheCapsAreReadAndPastThemRefused)
{
    const std::size_t stored = limits::maxEntries;
    const std::size_t perMaster = 2000;
    const std::size_t instances = limits::maxShownRows / perMaster;
    const struct {
        const char *what;
        std::size_t ownRows, masterRows, instances;
        const char *refusal;  // a pattern of the message; null: read, every row shown
        bool lastDeletesOne = false;  // (not in a binary drawing, which has no mark for it)
    } cases[] = {
        // (a binary drawing keeps each row in a stream of its own, and its
        // streams are capped as well)
        {"one shape holding nearly every row a drawing may store", stored - 64, 0, 0, nullptr},
        {"one row more than it may", stored + 1, 0, 0, "more than 1000000 shape data rows|too many streams"},
        {"a master's rows shown in every instance up to the cap", 0, perMaster, instances, nullptr},
        {"one instance more", 0, perMaster, instances + 1, "show more than 4000000 shape data rows"},
        // the last instance shows one row fewer, so one row of a shape of
        // its own still fits: only rows shown count
        {"up to the cap with a row deleted", 1, perMaster, instances, nullptr, true},
    };
    for (const Format &format : {formats[0], formats[1], formats[2]}) {
        for (const auto &c : cases) {
            if (c.lastDeletesOne && format.keepsDeletedRows)
                continue;
            SCOPED_TRACE(std::string(format.name) + ": " + c.what);
            const ReadResult result = readDrawingData(
                format.write(floodOfRows(c.ownRows, c.masterRows, c.instances, c.lastDeletesOne)),
                ReadOptions{false, true, false, false});
            if (c.refusal) {
                EXPECT_EQ(result.status, ReadStatus::TooLarge);
                EXPECT_TRUE(result.message.contains(QRegularExpression(QLatin1String(c.refusal))))
                    << qPrintable(result.message);
                continue;
            }
            ASSERT_TRUE(result.ok()) << qPrintable(result.message);
            std::size_t shown = 0;
            for (const Shape &shape : result.drawing.pages.at(0).shapes)
                shown += shape.data.size();
            EXPECT_EQ(shown, c.ownRows + c.masterRows * c.instances - (c.lastDeletesOne ? 1 : 0));
        }
    }
}

// Shape names count with the rows against the characters a drawing may
// hold: a name may be as long as its part, and a package has many parts.
TEST(ShapeData, ShapeNamesCountAgainstTheCharactersADrawingMayHold)
{
    const QString longName(qsizetype(limits::maxTextTotal / 3 + 1), u'n');
    const struct {
        const char *what;
        int pages;
        bool refused;
    } cases[] = {
        {"two long names", 2, false},
        {"three, past the cap together", 3, true},
    };
    for (const Format &format : {formats[0], formats[1]}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(format.name) + ": " + c.what);
            DrawingSpec spec;
            for (int i = 0; i < c.pages; ++i) {
                ShapeSpec shape = ShapeSpec::withText(QStringLiteral("t"));
                shape.name = longName;
                spec.pages.push_back(PageSpec{QString(), QString(), false, {shape}});
            }
            const ReadResult result = readDrawingData(format.write(spec), ReadOptions{true, false, false, false});
            if (c.refused) {
                EXPECT_EQ(result.status, ReadStatus::TooLarge);
                EXPECT_TRUE(result.message.contains(QLatin1String("million characters"))) << qPrintable(result.message);
                continue;
            }
            ASSERT_TRUE(result.ok()) << qPrintable(result.message);
            ASSERT_EQ(result.drawing.pages.size(), std::size_t(c.pages));
            EXPECT_EQ(result.drawing.pages.back().shapes.at(0).name, longName);
        }
    }
}

// A shape's own rows of one name make one row, the later cells over the
// earlier, and a row marked deleted is not shown, with a master or without.
TEST(ShapeData, OwnRowsOfOneNameMergeAndDeletedOnesGo)
{
    RowSpec again;
    again.name = QStringLiteral("Size");
    again.label = QStringLiteral("Nominal size");
    RowSpec gone = row(QStringLiteral("Gone"), QStringLiteral("x"), QStringLiteral("STR"), "0");
    gone.deleted = true;
    ShapeSpec shape = ShapeSpec::withText(QStringLiteral("t"));
    shape.data = {row(QStringLiteral("Size"), QStringLiteral("5"), QStringLiteral("STR"), "0"), gone,
                  row(QStringLiteral("Kept"), QStringLiteral("k"), QStringLiteral("STR"), "0"), again};
    ShapeSpec instance = shape;
    instance.master = QStringLiteral("1");
    ShapeSpec master = ShapeSpec::withText(QStringLiteral("t"));
    master.data = {row(QStringLiteral("Kept"), QStringLiteral("m"), QStringLiteral("STR"), "0")};
    DrawingSpec spec;
    spec.masters = {MasterSpec{QStringLiteral("1"), QStringLiteral("M"), {master}}};
    spec.pages = {PageSpec{QStringLiteral("P"), QString(), false, {shape, instance}}};
    const QStringList rows = {QStringLiteral("  data Size 'Nominal size' = '5'"), QStringLiteral("  data Kept 'Kept' = 'k'")};
    const QStringList expected = QStringList{QStringLiteral("shape '' text 't'")} + rows
                                 + QStringList{QStringLiteral("shape '' text 't'"), QStringLiteral("  data Kept 'Kept' = 'k'"),
                                               QStringLiteral("  data Size 'Nominal size' = '5'")};
    for (const Format &format : {formats[0], formats[1]}) {
        SCOPED_TRACE(format.name);
        EXPECT_EQ(describe(readDrawingData(format.write(spec), ReadOptions{false, true, false, false})), expected);
    }
}

// An instance's rows go into its master's rows of the same name whatever
// their order, and what a row shows is worked out from the merged cells:
// the master's picture over the instance's value, the master's value under
// the instance's picture. Rows of one name, deleted rows and new rows
// follow the same rules however the rows are laid out.
TEST(ShapeData, InstanceRowsMergeOverTheMastersInAnyOrder)
{
    auto text = [](const char *name, const char *value) {
        return row(QString::fromLatin1(name), QString::fromLatin1(value), QStringLiteral("STR"), "0");
    };
    auto number = [](const char *name, const char *value) {
        return withFormat(row(QString::fromLatin1(name), QString::fromLatin1(value), QString(), "2"),
                          QStringLiteral("0.00"));
    };
    auto cells = [](const char *name) {
        RowSpec spec;
        spec.name = QString::fromLatin1(name);
        return spec;
    };
    auto deleted = [&](const char *name) {
        RowSpec spec = cells(name);
        spec.deleted = true;
        return spec;
    };
    RowSpec picture = cells("N");
    picture.format = QStringLiteral("0.0");
    RowSpec sameValue = cells("N");
    sameValue.value = QStringLiteral("2");
    RowSpec otherValue = cells("N");
    otherValue.value = QStringLiteral("3");
    const std::vector<RowSpec> abcn = {text("A", "1"), text("B", "2"), text("C", "3"), number("N", "2")};
    struct Case {
        const char *name;
        std::vector<RowSpec> master;
        std::vector<RowSpec> own;
        QStringList shown;  // name=value, in order
    };
    const Case cases[] = {
        {"in the master's order, some left out", abcn, {text("B", "b"), text("C", "c")},
         {"A=1", "B=b", "C=c", "N=2.00"}},
        {"in reverse order", abcn, {text("C", "c"), text("A", "a")}, {"A=a", "B=2", "C=c", "N=2.00"}},
        {"one name twice, the later cells over the earlier", abcn, {text("B", "b"), withLabel(cells("B"), "Bee")},
         {"A=1", "Bee=b", "C=3", "N=2.00"}},
        {"new rows after the master's, one of them twice", abcn,
         {text("X", "x"), text("A", "a"), text("Y", "y"), text("X", "z")},
         {"A=a", "B=2", "C=3", "N=2.00", "X=z", "Y=y"}},
        {"a master row of a name twice: the first takes the cells", {text("A", "1"), text("A", "9"), text("B", "2")},
         {text("A", "a")}, {"A=a", "A=9", "B=2"}},
        {"a deleted row", abcn, {deleted("B"), text("C", "c")}, {"A=1", "C=c", "N=2.00"}},
        {"the master's value under the instance's picture", abcn, {picture}, {"A=1", "B=2", "C=3", "N=2.0"}},
        {"the master's own value again", abcn, {sameValue}, {"A=1", "B=2", "C=3", "N=2.00"}},
        {"a value of its own under the master's picture", abcn, {otherValue}, {"A=1", "B=2", "C=3", "N=3.00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShapeSpec master = ShapeSpec::withText(QStringLiteral("m"));
        master.data = c.master;
        ShapeSpec instance = ShapeSpec::instanceOf(QStringLiteral("1"));
        instance.data = c.own;
        DrawingSpec spec;
        spec.masters = {MasterSpec{QStringLiteral("1"), QStringLiteral("M"), {master}}};
        // two instances: the second merges over what the first left behind
        spec.pages = {PageSpec{QStringLiteral("P"), QString(), false, {instance, instance}}};
        QStringList rows;
        for (const QString &shown : c.shown) {
            const QString name = shown.section(QLatin1Char('='), 0, 0);
            const QString value = shown.section(QLatin1Char('='), 1);
            const QString rowName = name == QStringLiteral("Bee") ? QStringLiteral("B") : name;
            rows << QStringLiteral("  data %1 '%2' = '%3'").arg(rowName, name, value);
        }
        const QStringList expected = QStringList{QStringLiteral("shape '' text 'm'")} + rows
                                     + QStringList{QStringLiteral("shape '' text 'm'")} + rows;
        for (const Format &format : {formats[0], formats[1]}) {
            SCOPED_TRACE(format.name);
            EXPECT_EQ(describe(readDrawingData(format.write(spec), ReadOptions{false, true, false, false})), expected);
        }
    }
}

// What only the binary format has: a text kept among the shape's names, a
// cell that refers to nothing of its own, a row known by its master's
// record, and a value without a formula.
TEST(ShapeData, BinaryRowsReferToNamesOrToTheirMaster)
{
    auto with = [](VsdRowPlan row, auto &&change) {
        change(row);
        return row;
    };
    const VsdRowPlan size = with(VsdRowPlan::numberRow(QStringLiteral("Size"), 0.5, 0x46), [](VsdRowPlan &r) {
        r.type = 2;
        r.format = QStringLiteral("0.0 u");
        r.invisible = true;
    });
    const struct {
        const char *what;
        std::vector<VsdRowPlan> master, instance, user;
        QStringList lines;
    } cases[] = {
        {"a text among the shape's names", {},
         {with(VsdRowPlan::textRow(QStringLiteral("Serial"), QStringLiteral("A-1")), [](VsdRowPlan &r) { r.textAsName = true; })},
         {}, {QStringLiteral("  data Serial 'Serial' = 'A-1'")}},
        {"a text value left to the master",
         {with(VsdRowPlan::textRow(QStringLiteral("Maker"), QStringLiteral("Acme")),
               [](VsdRowPlan &r) { r.label = QStringLiteral("Manufacturer"); })},
         {with(VsdRowPlan::textRow(QStringLiteral("Maker"), QString()), [](VsdRowPlan &r) {
             r.text.reset();
             r.label = QStringLiteral("Made by");
         })},
         {}, {QStringLiteral("  data Maker 'Made by' = 'Acme'")}},
        {"a number's type, picture and visibility left to the master", {size},
         {VsdRowPlan::numberRow(QStringLiteral("Size"), 1, 0x46)}, {},
         {QStringLiteral("  data Size 'Size' = '25.4 mm' hidden")}},
        {"a row named by its master's record",
         {VsdRowPlan::textRow(QStringLiteral("First"), QStringLiteral("a")),
          VsdRowPlan::textRow(QStringLiteral("Second"), QStringLiteral("b"))},
         {with(VsdRowPlan::textRow(QStringLiteral("First"), QString()), [](VsdRowPlan &r) { r.text.reset(); }),
          VsdRowPlan::textRow(QString(), QStringLiteral("y"))},
         {}, {QStringLiteral("  data First 'First' = 'a'"), QStringLiteral("  data Second 'Second' = 'y'")}},
        {"a number without a formula shows nothing, with one its value", {},
         {with(VsdRowPlan::numberRow(QStringLiteral("Unset"), 0), [](VsdRowPlan &r) {
              r.type = 2;
              r.valueFormula = false;
          }),
          with(VsdRowPlan::numberRow(QStringLiteral("Zero"), 0), [](VsdRowPlan &r) { r.type = 2; })},
         {}, {QStringLiteral("  data Unset 'Unset' = ''"), QStringLiteral("  data Zero 'Zero' = '0'")}},
        {"user cells by their cell type", {}, {},
         {VsdRowPlan::numberRow(QStringLiteral("Off"), 0, 0x61), VsdRowPlan::numberRow(QStringLiteral("Day"), 45356, 0x28),
          VsdRowPlan::numberRow(QStringLiteral("Plain"), 0, 0x20), VsdRowPlan::textRow(QStringLiteral("Tag"), QStringLiteral("t"))},
         {QStringLiteral("  user Off = 'FALSE'"), QStringLiteral("  user Day = '3/5/2024'"), QStringLiteral("  user Plain = '0'"),
          QStringLiteral("  user Tag = 't'")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VsdShapePlan master;
        master.data = c.master;
        VsdShapePlan instance = VsdShapePlan::instanceOf(0);
        instance.data = c.instance;
        instance.user = c.user;
        VsdDocumentPlan plan;
        plan.masters = {master};
        plan.pages = {{QStringLiteral("P"), false, {instance}}};
        QStringList expected = {QStringLiteral("shape '' text ''")};
        expected += c.lines;
        EXPECT_EQ(describe(readDrawingData(testing::writeVsdFile(plan), ReadOptions{true, true, true, true})), expected);
    }
}

// Damaged rows, name indexes and names never crash the read of names,
// data and user cells, nor make it half-read.
TEST(ShapeData, DamagedBinaryRowsAreHandled)
{
    const QByteArray original = testing::writeVsdFile(BinaryPlan(rowsDrawing()).plan());
    testing::Mutations mutations;
    mutations.cutStep = 5;
    mutations.byteFrom = 0x200;  // past the compound file's header
    mutations.byteStep = 3;
    mutations.byteValues = QByteArray::fromHex("00ff7ffd");
    mutations.randomRounds = 2000;
    const testing::MutationTally tally = testing::expectMutantsHandled(
        original, mutations, [](const QByteArray &bytes) { return readDrawingData(bytes, ReadOptions{true, true, true, true}); });
    EXPECT_GT(tally.read, 0);
    EXPECT_GT(tally.refused, 0);
}

}  // namespace
}  // namespace velmora::drawing
