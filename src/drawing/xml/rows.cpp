#include "drawing/xml/rows.h"

#include "drawing/limits.h"
#include "drawing/values/display.h"

#include <string>
#include <string_view>
#include <utility>

namespace velmora::drawing::xml {

using values::isTrue;
using values::RowBudget;
using values::ShapeRows;
using values::StoredRow;

namespace {

// The cells a row keeps, by their names (a package's Cell N, an XML
// drawing's element name).
enum class RowCell { None, Value, Label, Format, Type, Invisible, Description, Address, SubAddress };

RowCell rowCellNamed(std::string_view cell)
{
    // By length first: it is asked of every cell of every row.
    switch (cell.size()) {
    case 4: return cell == "Type" ? RowCell::Type : RowCell::None;
    case 5: return cell == "Value" ? RowCell::Value : cell == "Label" ? RowCell::Label : RowCell::None;
    case 6: return cell == "Format" ? RowCell::Format : RowCell::None;
    case 7: return cell == "Address" ? RowCell::Address : RowCell::None;
    case 9: return cell == "Invisible" ? RowCell::Invisible : RowCell::None;
    case 10: return cell == "SubAddress" ? RowCell::SubAddress : RowCell::None;
    case 11: return cell == "Description" ? RowCell::Description : RowCell::None;
    default: return RowCell::None;
    }
}

bool isReadCell(std::string_view cell) { return rowCellNamed(cell) != RowCell::None; }

// Where a cell of a row goes, by its name: a text cell's slot, or for Type
// and Invisible the slot their text goes to until it is read as what it
// holds.
std::optional<QString> *cellSlot(StoredRow &row, std::string_view cell, std::optional<QString> &held)
{
    switch (rowCellNamed(cell)) {
    case RowCell::Value: return &row.value;
    case RowCell::Label: return &row.label;
    case RowCell::Format: return &row.format;
    case RowCell::Description: return &row.description;
    case RowCell::Address: return &row.address;
    case RowCell::SubAddress: return &row.subAddress;
    case RowCell::Type:
    case RowCell::Invisible: return &held;
    case RowCell::None: break;
    }
    return nullptr;
}

// A value cell Visio shows empty: the value it stores (0) stands for none.
bool isUnset(const XmlElement &cell) { return cell.attribute("F") == "No Formula"; }

// A Type or Invisible cell's text (`held`) as what it holds.
void keepHeld(StoredRow &row, std::string_view cell, const QString &held)
{
    if (cell == "Type")
        row.type = held.toInt();
    else
        row.invisible = isTrue(held);
}

// A Type cell's text of a few digits, read as it is; false (and nothing
// kept) for any other text and for an Invisible cell, which keepHeld reads.
bool keepTypeDigits(StoredRow &row, std::string_view cell, std::string_view held)
{
    constexpr std::size_t digits = 6;
    if (cell != "Type" || held.empty() || held.size() > digits)
        return false;
    int number = 0;
    for (const char c : held) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    row.type = number;
    return true;
}

// The attributes of a package's <Row> and <Cell> by their one-letter or
// short names, read in one walk over the start tag; the first of a name
// counts, as for XmlElement::attribute.
// With `wanted`, the walk stops at an N that `wanted` refuses.
struct RowAttributes {
    enum { N, V, U, F, Del, Count };
    std::string_view values[Count];
    bool found[Count] = {};

    explicit RowAttributes(const XmlElement &element, bool (*wanted)(std::string_view) = nullptr)
    {
        element.forEachAttribute([&](std::string_view name, std::string_view raw) {
            const int which = name == "N" ? N : name == "V" ? V : name == "U" ? U : name == "F" ? F : name == "Del" ? Del : Count;
            if (which != Count && !found[which]) {
                values[which] = raw;
                found[which] = true;
                return which == N && wanted && !wanted(raw);
            }
            return false;
        });
    }
};

// A unit as the files store it: the known ones (and those of text and
// booleans) share one copy.
QString unitText(const XmlScanner &xml, std::string_view raw)
{
    if (const QString *known = values::knownUnitText(raw))
        return *known;
    return xml.decode(raw);
}

// A package's <Row N=".." Del=".."><Cell N="Value" V=".." U=".."/>...</Row>.
StoredRow readPackageRow(XmlScanner &xml, const XmlElement &element, RowBudget &budget)
{
    StoredRow row;
    const RowAttributes attributes(element);
    row.name = xml.decode(attributes.values[RowAttributes::N]);
    row.deleted = isTrue(xml.decode(attributes.values[RowAttributes::Del]));
    std::optional<QString> held;
    forEachChild(xml, element, [&](const XmlElement &cell) {
        // Most of a row's cells are none of those read: only their name is.
        const RowAttributes cellAttributes(cell, isReadCell);
        const std::string_view name = cellAttributes.values[RowAttributes::N];
        std::optional<QString> *slot = cell.localName() == "Cell" ? cellSlot(row, name, held) : nullptr;
        if (slot) {
            const std::string_view raw = cellAttributes.values[RowAttributes::V];
            if (slot == &held && keepTypeDigits(row, name, raw)) {
                budget.addUnits(raw.size());
            } else {
                *slot = xml.decode(raw);
                budget.addText(**slot);
                if (slot == &held)
                    keepHeld(row, name, *held);
                if (slot == &row.value) {
                    if (cellAttributes.found[RowAttributes::U])
                        row.unit = unitText(xml, cellAttributes.values[RowAttributes::U]);
                    // a value cell Visio shows empty: the value it stores (0) stands for none
                    if (cellAttributes.values[RowAttributes::F] == "No Formula")
                        row.value = QString();
                }
            }
        }
        xml.skip(cell);
    });
    return row;
}

// An XML drawing's <Prop NameU=".." Del=".."><Value Unit="..">..</Value>...</Prop>.
StoredRow readDocumentRow(XmlScanner &xml, const XmlElement &element, RowBudget &budget)
{
    StoredRow row;
    bool hasNameU = false;
    row.name = xml.decode(element.attribute("NameU", &hasNameU));
    if (!hasNameU)
        row.name = xml.decode(element.attribute("Name"));
    row.deleted = isTrue(xml.decode(element.attribute("Del")));
    std::optional<QString> held;
    forEachChild(xml, element, [&](const XmlElement &cell) {
        std::optional<QString> *slot = cellSlot(row, cell.localName(), held);
        if (!slot) {
            xml.skip(cell);
            return;
        }
        const bool unset = slot == &row.value && isUnset(cell);
        if (slot == &row.value) {
            bool hasUnit = false;
            const std::string_view unit = cell.attribute("Unit", &hasUnit);
            if (hasUnit)
                row.unit = unitText(xml, unit);
        }
        const std::string text = xml.text(cell, limits::maxTextTotal);
        if (slot == &held && keepTypeDigits(row, cell.localName(), text)) {
            budget.addUnits(text.size());
            return;
        }
        *slot = QString::fromStdString(text);
        budget.addText(**slot);
        if (slot == &held)
            keepHeld(row, cell.localName(), *held);
        if (unset)
            row.value = QString();
    });
    return row;
}

void addRow(std::vector<StoredRow> &rows, StoredRow row, RowBudget &budget)
{
    budget.addRow();
    budget.addText(row.name);
    rows.push_back(std::move(row));
}

}  // namespace

std::vector<StoredRow> ShapeRows::*sectionOf(const XmlElement &child, std::string_view name,
                                             const ReadOptions &options)
{
    const bool package = name == "Section";
    const std::string_view section = package ? child.attribute("N") : name;
    if (section == (package ? "Property" : "Prop"))
        return options.data ? &ShapeRows::data : nullptr;
    if (section == "User")
        return options.user ? &ShapeRows::user : nullptr;
    if (section == "Hyperlink")
        return options.links ? &ShapeRows::links : nullptr;
    return nullptr;
}

bool readShapeSection(XmlScanner &xml, const XmlElement &child, const ReadOptions &options, ShapeRows &shapeRows,
                      RowBudget &budget)
{
    const auto section = sectionOf(child, child.localName(), options);
    if (!section)
        return false;
    std::vector<StoredRow> &rows = shapeRows.*section;
    if (child.localName() == "Section") {
        forEachChild(xml, child, [&](const XmlElement &row) {
            if (row.localName() == "Row")
                addRow(rows, readPackageRow(xml, row, budget), budget);
            else
                xml.skip(row);
        });
    } else {
        addRow(rows, readDocumentRow(xml, child, budget), budget);
    }
    return true;
}

}  // namespace velmora::drawing::xml
