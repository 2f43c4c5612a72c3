#include "drawing/values/rows.h"

#include "drawing/limits.h"
#include "drawing/reader.h"
#include "drawing/values/formatpicture.h"
#include "drawing/xml/shapewalk.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace velmora::drawing::values {

using xml::XmlElement;
using xml::XmlScanner;
using xml::forEachChild;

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

// No row: the end of a list of rows of one name.
constexpr std::size_t kNoRow = std::size_t(-1);

bool isTrue(std::string_view raw) { return raw == "1" || raw == "true" || raw == "TRUE"; }

// A value's text as a number, as QString::toDouble reads it. Plain ASCII
// numbers, nearly all of them, are read straight from their characters.
double numberOf(const QString &text, bool *ok)
{
    char buffer[64];
    const qsizetype size = text.size();
    if (size > 0 && size < qsizetype(sizeof buffer)) {
        bool ascii = true;
        for (qsizetype i = 0; ascii && i < size; ++i) {
            const char16_t c = text[i].unicode();
            ascii = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E';
            buffer[i] = char(c);
        }
        double number = 0;
        if (ascii) {
            const auto [end, error] = std::from_chars(buffer, buffer + size, number);
            if (error == std::errc() && end == buffer + size && std::isfinite(number)) {
                *ok = true;
                return number;
            }
        }
    }
    return text.toDouble(ok);
}

bool isTrueText(const QString &value)
{
    bool ok = false;
    const double number = numberOf(value, &ok);
    return ok ? number != 0 : value.compare(u"true", Qt::CaseInsensitive) == 0;
}

// A value cell Visio shows empty: the value it stores (0) stands for none.
bool isUnset(const XmlElement &cell) { return cell.attribute("F") == "No Formula"; }

// A Type or Invisible cell's text (`held`) as what it holds.
void keepHeld(StoredRow &row, std::string_view cell, const QString &held)
{
    if (cell == "Type")
        row.type = held.toInt();
    else
        row.invisible = isTrueText(held);
}

// The same for a text of a few digits, read as it is; false (and nothing
// kept) for any other, which keepHeld reads.
bool keepDigits(StoredRow &row, std::string_view cell, std::string_view held)
{
    constexpr std::size_t digits = 6;
    if (held.empty() || held.size() > digits)
        return false;
    int number = 0;
    for (const char c : held) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    if (cell == "Type")
        row.type = number;
    else
        row.invisible = number != 0;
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

struct UnitName {
    const char16_t *name;
    DisplayUnit unit;
};

// The units a value may be stored with, by the names the files use.
constexpr UnitName unitNames[] = {
    {u"IN", DisplayUnit::Inches},           {u"IN_F", DisplayUnit::Inches},
    {u"FT", DisplayUnit::Feet},             {u"F_I", DisplayUnit::FeetInches},
    {u"YD", DisplayUnit::Yards},            {u"MI", DisplayUnit::Miles},
    {u"NM", DisplayUnit::NauticalMiles},    {u"MM", DisplayUnit::Millimeters},
    {u"CM", DisplayUnit::Centimeters},      {u"M", DisplayUnit::Meters},
    {u"KM", DisplayUnit::Kilometers},       {u"PT", DisplayUnit::Points},
    {u"P", DisplayUnit::Picas},             {u"D", DisplayUnit::Didots},
    {u"C", DisplayUnit::Ciceros},           {u"MI_F", DisplayUnit::Miles},
    // picas and points, ciceros and didots: shown in their smaller part
    {u"P_PT", DisplayUnit::Points},         {u"C_D", DisplayUnit::Didots},
    {u"IN2", DisplayUnit::SquareInches},
    {u"FT2", DisplayUnit::SquareFeet},      {u"YD2", DisplayUnit::SquareYards},
    {u"MI2", DisplayUnit::SquareMiles},     {u"AC", DisplayUnit::Acres},
    {u"MM2", DisplayUnit::SquareMillimeters}, {u"CM2", DisplayUnit::SquareCentimeters},
    {u"M2", DisplayUnit::SquareMeters},     {u"KM2", DisplayUnit::SquareKilometers},
    {u"HA", DisplayUnit::Hectares},         {u"DEG", DisplayUnit::Degrees},
    {u"RAD", DisplayUnit::Radians},         {u"EW", DisplayUnit::ElapsedWeeks},
    {u"ED", DisplayUnit::ElapsedDays},      {u"EH", DisplayUnit::ElapsedHours},
    {u"EM", DisplayUnit::ElapsedMinutes},   {u"ES", DisplayUnit::ElapsedSeconds},
    {u"DATE", DisplayUnit::Date},
};

// A unit name of up to four ASCII letters, digits or underscores as one
// number, so that finding it costs a few comparisons; 0 for any other.
template <typename Char>
constexpr std::uint64_t unitKey(std::basic_string_view<Char> name)
{
    if (name.empty() || name.size() > 4)
        return 0;
    std::uint64_t key = 0;
    for (const Char c : name) {
        if (std::uint32_t(c) > 0x7f)
            return 0;
        key = key << 16 | std::uint64_t(c);
    }
    return key;
}

// The units by their keys.
constexpr auto unitKeys = [] {
    std::array<std::uint64_t, std::size(unitNames)> made{};
    for (std::size_t i = 0; i < made.size(); ++i)
        made[i] = unitKey(std::u16string_view(unitNames[i].name));
    return made;
}();
static_assert(std::find(unitKeys.begin(), unitKeys.end(), 0) == unitKeys.end(), "a unit name longer than a key holds");

// A unit as the files store it: the known ones (and those of text and
// booleans) share one copy.
QString unitText(const XmlScanner &xml, std::string_view raw)
{
    static const auto texts = [] {
        std::array<QString, std::size(unitNames) + 2> made;
        for (std::size_t i = 0; i < std::size(unitNames); ++i)
            made[i] = QString::fromUtf16(unitNames[i].name);
        made[std::size(unitNames)] = QStringLiteral("STR");
        made[std::size(unitNames) + 1] = QStringLiteral("BOOL");
        return made;
    }();
    const std::uint64_t key = unitKey(raw);
    if (key != 0) {
        for (std::size_t i = 0; i < unitKeys.size(); ++i) {
            if (unitKeys[i] == key)
                return texts[i];
        }
        if (key == unitKey(std::string_view("STR")))
            return texts[std::size(unitNames)];
        if (key == unitKey(std::string_view("BOOL")))
            return texts[std::size(unitNames) + 1];
    }
    return xml.decode(raw);
}

// A package's <Row N=".." Del=".."><Cell N="Value" V=".." U=".."/>...</Row>.
StoredRow readPackageRow(XmlScanner &xml, const XmlElement &element, RowBudget &budget)
{
    StoredRow row;
    const RowAttributes attributes(element);
    row.name = xml.decode(attributes.values[RowAttributes::N]);
    row.deleted = isTrue(attributes.values[RowAttributes::Del]);
    std::optional<QString> held;
    forEachChild(xml, element, [&](const XmlElement &cell) {
        // Most of a row's cells are none of those read: only their name is.
        const RowAttributes cellAttributes(cell, isReadCell);
        const std::string_view name = cellAttributes.values[RowAttributes::N];
        std::optional<QString> *slot = cell.localName() == "Cell" ? cellSlot(row, name, held) : nullptr;
        if (slot) {
            const std::string_view raw = cellAttributes.values[RowAttributes::V];
            if (slot == &held && keepDigits(row, name, raw)) {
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
    row.deleted = isTrue(element.attribute("Del"));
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
        if (slot == &held && keepDigits(row, cell.localName(), text)) {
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


std::optional<DisplayUnit> unitByName(const QString &name)
{
    const std::uint64_t key = unitKey(std::u16string_view(reinterpret_cast<const char16_t *>(name.utf16()),
                                                          std::size_t(name.size())));
    if (key == 0)
        return std::nullopt;
    for (std::size_t i = 0; i < unitKeys.size(); ++i) {
        if (unitKeys[i] == key)
            return unitNames[i].unit;
    }
    return std::nullopt;
}

// A date stored as text (2024-03-05T14:30:00) in days since 30 December
// 1899, the time as the fraction.
std::optional<double> storedDate(const QString &value)
{
    const QDateTime at = QDateTime::fromString(value, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    const double days = double(QDate(1899, 12, 30).daysTo(at.date()));
    return days + at.time().msecsSinceStartOfDay() / 86400000.0;
}

enum class Kind { Text, Boolean, Number };

// The cells a value is shown from: a row's own, or an instance's over its
// master's (as takeShownCells puts them), without copying either row.
struct ValueCells {
    const QString *value = nullptr;  // null where the cell is not held
    const QString *unit = nullptr;
    std::optional<double> number;
    const QString *format = nullptr;
    std::optional<int> type;  // a data row's Type cell; none for a user-defined cell
};

ValueCells cellsOf(const StoredRow &row, bool dataRow)
{
    return {row.value ? &*row.value : nullptr, row.unit ? &*row.unit : nullptr, row.number,
            row.format ? &*row.format : nullptr, dataRow ? row.type : std::nullopt};
}

// A data row's Type cell decides how its value shows; a row without one,
// and a user-defined cell, go by the unit stored with the value.
Kind kindOf(const std::optional<int> &type, const QString &unit)
{
    if (type) {
        switch (*type) {
        case 3:
            return Kind::Boolean;
        case 2: case 5: case 6: case 7:
            return Kind::Number;
        default:  // 0 string, 1 fixed list, 4 variable list
            return Kind::Text;
        }
    }
    if (unit == QLatin1String("STR"))
        return Kind::Text;
    if (unit == QLatin1String("BOOL"))
        return Kind::Boolean;
    return Kind::Number;
}

DisplayUnit displayUnitOf(const std::optional<int> &typeCell, const QString &unit)
{
    const int type = typeCell.value_or(-1);
    if (type == 5)
        return DisplayUnit::Date;
    if (type == 7)
        return DisplayUnit::Currency;
    if (const std::optional<DisplayUnit> known = unitByName(unit))
        return *known;
    return type == 6 ? DisplayUnit::ElapsedDays : DisplayUnit::Number;
}

bool sameNumber(const std::optional<double> &a, const std::optional<double> &b)
{
    // Bit for bit: 0 and -0 may show differently.
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(double)) == 0);
}

// Whether a cell of a row and one of a view hold the same (or both none).
bool sameCell(const std::optional<QString> &cell, const QString *viewed)
{
    return cell.has_value() == (viewed != nullptr) && (!viewed || *cell == *viewed);
}

// Whether `row`'s cells over those of `into` change what it shows.
// `overrideRow` puts `row`'s cells over those of `into`, a row of the same
// name; `row` is left spent. What `into` shows is worked out again only when
// a cell it is shown from changes: an instance in a binary drawing stores
// every value it shows, mostly the master's own.
bool showsOtherwise(const StoredRow &into, const RowView &row)
{
    return (row.value && (!sameCell(into.value, row.value) || !sameCell(into.unit, row.unit)
                          || !sameNumber(into.number, row.number)))
           || (row.format && !sameCell(into.format, row.format)) || (row.type && into.type != row.type);
}

// The cells a value is shown from, those `row` holds over those of `into`.
void takeShownCells(StoredRow &into, const StoredRow &row)
{
    if (row.value) {
        into.value = row.value;
        into.unit = row.unit;  // a value comes with its own unit
        into.number = row.number;
    }
    if (row.format)
        into.format = row.format;
    if (row.type)
        into.type = row.type;
}

// The cells `over` holds over those of `row`, as takeShownCells puts them.
ValueCells cellsOf(const StoredRow &row, const RowView &over, bool dataRow)
{
    ValueCells cells = cellsOf(row, dataRow);
    if (over.value) {
        cells.value = over.value;
        cells.unit = over.unit;
        cells.number = over.number;
    }
    if (over.format)
        cells.format = over.format;
    if (dataRow && over.type)
        cells.type = over.type;
    return cells;
}

void overrideRow(StoredRow &into, StoredRow &row)
{
    const bool reshown = showsOtherwise(into, viewOf(row));
    takeShownCells(into, row);
    for (const auto field : {&StoredRow::label, &StoredRow::description, &StoredRow::address, &StoredRow::subAddress}) {
        if (row.*field)
            into.*field = std::move(row.*field);
    }
    if (row.invisible)
        into.invisible = row.invisible;
    if (reshown)
        into.shown.reset();
}

// The shape's own rows over its master's, into `own` itself: they are taken
// over rather than copied, as a shape may hold a great many.
void mergeRows(std::vector<StoredRow> &own, const std::vector<StoredRow> *inherited)
{
    // The master's rows, then the shape's own from ownFrom on.
    const std::size_t ownFrom = inherited ? inherited->size() : 0;
    std::vector<StoredRow> rows;
    if (ownFrom) {
        rows.reserve(ownFrom + own.size());
        rows.assign(inherited->begin(), inherited->end());
        std::move(own.begin(), own.end(), std::back_inserter(rows));
    } else {
        rows = std::move(own);
    }
    // A name finds the first row of that name still there: the rows by name,
    // each row linked to the next of its name, so that the merge costs no
    // more than the number of rows.
    std::unordered_map<QString, std::size_t> first;
    std::vector<std::size_t> next(rows.size(), kNoRow);
    first.reserve(rows.size());
    for (std::size_t i = ownFrom; i-- > 0;) {
        auto [at, added] = first.try_emplace(rows[i].name, i);
        if (!added) {
            next[i] = at->second;
            at->second = i;
        }
    }
    std::vector<bool> dropped(rows.size());
    for (std::size_t i = ownFrom; i < rows.size(); ++i) {
        StoredRow &row = rows[i];
        const auto same = first.find(row.name);
        if (row.deleted || same != first.end())
            dropped[i] = true;
        if (row.deleted) {
            if (same != first.end()) {
                dropped[same->second] = true;
                if (next[same->second] == kNoRow)
                    first.erase(same);
                else
                    same->second = next[same->second];
            }
        } else if (same == first.end()) {
            first.emplace(row.name, i);
        } else {
            overrideRow(rows[same->second], row);
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!dropped[i] && kept++ != i)
            rows[kept - 1] = std::move(rows[i]);
    }
    rows.resize(kept);
    own = std::move(rows);
}

// The rows a shape shows: its own merged over its master's. Where nothing
// is to be merged (no rows of its own; or no master rows, and its own rows
// neither deleted nor named twice), the rows as they are.
const std::vector<StoredRow> *mergedRows(std::vector<StoredRow> &own, const std::vector<StoredRow> *inherited)
{
    static const std::vector<StoredRow> none;
    if (own.empty())
        return inherited ? inherited : &none;
    if (!inherited || inherited->empty()) {
        constexpr std::size_t compared = 32;  // beyond, the merge finds out
        bool plain = own.size() <= compared;
        for (std::size_t i = 0; plain && i < own.size(); ++i) {
            plain = !own[i].deleted;
            for (std::size_t j = 0; plain && j < i; ++j)
                plain = own[j].name != own[i].name;
        }
        if (plain)
            return &own;
    }
    mergeRows(own, inherited);
    return &own;
}

}  // namespace

// A master's rows of one section by name: where the row of each name is,
// when no name comes twice.
struct SectionIndex {
    // (hash of the name, row) sorted: one block for a whole section
    std::vector<std::pair<std::size_t, std::uint32_t>> byHash;
    bool distinct = true;

    // The row named `name` among `rows`, or none.
    std::optional<std::uint32_t> find(const std::vector<StoredRow> &rows, const QString &name) const
    {
        const std::size_t hash = qHash(name, QHashSeed::globalSeed());
        auto at = std::lower_bound(byHash.begin(), byHash.end(), std::pair(hash, std::uint32_t(0)));
        for (; at != byHash.end() && at->first == hash; ++at) {
            if (rows[at->second].name == name)
                return at->second;
        }
        return std::nullopt;
    }
};

// What is worked out once on a master shape's rows for all its instances.
struct MasterRows {
    std::optional<SectionIndex> sections[3];  // data, user, links
    // Whether the values of all the rows of a section (data, user) are
    // worked out (StoredRow::shown); a row shown as it is works out its own.
    bool valuesShown[2] = {};
};

namespace {

enum Section { DataSection, UserSection, LinkSection };

MasterRows &masterRows(const ShapeExtras &master)
{
    if (!master.shown)
        master.shown = std::make_shared<MasterRows>();
    return *master.shown;
}

const SectionIndex &sectionIndex(const ShapeExtras &master, const std::vector<StoredRow> &rows, Section section)
{
    std::optional<SectionIndex> &index = masterRows(master).sections[section];
    if (!index) {
        index.emplace();
        index->byHash.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            index->byHash.emplace_back(qHash(rows[i].name, QHashSeed::globalSeed()), std::uint32_t(i));
        std::sort(index->byHash.begin(), index->byHash.end());
        for (std::size_t i = 1; i < index->byHash.size() && index->distinct; ++i) {
            const auto &[hash, row] = index->byHash[i];
            for (std::size_t j = i; j-- > 0 && index->byHash[j].first == hash;) {
                if (rows[index->byHash[j].second].name == rows[row].name) {
                    index->distinct = false;
                    break;
                }
            }
        }
    }
    return *index;
}

constexpr std::uint32_t kAdded = std::uint32_t(-1);

// Shows the rows a shape shows in one section, in order, into `out`
// through `show(row, over)`: its master's rows with its own cells over them
// (`over`, the own row whose cells go over `row`; none when it shows as it
// is), then its own new rows. Where each own row goes is found by name as
// the rows come; where that is not plain (a deleted row, a name twice, rows
// in another order than the master's), what was shown goes and the rows
// are merged in full.
template <typename Out, typename Show>
void showRows(RowSource &own, const ShapeExtras *master, const std::vector<StoredRow> *inherited, Section section,
              Out &out, RowBudget &budget, Show show)
{
    const auto showAll = [&](const std::vector<StoredRow> &rows) {
        budget.addShown(rows.size());
        out.reserve(rows.size());
        for (const StoredRow &row : rows)
            show(row, nullptr);
    };
    if (own.size() == 0) {
        if (inherited)
            showAll(*inherited);
        return;
    }
    const SectionIndex *found =
        inherited && !inherited->empty() ? &sectionIndex(*master, *inherited, section) : nullptr;
    // A full merge copies the master's rows: their values are worked out
    // first, once for every instance.
    const auto showValues = [&] {
        if (!inherited || section == LinkSection)
            return;
        bool &shown = masterRows(*master).valuesShown[section];
        if (!shown) {
            for (const StoredRow &row : *inherited)
                displayValue(row, section == DataSection);
            shown = true;
        }
    };
    if (!found || !found->distinct) {
        showValues();
        showAll(*mergedRows(own.all(), inherited));
        return;
    }
    const SectionIndex &index = *found;
    // Each row counts as it is shown: a full merge (which may drop rows)
    // takes back what was shown before it.
    std::size_t shown = 0;
    const auto showOne = [&](const StoredRow &row, const RowView *over) {
        budget.addShown(1);
        ++shown;
        show(row, over);
    };
    const auto mergeInFull = [&] {
        out.clear();
        budget.takeBackShown(shown);
        showValues();
        showAll(*mergedRows(own.all(), inherited));
    };
    out.reserve(inherited->size() + own.size());
    std::vector<StoredRow> added;  // own rows of names the master has not
    std::uint32_t after = 0;       // the master's row after the one last gone into
    for (std::size_t i = 0; i < own.size(); ++i) {
        const RowView row = own.at(i);
        if (row.deleted)
            return mergeInFull();
        // Mostly one of the next few rows of the master's, else found by
        // the name's hash.
        std::uint32_t at = kAdded;
        constexpr std::uint32_t looked = 4;
        for (std::uint32_t ahead = after; ahead < inherited->size() && ahead < after + looked; ++ahead) {
            if ((*inherited)[ahead].name == *row.name) {
                at = ahead;
                break;
            }
        }
        if (at == kAdded)
            at = index.find(*inherited, *row.name).value_or(kAdded);
        if (at == kAdded) {
            // A new row named like another new one is merged into it.
            constexpr std::size_t compared = 32;
            if (added.size() >= compared)
                return mergeInFull();
            for (const StoredRow &other : added) {
                if (other.name == *row.name)
                    return mergeInFull();
            }
            added.push_back(row.stored());
            continue;
        }
        if (at < after)
            return mergeInFull();  // before a row gone into already, or into the same row twice
        for (; after < at; ++after)
            showOne((*inherited)[after], nullptr);
        showOne((*inherited)[at], &row);
        after = at + 1;
    }
    for (; after < inherited->size(); ++after)
        showOne((*inherited)[after], nullptr);
    for (const StoredRow &row : added)
        showOne(row, nullptr);
}

// Rows kept in a vector, as a source.
class StoredRows final : public RowSource {
public:
    explicit StoredRows(std::vector<StoredRow> &rows) : rows_(rows) {}
    std::size_t size() const override { return rows_.size(); }
    RowView at(std::size_t i) override { return viewOf(rows_[i]); }
    std::vector<StoredRow> &all() override { return rows_; }

private:
    std::vector<StoredRow> &rows_;
};

}  // namespace

RowView viewOf(const StoredRow &row)
{
    const auto text = [](const std::optional<QString> &cell) { return cell ? &*cell : nullptr; };
    return {&row.name,         row.deleted,       text(row.value),      text(row.unit),
            text(row.label),   text(row.format),  row.type,             row.invisible,
            text(row.description), text(row.address), text(row.subAddress), row.number};
}

StoredRow RowView::stored() const
{
    const auto copy = [](const QString *cell) { return cell ? std::optional<QString>(*cell) : std::nullopt; };
    StoredRow row;
    row.name = *name;
    row.deleted = deleted;
    row.value = copy(value);
    row.unit = copy(unit);
    row.label = copy(label);
    row.format = copy(format);
    row.type = type;
    row.invisible = invisible;
    row.description = copy(description);
    row.address = copy(address);
    row.subAddress = copy(subAddress);
    row.number = number;
    return row;
}

void RowBudget::addRow()
{
    if (++rows_ > limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has more than %1 shape data rows").arg(limits::maxEntries));
}

void RowBudget::addText(const QString &text)
{
    addUnits(std::size_t(text.size()));
}

void RowBudget::addUnits(std::size_t units)
{
    units_ += std::uint64_t(units);
    if (units_ > limits::maxTextTotal)
        tooLarge(QStringLiteral("the drawing holds more than %1 million characters of shape names and data")
                     .arg(limits::maxTextTotal >> 20));
}

void RowBudget::takeBackShown(std::size_t rows)
{
    shown_ -= std::min(rows, shown_);
}

void RowBudget::addShown(std::size_t rows)
{
    shown_ += rows;
    if (shown_ > limits::maxShownRows)
        tooLarge(QStringLiteral("the drawing's shapes show more than %1 shape data rows with those of their masters")
                     .arg(limits::maxShownRows));
}

std::vector<StoredRow> ShapeExtras::*sectionOf(const XmlElement &child, std::string_view name,
                                                const ReadOptions &options)
{
    const bool package = name == "Section";
    const std::string_view section = package ? child.attribute("N") : name;
    if (section == (package ? "Property" : "Prop"))
        return options.data ? &ShapeExtras::data : nullptr;
    if (section == "User")
        return options.user ? &ShapeExtras::user : nullptr;
    if (section == "Hyperlink")
        return options.links ? &ShapeExtras::links : nullptr;
    return nullptr;
}

bool readShapeSection(XmlScanner &xml, const XmlElement &child, const ReadOptions &options, ShapeExtras &extras,
                      RowBudget &budget)
{
    const auto section = sectionOf(child, child.localName(), options);
    if (!section)
        return false;
    std::vector<StoredRow> &rows = extras.*section;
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

// The value the cells show.
static QString showCells(const ValueCells &cells)
{
    static const QString none;
    const QString &value = cells.value ? *cells.value : none;
    const QString &unit = cells.unit ? *cells.unit : none;
    if (value.isEmpty() && !cells.number)
        return value;  // an empty cell shows nothing, whatever its type
    switch (kindOf(cells.type, unit)) {
    case Kind::Text:
        return cells.number ? shortestNumberText(*cells.number) : value;
    case Kind::Boolean:
        if (cells.number)
            return *cells.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return isTrueText(value) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Number:
        break;
    }
    const DisplayUnit display = displayUnitOf(cells.type, unit);
    bool ok = cells.number.has_value();
    double number = ok ? *cells.number : numberOf(value, &ok);
    if (!ok && display == DisplayUnit::Date) {
        const std::optional<double> date = storedDate(value);
        ok = date.has_value();
        number = date.value_or(0);
    }
    if (!ok)
        return value;  // a number that is not one (an error, a formula's text): as stored
    return formatPictureValue(cells.format ? QStringView(*cells.format) : QStringView(), number, display);
}

QString displayValue(const StoredRow &row, bool dataRow)
{
    if (!row.shown)
        row.shown = showCells(cellsOf(row, dataRow));
    return *row.shown;
}

namespace {

// What `row` shows with the cells of `over` (if any) over its own.
QString shownValue(const StoredRow &row, const RowView *over, bool dataRow)
{
    if (!over || !showsOtherwise(row, *over))
        return displayValue(row, dataRow);
    return showCells(cellsOf(row, *over, dataRow));
}

// A text cell of `row`, or of `over` where that holds it; null for none.
const QString *cellOf(const StoredRow &row, const RowView *over, std::optional<QString> StoredRow::*cell,
                      const QString *RowView::*overCell)
{
    if (over && over->*overCell)
        return over->*overCell;
    return row.*cell ? &*(row.*cell) : nullptr;
}

QString textOf(const QString *cell) { return cell ? *cell : QString(); }

}  // namespace

void applyExtras(ShapeExtras own, const ShapeExtras *inherited, Shape &shape, RowBudget &budget)
{
    StoredRows data(own.data);
    StoredRows user(own.user);
    StoredRows links(own.links);
    applyExtras(own.name, data, user, links, inherited, shape, budget);
}

void applyExtras(const std::optional<QString> &name, RowSource &data, RowSource &user, RowSource &links,
                 const ShapeExtras *inherited, Shape &shape, RowBudget &budget)
{
    if (name)
        shape.name = *name;
    else if (inherited && inherited->name)
        shape.name = *inherited->name;

    showRows(data, inherited, inherited ? &inherited->data : nullptr, DataSection, shape.data, budget,
             [&](const StoredRow &row, const RowView *over) {
                 const QString *label = cellOf(row, over, &StoredRow::label, &RowView::label);
                 const std::optional<bool> &invisible = over && over->invisible ? over->invisible : row.invisible;
                 shape.data.push_back({row.name, label && !label->isEmpty() ? *label : row.name,
                                       shownValue(row, over, true), invisible.value_or(false)});
             });
    showRows(user, inherited, inherited ? &inherited->user : nullptr, UserSection, shape.user, budget,
             [&](const StoredRow &row, const RowView *over) {
                 shape.user.push_back({row.name, shownValue(row, over, false)});
             });
    showRows(links, inherited, inherited ? &inherited->links : nullptr, LinkSection, shape.links, budget,
             [&](const StoredRow &row, const RowView *over) {
                 shape.links.push_back({textOf(cellOf(row, over, &StoredRow::description, &RowView::description)),
                                        textOf(cellOf(row, over, &StoredRow::address, &RowView::address)),
                                        textOf(cellOf(row, over, &StoredRow::subAddress, &RowView::subAddress))});
             });
}

}  // namespace velmora::drawing::values
