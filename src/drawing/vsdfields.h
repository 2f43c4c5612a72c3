// The displayed value of a numeric text field of a binary drawing. The file
// keeps the value in Visio's internal units (inches, radians, days) with the
// unit the user chose and a format number; this turns the three into the
// text Visio shows in the shape.
#pragma once

#include <QString>

#include <cstdint>

namespace velmora::drawing::vsd {

// `format` is the field's format number, or -1 when the file gives none
// (then the value is shown in its unit with up to four decimals).
QString formatNumericField(std::uint8_t cellType, double value, int format);

}  // namespace velmora::drawing::vsd
