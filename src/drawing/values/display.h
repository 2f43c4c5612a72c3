// A cell's value as Visio displays it, the same for every format family:
// what kind of value the cells hold (text, boolean, number), the unit it is
// stored in and how a number in that unit shows through a format picture.
#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace velmora::drawing::values {

// The cells a value is shown from: a row's own, or an instance's over its
// master's, without copying either row.
struct ValueCells {
    const QString *value = nullptr;  // null where the cell is not held
    const QString *unit = nullptr;
    // The value as the number it is, where a binary drawing stores one.
    std::optional<double> number;
    const QString *format = nullptr;
    std::optional<int> type;  // a data row's Type cell; none for a user-defined cell
};

// The value as Visio displays it: strings and list entries as stored,
// booleans as TRUE or FALSE, an empty cell (no value, or "No Formula") as
// nothing, numbers, dates, durations and currency through the format
// picture (empty when there is none) in the unit stored with the value.
QString showValue(const ValueCells &cells);

// A boolean as the files store it, in a cell (Invisible, a value of type
// boolean) or in an attribute (Del, Background): true for a number other
// than 0 (1, 1.0, -1), and for TRUE in any letter case; false for anything
// else (0, FALSE, an empty or missing value). The one reader of true and
// false for every format family.
bool isTrue(const QString &text);

// The one shared copy of a unit name the files store with values (and the
// names of text and booleans), or null for a name no value is stored with.
const QString *knownUnitText(std::string_view raw);

}  // namespace velmora::drawing::values
