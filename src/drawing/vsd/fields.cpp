/*
 * Turns the numbers that numeric text fields store (inches, radians or days, per the header's
 * account) into the text shown for them. formatNumericField first sends date and time formats to
 * dateText, then degrees-minutes-seconds cells to a format picture, and otherwise scales the value
 * by unitOf's factor and rounds it with fixed, adding the unit suffix for the formats that show
 * one. Picture, area and name fields go straight to the format-picture routines. The functions
 * keep no state, so they can be called in any order.
 */
#include "drawing/vsd/fields.h"

#include "drawing/values/formatpicture.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <numbers>

namespace velmora::drawing::vsd {

using values::DisplayUnit;
using values::formatPictureText;
using values::formatPictureValue;

namespace {

constexpr std::uint8_t kDegreesMinutesSeconds = 82;

struct Unit {
    double factor;       // display units per internal unit
    const char *suffix;  // shown after the number with "default units" formats
};

// Cell types of field values and how they are shown. Lengths are kept in
// inches, angles in radians, durations and dates in days.
Unit unitOf(std::uint8_t cellType)
{
    constexpr double pi = std::numbers::pi;
    switch (cellType) {
    case 33: return {100.0, "%"};
    case 43: return {1.0 / 7.0, " ew."};
    case 44: return {1.0, " ed."};
    case 45: return {24.0, " eh."};
    case 46: return {24.0 * 60.0, " em."};
    case 47: return {24.0 * 3600.0, " es."};
    case 49: case 50: return {72.0, " pt"};
    case 51: return {6.0, " p"};
    case 52: case 53: return {25.4 / 0.375, " d"};         // a didot of 0.375 mm
    case 54: return {25.4 / 0.375 / 12.0, " c"};  // a cicero of 12 didots
    case 63: case 64: case 65: case 73: return {1.0, " in"};
    case 66: case 67: return {1.0 / 12.0, " ft"};
    case 68: case 74: return {1.0 / 63360.0, " mi"};
    case 69: return {2.54, " cm"};
    case 70: return {25.4, " mm"};
    case 71: return {0.0254, " m"};
    case 72: return {0.0000254, " km"};
    case 75: return {1.0 / 36.0, " yd"};
    case 76: return {1.0 / 72913.3858, " nm."};
    case 80: case 81: case 82: return {180.0 / pi, " deg"};
    case 83: return {1.0, " rad"};
    case 84: return {180.0 * 60.0 / pi, "'"};
    case 85: return {180.0 * 3600.0 / pi, "\""};
    default: return {1.0, ""};
    }
}

// Trimming happens only when a point is present, so "100" keeps its zeros while 1.5000 becomes
// "1.5" and 2.0000 becomes "2". A "-0" arises when, for example, -0.2 is rounded to 0 decimals.
QString fixed(double value, int decimals, bool trim)
{
    QString text = QString::number(value, 'f', decimals);
    if (trim && text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

// The fraction of a day becomes milliseconds past midnight. Since floor rounds down, -0.25 gives
// whole -1 (29 December) plus 0.75 day, which is 18:00. The C locale keeps month and day names
// English whatever the system locale; values beyond 3e6 days give empty text.
QString dateText(double days, int format)
{
    // Day 0 is 30 December 1899, as in other office formats.
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QString();
    const qint64 whole = qint64(std::floor(days));
    // The rounding can reach a full 86400000 ms, which addMSecs carries into the next date.
    const qint64 msecs = qint64(std::llround((days - double(whole)) * 86400000.0));
    const QDateTime at(QDate(1899, 12, 30).addDays(whole), QTime(0, 0));
    const QDateTime when = at.addMSecs(msecs);
    const QLocale c = QLocale::c();
    switch (format) {
    case 20: return c.toString(when.date(), QStringLiteral("ddd"));
    case 21: return c.toString(when.date(), QStringLiteral("dddd"));
    case 24: case 202: return c.toString(when.date(), QStringLiteral("MMM d, yyyy"));
    case 25: return c.toString(when.date(), QStringLiteral("MMMM d, yyyy"));
    case 26: case 27: return c.toString(when.date(), QStringLiteral("dd/MM/yy"));
    case 30: case 212: case 214: return c.toString(when.time(), QStringLiteral("h:mm:ss AP"));
    case 31: case 32: case 33: case 34: case 215: return c.toString(when.time(), QStringLiteral("HH:mm"));
    case 35: case 36: case 213: return c.toString(when.time(), QStringLiteral("h:mm AP"));
    case 204: return c.toString(when.date(), QStringLiteral("yyyy-MM-dd"));
    case 211: return c.toString(when, QStringLiteral("M/d/yyyy h:mm AP"));
    case 216: return c.toString(when.time(), QStringLiteral("HH:mm:ss"));
    default: return c.toString(when.date(), QStringLiteral("M/d/yyyy"));
    }
}

}  // namespace

QString formatNumericField(std::uint8_t cellType, double value, int format)
{
    if (!std::isfinite(value))
        return QString();
    // Date formats win over any cell type, and cell type 40 without a format is also a date.
    if ((format < 0 && cellType == 40) || (format >= 20 && format <= 81) || (format >= 200 && format <= 221))
        return dateText(value, format);
    // Formats 2 to 12 are the fixed-decimal, radian and degree formats below, so only those
    // override the degrees-minutes-seconds display.
    if (cellType == kDegreesMinutesSeconds && (format < 2 || format > 12))
        return formatPictureValue(u"0", value, DisplayUnit::DegreesMinutesSeconds);
    const Unit unit = unitOf(cellType);
    // For example, 2 inches in cell type 70 gives 50.8, and format 5 makes it "50.8 mm".
    const double shown = value * unit.factor;
    const QLatin1String suffix(unit.suffix);
    switch (format) {
    case 0: return fixed(shown, 4, true);
    case 2: return fixed(shown, 0, false);
    case 3: return fixed(shown, 0, false) + suffix;
    case 4: return fixed(shown, 1, false);
    case 5: return fixed(shown, 1, false) + suffix;
    case 6: return fixed(shown, 2, false);
    case 7: return fixed(shown, 2, false) + suffix;
    case 8: return fixed(shown, 3, false);
    case 9: return fixed(shown, 3, false) + suffix;
    // Formats 11 and 12 ignore the cell's unit and work from the raw radians, so π/2 gives "1.5708
    // rad" or "90 deg".
    case 11: return fixed(value, 4, true) + QLatin1String(" rad");
    case 12: return fixed(value * 180.0 / std::numbers::pi, 0, false) + QLatin1String(" deg");
    // Format -1 and any number not listed land here. For example, 0.5 inch in cell type 66 gives
    // 0.041666…, shown as "0.0417 ft".
    default: return fixed(shown, 4, true) + suffix;
    }
}

std::optional<QString> formatPictureField(double value, QStringView picture)
{
    if (picture.startsWith(u"{{"))
        return formatPictureValue(picture, value, DisplayUnit::Date);
    if (picture.startsWith(u"<,%>")) {
        // The unit placeholder stands for the percent sign.
        QString percent = picture.sliced(4).toString();
        // For example, "<,%>0.0u" becomes the picture "0.0%".
        percent.replace(QLatin1Char('u'), QLatin1Char('%')).replace(QLatin1Char('U'), QLatin1Char('%'));
        return formatPictureValue(percent, value);
    }
    return std::nullopt;
}

QString formatAreaField(std::uint8_t lengthUnit, double squareInches)
{
    // Unknown units, and the inch cell types, stay in square inches.
    DisplayUnit unit = DisplayUnit::SquareInches;
    switch (lengthUnit) {
    case 36: unit = DisplayUnit::Acres; break;
    case 37: unit = DisplayUnit::Hectares; break;
    case 66: case 67: unit = DisplayUnit::SquareFeet; break;
    case 68: case 74: unit = DisplayUnit::SquareMiles; break;
    case 69: unit = DisplayUnit::SquareCentimeters; break;
    case 70: unit = DisplayUnit::SquareMillimeters; break;
    case 71: unit = DisplayUnit::SquareMeters; break;
    case 72: unit = DisplayUnit::SquareKilometers; break;
    case 75: unit = DisplayUnit::SquareYards; break;
    default: break;
    }
    // The value is shown with up to four decimals, then the unit's name.
    return formatPictureValue(u"0.#### u", squareInches, unit);
}

QString formatTextField(const QString &text, int format)
{
    // The ">" picture shows the text in capitals; any other format leaves it unchanged.
    return format == 39 ? formatPictureText(u">", text) : text;
}

}  // namespace velmora::drawing::vsd
