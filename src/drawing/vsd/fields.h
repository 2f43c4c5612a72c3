// The displayed value of a numeric text field of a binary drawing. The file
// keeps the value in Visio's internal units (inches, radians, days) with the
// unit the user chose and a format number; this turns the three into the
// text Visio shows in the shape.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace velmora::drawing::vsd {

// `format` is the field's format number, or -1 when the file gives none
// (then the value is shown in its unit with up to four decimals).
QString formatNumericField(std::uint8_t cellType, double value, int format);

// A numeric field with a format picture of its own: an Office date picture
// ("{{dd.MM.yyyy}}"), or one starting "<,%>", which shows the value in
// percent. Other pictures give nothing: the format number shows those.
std::optional<QString> formatPictureField(double value, QStringView picture);

// An area field: `squareInches` shown in the square of the length unit
// `lengthUnit` (a cell type from 65 on), or in acres (36) or hectares (37).
QString formatAreaField(std::uint8_t lengthUnit, double squareInches);

// A name shown through the field's text format number (39: capitals).
QString formatTextField(const QString &text, int format);

}  // namespace velmora::drawing::vsd
