// Shape names, shape data rows and user-defined cells: read only when the
// read options ask, the same from a package and an XML drawing, inherited
// from master shapes row by row, and shown as Visio displays them.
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
using testing::RowSpec;
using testing::ShapeSpec;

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

struct Format {
    const char *name;
    std::function<QByteArray(const DrawingSpec &)> write;
};

const Format formats[] = {
    {"vsdx", [](const DrawingSpec &d) { return testing::writeVsdx(d); }},
    {"vdx", [](const DrawingSpec &d) { return testing::writeVdx(d); }},
};

// One line per shape, row and cell, members indented under their group:
// what a search would see.
void describe(const std::vector<Shape> &shapes, const QString &indent, QStringList &lines)
{
    for (const Shape &shape : shapes) {
        lines << indent + QStringLiteral("shape '%1' text '%2'").arg(shape.name, shape.text);
        for (const ShapeDataRow &data : shape.data)
            lines << indent + QStringLiteral("  data %1 '%2' = '%3'%4")
                                  .arg(data.name, data.label, data.value, data.hidden ? QStringLiteral(" hidden") : QString());
        for (const UserCell &user : shape.user)
            lines << indent + QStringLiteral("  user %1 = '%2'").arg(user.name, user.value);
        describe(shape.members, indent + QStringLiteral("    "), lines);
    }
}

QStringList describe(const ReadResult &result)
{
    if (!result.ok())
        return {QStringLiteral("error: ") + result.message};
    QStringList lines;
    for (const Page &page : result.drawing.pages)
        describe(page.shapes, QString(), lines);
    return lines;
}

TEST(ShapeData, EveryKindOfRowReadsAsDisplayedFromBothFormats)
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
        // the instance: the master's name and rows, its own value for Size
        // under the master's label and picture, Obsolete deleted, Note added
        QStringLiteral("shape 'Valve' text 'Valve'"),
        QStringLiteral("  data Cost 'Cost' = '1,234.50 USD'"),
        QStringLiteral("  data Maker 'Manufacturer' = 'Acme'"),
        QStringLiteral("  data Size 'Nominal size' = '25.40 mm'"),
        QStringLiteral("  data Note 'Note' = 'x'"),
        QStringLiteral("  user Code = 'V-2'"),
        QStringLiteral("  user Weight = '2.5'"),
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
        EXPECT_EQ(describe(readDrawingData(format.write(spec), ReadOptions{true, true, true})), expected);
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
    for (const Format &format : formats) {
        SCOPED_TRACE(format.name);
        EXPECT_EQ(describe(readDrawingData(format.write(spec), ReadOptions{true, true, true})), expected);
    }
}

TEST(ShapeData, EachOptionFillsOnlyItsOwnPartAndTheDefaultNone)
{
    const struct {
        const char *what;
        ReadOptions options;
    } cases[] = {
        {"default", ReadOptions()},
        {"names", ReadOptions{true, false, false}},
        {"data", ReadOptions{false, true, false}},
        {"user", ReadOptions{false, false, true}},
    };
    const DrawingSpec spec = rowsDrawing();
    for (const Format &format : formats) {
        const ReadResult everything = readDrawingData(format.write(spec), ReadOptions{true, true, true});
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
            }
        }
    }
}

}  // namespace
}  // namespace velmora::drawing
