// The rows of a shape's sections, the same for every format family: its
// shape data rows, user-defined cells and hyperlinks as a reader stores
// them, a master shape's rows merged under an instance's, and the merged
// rows shown into the data model, counted against the drawing's caps.
#pragma once

#include "drawing/drawing.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::drawing::values {

// One row as stored; a cell the row does not hold is inherited.
// The cells an instance's row is compared on come first: a master's rows
// are looked at again for each instance.
struct StoredRow {
    QString name;
    std::optional<QString> value, unit;
    // The value as the number it is, where a binary drawing stores one;
    // `value` is then present but empty, and the number is shown.
    std::optional<double> number;
    std::optional<int> type;         // a data row's Type cell, as the number it holds
    std::optional<bool> invisible;   // a data row's Invisible cell
    bool deleted = false;  // Del: removes the master's row of this name
    std::optional<QString> format;
    // The value as displayed, once worked out: a master's row is shown the
    // same in each instance that leaves its value, unit, format and type be.
    mutable std::optional<QString> shown;
    std::optional<QString> label;
    std::optional<QString> description, address, subAddress;  // of a hyperlink
};

// A row as stored, its texts held elsewhere (by a StoredRow, or by a reader
// for the whole read): what a source hands over one row at a time without
// copying a text. A null text is a cell the row does not hold; the name is
// never null.
struct RowView {
    const QString *name = nullptr;
    bool deleted = false;
    const QString *value = nullptr, *unit = nullptr, *label = nullptr, *format = nullptr;
    std::optional<int> type;
    std::optional<bool> invisible;
    const QString *description = nullptr, *address = nullptr, *subAddress = nullptr;
    std::optional<double> number;

    // The row with copies of its texts.
    StoredRow stored() const;
};

// A view of `row`, good while it lives unchanged.
RowView viewOf(const StoredRow &row);

struct MasterRows;

// The sections whose rows a shape holds.
enum class Section { Data, User, Links };

// What a shape holds beyond its text, as stored: its name and the rows of
// its sections.
struct ShapeRows {
    std::optional<QString> name;
    std::vector<StoredRow> data;
    std::vector<StoredRow> user;
    std::vector<StoredRow> links;
    // What is worked out once on a master shape's rows for all its
    // instances, made for the first instance that shows them (applyRows).
    mutable std::shared_ptr<MasterRows> shown;

    bool empty() const { return !name && data.empty() && user.empty() && links.empty(); }
};

// Counts what the rows take against the drawing's caps.
class RowBudget {
public:
    void addRow();
    void addText(const QString &text);
    void addUnits(std::size_t units);  // UTF-16 units of a text
    // Rows shown in a shape, its master's included; and rows counted so
    // that end up not shown.
    void addShown(std::size_t rows);
    void takeBackShown(std::size_t rows);

private:
    std::size_t rows_ = 0;
    std::size_t shown_ = 0;
    std::uint64_t units_ = 0;
};

// Whether `options` asks for anything a shape's sections hold.
inline bool wantsSections(const ReadOptions &options) { return options.data || options.user || options.links; }

// `own` over `inherited` (a master shape's): rows matched by name, own cells
// over inherited ones, deleted rows dropped, new rows after the inherited
// ones; then the rows shown into `shape`, counted against `budget`.
void applyRows(ShapeRows own, const ShapeRows *inherited, Shape &shape, RowBudget &budget);

// One section's own rows of a shape, handed over one at a time: a binary
// drawing's rows are decoded as they are shown rather than all kept first.
class RowSource {
public:
    virtual std::size_t size() const = 0;
    // Row `i`, good until the next call.
    virtual RowView at(std::size_t i) = 0;
    // All the rows, when they are to be merged in full.
    virtual std::vector<StoredRow> &all() = 0;

protected:
    ~RowSource() = default;
};

// The shape's own name and rows (from sources) over its master's, as above.
void applyRows(const std::optional<QString> &name, RowSource &data, RowSource &user, RowSource &links,
               const ShapeRows *inherited, Shape &shape, RowBudget &budget);

}  // namespace velmora::drawing::values
