#include "drawing/values/display.h"

#include "drawing/values/formatpicture.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace velmora::drawing::values {
namespace {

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

}  // namespace

bool isTrue(const QString &text)
{
    bool ok = false;
    const double number = numberOf(text, &ok);
    return ok ? number != 0 : text.compare(u"true", Qt::CaseInsensitive) == 0;
}

const QString *knownUnitText(std::string_view raw)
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
                return &texts[i];
        }
        if (key == unitKey(std::string_view("STR")))
            return &texts[std::size(unitNames)];
        if (key == unitKey(std::string_view("BOOL")))
            return &texts[std::size(unitNames) + 1];
    }
    return nullptr;
}

QString showValue(const ValueCells &cells)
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
        return isTrue(value) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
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

}  // namespace velmora::drawing::values
