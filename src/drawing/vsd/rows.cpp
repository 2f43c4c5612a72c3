#include "drawing/vsd/rows.h"

#include "drawing/vsd/strings.h"

#include <QLocale>

#include <array>
#include <bitset>
#include <utility>
#include <vector>

namespace velmora::drawing::vsd {

using values::applyRows;
using values::RowSource;
using values::RowView;
using values::Section;
using values::ShapeRows;
using values::StoredRow;

namespace {

// The value cell's type byte of a row that holds text.
constexpr std::uint8_t kStringCell = 0xe8;
constexpr std::uint8_t kStringCellWithUnit = 0xe7;
constexpr std::uint8_t kBooleanCell = 0x61;
// A text cell's reference: the text is the literal its formula block holds.
constexpr std::int32_t kInFormula = -3;
// The formula token of a string literal: a count, then the characters.
constexpr std::uint8_t kStringToken = 0x60;
// A formula block (as opposed to the other kinds of block a row may carry).
constexpr std::uint8_t kFormulaBlock = 2;
// The cells of a shape data row by index: value 0, prompt 1, label 2,
// format 3, sort key 4, type 5, invisible 6.
constexpr unsigned kTypeCell = 5;
constexpr unsigned kInvisibleCell = 6;

struct UnitCode {
    std::uint8_t cellType;
    const char16_t *name;
};

// Cell types of values and the unit names the XML formats store with them.
constexpr UnitCode unitCodes[] = {
    {36, u"AC"},  {37, u"HA"},  {40, u"DATE"}, {43, u"EW"},  {44, u"ED"},  {45, u"EH"},   {46, u"EM"},
    {47, u"ES"},  {49, u"PT"},  {50, u"PT"},   {51, u"P"},   {65, u"IN"},  {66, u"FT"},   {67, u"F_I"},
    {68, u"MI"},  {69, u"CM"},  {70, u"MM"},   {71, u"M"},   {72, u"KM"},  {73, u"IN_F"}, {74, u"MI"},
    {75, u"YD"},  {76, u"NM"},  {80, u"DEG"},  {81, u"DEG"}, {82, u"DEG"}, {83, u"RAD"},
    {kBooleanCell, u"BOOL"},
};

// The unit name stored with a value of a cell type; null for none.
const QString *unitOf(std::uint8_t cellType)
{
    // Made once, so that rows point to it rather than copying it.
    static const std::array<std::optional<QString>, 256> byCellType = [] {
        std::array<std::optional<QString>, 256> table;
        for (const UnitCode &code : unitCodes)
            table[code.cellType] = QString::fromUtf16(code.name);
        return table;
    }();
    const std::optional<QString> &unit = byCellType[cellType];
    return unit ? &*unit : nullptr;
}

// A cell that holds an empty text, and the unit of a text value.
const QString &emptyText()
{
    static const QString empty;
    return empty;
}

const QString &textUnit()
{
    static const QString unit = QStringLiteral("STR");
    return unit;
}

// The sizes of a row record's parts in each layout.
struct RowLayout {
    std::size_t refSize;     // a reference to a text: 2 bytes in Visio 5, else 4
    std::size_t fixedSize;   // the cells before the formula blocks
    std::size_t lengthSize;  // a formula block's length
};

RowLayout rowLayout(Layout layout, Section section)
{
    const bool v5 = layout == Layout::V5;
    switch (section) {
    case Section::Data:
        // A value (type byte, 8 bytes), the references of the prompt, label,
        // format and sort key, then the row type, a flag and the invisible
        // byte.
        return {v5 ? 2u : 4u, v5 ? 26u : 36u, v5 ? 2u : 4u};
    case Section::User:
        // A value, the reference of the prompt and two bytes.
        return {v5 ? 2u : 4u, v5 ? 13u : 15u, v5 ? 2u : 4u};
    case Section::Links:
        // The references of the description, address, sub-address, extra
        // information and frame, then the hyperlink's flags and numbers
        // (Visio 6 and later only).
        return {4u, 46u, 4u};
    }
    return {};
}

std::int32_t readRef(Cursor &in, const RowLayout &rows)
{
    return rows.refSize == 2 ? std::int32_t(std::int16_t(in.u16())) : std::int32_t(in.u32());
}

// The string literals of a row's formula blocks by the index of their cell,
// as stored: only a cell that refers to its literal has it decoded. Texts
// are read from the first few cells of a row only, so those are kept, in
// place.
class FormulaTexts {
public:
    static constexpr unsigned kept = 8;

    bool has(unsigned index) const { return index < kept && (held_ >> index & 1u); }
    QByteArrayView at(unsigned index) const { return QByteArrayView(data_[index], sizes_[index]); }
    void add(unsigned index, QByteArrayView text)
    {
        if (index < kept) {
            data_[index] = text.data();
            sizes_[index] = text.size();
            held_ |= 1u << index;
        }
    }

private:
    // Only the texts held_ marks are set: most rows have none.
    std::uint8_t held_ = 0;
    const char *data_[kept];
    qsizetype sizes_[kept];
};

// The string literals the row's formula blocks start with, by the index of
// the cell they belong to.
FormulaTexts formulaTexts(QByteArrayView body, const RowLayout &rows, Layout layout, std::bitset<256> &hasFormula)
{
    FormulaTexts texts;
    std::size_t at = rows.fixedSize;
    const std::size_t header = rows.lengthSize + 2;
    while (at + header <= std::size_t(body.size())) {
        Cursor in(body, at);
        const std::size_t length = rows.lengthSize == 2 ? in.u16() : in.u32();
        if (length < header || length > std::size_t(body.size()) - at)
            break;
        const std::uint8_t kind = in.u8();
        const unsigned index = in.u8();
        if (kind == kFormulaBlock) {
            hasFormula.set(index);
            if (length >= header + 2 && in.u8() == kStringToken) {
                const std::size_t count = in.u8();
                const std::size_t bytes = layout == Layout::V11 ? 2 * count : count;
                if (header + 2 + bytes <= length && index < FormulaTexts::kept && !texts.has(index)) {
                    texts.add(index, body.sliced(qsizetype(in.pos()), qsizetype(bytes)));
                }
            }
        }
        at += length;
    }
    return texts;
}

}  // namespace

const QString *RowsReader::name(std::uint32_t id) const
{
    const std::unordered_map<std::uint32_t, QString> &names = layout_ == Layout::V5 ? records_.v5Names : records_.names;
    const auto found = names.find(id);
    return found == names.end() ? nullptr : &found->second;
}

const QString &RowsReader::decoded(QByteArrayView bytes, QString &spare)
{
    const auto decode = [&] { return layout_ == Layout::V11 ? decode16(bytes) : decode8(bytes, 0); };
    const auto found = decoded_.find(bytes);
    if (found != decoded_.end())
        return found->second;
    // Texts that share a chain beyond a few are decoded each time: the
    // hash is quick, not proof against texts made to collide.
    constexpr std::size_t chained = 8;
    if (decoded_.bucket_count() > 0 && decoded_.bucket_size(decoded_.bucket(bytes)) >= chained) {
        spare = decode();
        return spare;
    }
    return decoded_.emplace(bytes, decode()).first->second;
}

RowView RowsReader::row(const ShapeRec &shape, const RowRec &rec, const RowNames &names, Section section,
                        Spare &spare, bool count)
{
    const bool dataRow = section == Section::Data;
    RowView row;
    // An instance's row without a name of its own is its master's row of
    // the same record.
    const NameRef *named = names.own.find(rec.record);
    if (!named && names.master)
        named = names.master->find(rec.record);
    if (named) {
        row.name = name(named->universal);
        if (!row.name || row.name->isEmpty())
            row.name = name(named->local);
    }
    if (!row.name || row.name->isEmpty()) {
        spare.name = QStringLiteral("Row_%1").arg(rec.record);
        row.name = &spare.name;
    }
    if (count) {
        budget_.addRow();
        budget_.addText(*row.name);
    }

    const RowLayout rows = rowLayout(layout_, section);
    if (std::size_t(rec.body.size()) < rows.fixedSize)
        return row;  // a row too short to hold its cells: only its name
    std::bitset<256> hasFormula;
    const FormulaTexts literals = formulaTexts(rec.body, rows, layout_, hasFormula);
    // A text cell refers to one of the shape's names, to the literal of its
    // formula, or (-2 and others) to nothing of its own: then it inherits.
    auto text = [&](std::int32_t ref, unsigned index) -> const QString * {
        if (ref == kInFormula) {
            return literals.has(index) ? &decoded(literals.at(index), spare.cells[index]) : &emptyText();
        }
        if (ref < 0)
            return nullptr;
        const QByteArrayView *found = shape.names.find(std::uint32_t(ref));
        if (!found)
            return nullptr;
        return &decoded(*found, spare.cells[index]);
    };

    Cursor in(rec.body);
    if (section == Section::Links) {
        const QString *RowView::*cells[] = {&RowView::description, &RowView::address, &RowView::subAddress};
        for (unsigned i = 0; i < std::size(cells); ++i) {
            row.*cells[i] = text(readRef(in, rows), i);
            if (row.*cells[i] && count)
                budget_.addText(*(row.*cells[i]));
        }
        return row;
    }
    const std::uint8_t cellType = in.u8();
    if (cellType == kStringCell || cellType == kStringCellWithUnit) {
        row.value = text(readRef(in, rows), 0);
        row.unit = &textUnit();
        in.seek(9);
    } else {
        const double number = in.f64();
        row.unit = unitOf(cellType);
        // A shape data value without a formula stores 0 for none; Visio
        // shows it empty.
        row.value = &emptyText();  // present: the number below is the value, if any
        if (!dataRow || number != 0 || hasFormula.test(0))
            row.number = number;
    }
    if (dataRow) {
        const QString *RowView::*cells[] = {nullptr, &RowView::label, &RowView::format, nullptr};  // prompt, sort key unused
        for (unsigned i = 0; i < 4; ++i) {
            const std::int32_t ref = readRef(in, rows);
            if (cells[i])
                row.*cells[i] = text(ref, i + 1);
        }
        // An instance's row stores the type and visibility it shows; they
        // are its own only where it has a formula for them.
        const bool instance = shape.masterPage != kNone;
        const std::uint16_t type = in.u16();
        const bool invisible = in.u8() != 0;
        if (!instance || hasFormula.test(kTypeCell))
            row.type = type;
        if (!instance || hasFormula.test(kInvisibleCell))
            row.invisible = invisible;
    }
    for (const QString *cell : {row.value, row.label, row.format}) {
        if (cell && count)
            budget_.addText(*cell);
    }
    return row;
}

std::optional<QString> RowsReader::shapeName(const ShapeRec &shape, const ShapeRec *parent) const
{
    if (options_.names && parent && parent->rows) {
        if (const NameRef *named = parent->rows->memberNames.find(shape.id)) {
            const QString *shown = name(named->local);
            if (!shown || shown->isEmpty())
                shown = name(named->universal);
            if (shown && !shown->isEmpty())
                return *shown;
        }
    }
    return std::nullopt;
}

// A shape's own rows of one section, each decoded when it is asked for.
class RowsReader::OwnRows final : public RowSource {
public:
    OwnRows(RowsReader &reader, const ShapeRec &shape, const std::pmr::vector<RowRec> *recs, RowNames names,
            Section section)
        : reader_(reader), shape_(shape), recs_(recs), names_(names), section_(section)
    {
    }

    std::size_t size() const override { return recs_ ? recs_->size() : 0; }

    RowView at(std::size_t i) override { return read(i); }

    std::vector<StoredRow> &all() override
    {
        if (!all_) {
            all_.emplace();
            all_->reserve(size());
            for (std::size_t i = 0; i < size(); ++i)
                all_->push_back(read(i).stored());
        }
        return *all_;
    }

private:
    RowView read(std::size_t i)
    {
        // Each row counts against the budget once, however often it is read.
        const bool count = i >= counted_;
        counted_ = std::max(counted_, i + 1);
        return reader_.row(shape_, (*recs_)[i], names_, section_, spare_, count);
    }

    RowsReader &reader_;
    const ShapeRec &shape_;
    const std::pmr::vector<RowRec> *recs_;
    RowNames names_;
    Section section_;
    Spare spare_;
    std::optional<std::vector<StoredRow>> all_;
    std::size_t counted_ = 0;
};

// A shape's own rows of each section the read asks for.
struct RowsReader::OwnSections {
    OwnRows data, user, links;
};

RowsReader::OwnSections RowsReader::ownRows(const ShapeRec &shape, const ShapeRec *master)
{
    const ShapeRowRecs *recs = shape.rows;
    const ShapeRowRecs *inherited = recs && master ? master->rows : nullptr;
    auto source = [&](bool wanted, const std::pmr::vector<RowRec> ShapeRowRecs::*rows,
                      const IdMap<NameRef> ShapeRowRecs::*names, Section section) {
        const bool read = wanted && recs;
        static const IdMap<NameRef> none;
        return OwnRows(*this, shape, read ? &(recs->*rows) : nullptr,
                       RowNames{read ? recs->*names : none, inherited ? &(inherited->*names) : nullptr}, section);
    };
    return OwnSections{
        source(options_.data, &ShapeRowRecs::data, &ShapeRowRecs::dataNames, Section::Data),
        source(options_.user, &ShapeRowRecs::user, &ShapeRowRecs::userNames, Section::User),
        // Where Visio 5 keeps a hyperlink's cells is not known: none read there.
        source(options_.links && layout_ != Layout::V5, &ShapeRowRecs::links, &ShapeRowRecs::linksNames,
               Section::Links),
    };
}

const ShapeRec *RowsReader::masterOf(const ShapeRec &shape, const Container **container) const
{
    const ShapeRec *master = masterShapeOf(records_, shape, container);
    return master == &shape ? nullptr : master;
}

void RowsReader::apply(const ShapeRec &shape, const ShapeRec *parent, Shape &out)
{
    const Container *container = nullptr;
    const ShapeRec *master = masterOf(shape, &container);
    OwnSections own = ownRows(shape, master);
    applyRows(shapeName(shape, parent), own.data, own.user, own.links, inherited(master, container), out,
                budget_);
}

ShapeRows RowsReader::own(const ShapeRec &shape, const ShapeRec *parent)
{
    ShapeRows rows;
    rows.name = shapeName(shape, parent);
    OwnSections own = ownRows(shape, masterOf(shape));
    rows.data = std::move(own.data.all());
    rows.user = std::move(own.user.all());
    rows.links = std::move(own.links.all());
    return rows;
}

const ShapeRows *RowsReader::inherited(const ShapeRec *source, const Container *master)
{
    if (!source)
        return nullptr;
    if (source->rowsRead)
        return source->rowsRead;
    const ShapeRec *parent = &master->sheet;
    if (source->parent != 0) {
        const auto group = master->byId.find(source->parent);
        if (group != master->byId.end())
            parent = &master->shapes[group->second];
    }
    source->rowsRead = &masters_.emplace_back(own(*source, parent));
    return source->rowsRead;
}

}  // namespace velmora::drawing::vsd
