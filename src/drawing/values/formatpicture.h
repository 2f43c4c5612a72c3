// Visio's format pictures: the strings of the FORMAT() function, of a text
// field's format and of a shape data row's Format cell, which say how a value
// is shown. A value arrives in Visio's internal unit (inches for lengths,
// square inches for areas, radians for angles, days for durations and dates)
// together with the unit it is to be shown in; the picture then decides the
// digits, the unit label and any literal text around them.
//
// Number pictures:   0 # . , %   "0.00", "#,##0.0#", "0%", "000"
// Fractions:         "# #/#", "# ##/##", "# #/4" (fixed denominator, not
//                    reduced), "#/#" (improper fraction)
// Units:             u (abbreviation), uu (full name), U and UU (the same in
//                    capitals): "0.00 u" shows 2.54 cm as "2.54 cm".
//                    Abbreviations are written as Visio shows them:
//                    "in", "ft", "cm", "deg"; areas as the square of a
//                    length ("cm^2", "ft^2") or in "acres" and "hectares";
//                    "nm." and the elapsed units ("eh.") with a point.
// Currency:          "$#,##0.00" (the sign as literal text), or "U 0.00",
//                    "0.00 UU", "0.00 UUU" for the sign, name and code
// Multipart units:   feet and inches and degrees-minutes-seconds. One number
//                    group expands into every part ("0.## u" gives
//                    "2 ft 11.33 in", "0" gives 2' 11" or 30°15'30");
//                    several groups take one part each: 0' 0.0" or 0°00'.
//                    A group that starts with # leaves out leading parts of 0.
// Elapsed time:      [w] [d] [h] [m] [s], doubled for two digits: "[h]:[mm]"
// Dates and times:   d dd ddd dddd, M MM MMM MMMM, yy yyyy, h hh H HH, m mm
//                    (minutes after an hour or before seconds, else months),
//                    n nn (minutes), s ss, AM/PM am/pm A/P a/p; "{{...}}"
//                    marks an Office date picture and is read the same way.
// Text:              @ inserts the text; "@+" or ">" shows it in capitals,
//                    "@-" or "<" in small letters.
// Literal text:      "quoted", or one character after a backslash; any
//                    other character that is not a placeholder stands as is.
//
// An empty picture shows a number with up to four decimals (and its unit's
// abbreviation), a date as M/d/yyyy and text unchanged. A malformed picture
// never fails: a quote without its closing quote, a "[" without "]" and
// placeholders after the first number group are shown literally, and a
// non-finite value gives an empty string.
#pragma once

#include <QString>
#include <QStringView>

namespace velmora::drawing::values {

// The unit a value is shown in. The value itself always arrives in the
// internal unit of its family (see above); Number and Date take it as is.
enum class DisplayUnit {
    Number,
    // lengths (internal: inches)
    Inches, Feet, FeetInches, Yards, Miles, NauticalMiles,
    Millimeters, Centimeters, Meters, Kilometers, Points, Picas, Didots, Ciceros,
    // areas (internal: square inches)
    SquareInches, SquareFeet, SquareYards, SquareMiles, Acres,
    SquareMillimeters, SquareCentimeters, SquareMeters, SquareKilometers, Hectares,
    // angles (internal: radians)
    Degrees, DegreesMinutesSeconds, Radians,
    // durations (internal: days)
    ElapsedWeeks, ElapsedDays, ElapsedHours, ElapsedMinutes, ElapsedSeconds,
    // dates (internal: days since 30 December 1899, the time as the fraction)
    Date,
    // an amount of money, as is; its unit placeholders name the US dollar
    Currency,
};

// `value` shown through `picture` in `unit`.
QString formatPictureValue(QStringView picture, double value, DisplayUnit unit = DisplayUnit::Number);

// A number in the fewest digits that read back as it, fixed or with an
// exponent (whichever is shorter), as QString::number(value, 'g',
// QLocale::FloatingPointShortest) writes it: a number stored in a text cell.
QString shortestNumberText(double value);

// A string shown through a text picture (@, "@+", "@-", ">", "<", literals).
QString formatPictureText(QStringView picture, QStringView text);

}  // namespace velmora::drawing::values
