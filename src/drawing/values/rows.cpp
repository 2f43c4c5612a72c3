#include "drawing/values/rows.h"

#include "drawing/limits.h"
#include "drawing/reader.h"
#include "drawing/values/display.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace velmora::drawing::values {
namespace {

// No row: the end of a list of rows of one name.
constexpr std::size_t kNoRow = std::size_t(-1);

ValueCells cellsOf(const StoredRow &row, bool dataRow)
{
    return {row.value ? &*row.value : nullptr, row.unit ? &*row.unit : nullptr, row.number,
            row.format ? &*row.format : nullptr, dataRow ? row.type : std::nullopt};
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

// Whether `row`'s cells over those of `into` change what it shows. What
// `into` shows is worked out again only when a cell it is shown from
// changes: an instance in a binary drawing stores every value it shows,
// mostly the master's own.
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

// What `row` shows: its value as displayed, worked out once.
QString displayValue(const StoredRow &row, bool dataRow)
{
    if (!row.shown)
        row.shown = showValue(cellsOf(row, dataRow));
    return *row.shown;
}

// What `row` shows with the cells of `over` (if any) over its own.
QString shownValue(const StoredRow &row, const RowView *over, bool dataRow)
{
    if (!over || !showsOtherwise(row, *over))
        return displayValue(row, dataRow);
    return showValue(cellsOf(row, *over, dataRow));
}

// Puts `row`'s cells over those of `into`, a row of the same name; `row` is
// left spent.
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
    std::optional<SectionIndex> sections[3];  // by Section
    // Whether the values of all the rows of a section (Data, User) are
    // worked out (StoredRow::shown); a row shown as it is works out its own.
    bool valuesShown[2] = {};
};

namespace {

MasterRows &masterRows(const ShapeRows &master)
{
    if (!master.shown)
        master.shown = std::make_shared<MasterRows>();
    return *master.shown;
}

const SectionIndex &sectionIndex(const ShapeRows &master, const std::vector<StoredRow> &rows, Section section)
{
    std::optional<SectionIndex> &index = masterRows(master).sections[std::size_t(section)];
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
void showRows(RowSource &own, const ShapeRows *master, const std::vector<StoredRow> *inherited, Section section,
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
        if (!inherited || section == Section::Links)
            return;
        bool &shown = masterRows(*master).valuesShown[std::size_t(section)];
        if (!shown) {
            for (const StoredRow &row : *inherited)
                displayValue(row, section == Section::Data);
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

namespace {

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

void applyRows(ShapeRows own, const ShapeRows *inherited, Shape &shape, RowBudget &budget)
{
    StoredRows data(own.data);
    StoredRows user(own.user);
    StoredRows links(own.links);
    applyRows(own.name, data, user, links, inherited, shape, budget);
}

void applyRows(const std::optional<QString> &name, RowSource &data, RowSource &user, RowSource &links,
               const ShapeRows *inherited, Shape &shape, RowBudget &budget)
{
    if (name)
        shape.name = *name;
    else if (inherited && inherited->name)
        shape.name = *inherited->name;

    showRows(data, inherited, inherited ? &inherited->data : nullptr, Section::Data, shape.data, budget,
             [&](const StoredRow &row, const RowView *over) {
                 const QString *label = cellOf(row, over, &StoredRow::label, &RowView::label);
                 const std::optional<bool> &invisible = over && over->invisible ? over->invisible : row.invisible;
                 shape.data.push_back({row.name, label && !label->isEmpty() ? *label : row.name,
                                       shownValue(row, over, true), invisible.value_or(false)});
             });
    showRows(user, inherited, inherited ? &inherited->user : nullptr, Section::User, shape.user, budget,
             [&](const StoredRow &row, const RowView *over) {
                 shape.user.push_back({row.name, shownValue(row, over, false)});
             });
    showRows(links, inherited, inherited ? &inherited->links : nullptr, Section::Links, shape.links, budget,
             [&](const StoredRow &row, const RowView *over) {
                 shape.links.push_back({textOf(cellOf(row, over, &StoredRow::description, &RowView::description)),
                                        textOf(cellOf(row, over, &StoredRow::address, &RowView::address)),
                                        textOf(cellOf(row, over, &StoredRow::subAddress, &RowView::subAddress))});
             });
}

}  // namespace velmora::drawing::values
