// Values shown through Visio's format pictures: numbers, fractions, values
// with units (lengths, areas, angles, durations), dates and times, and text.
#include "drawing/values/formatpicture.h"

#include <QLocale>
#include <QString>

#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

using velmora::drawing::values::DisplayUnit;
using velmora::drawing::values::formatPictureText;
using velmora::drawing::values::formatPictureValue;

namespace {

constexpr double squareInchesPerSquareMeter = 1.0 / (0.0254 * 0.0254);
constexpr double squareInchesPerSquareMile = 63360.0 * 63360.0;
constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double hour = 1.0 / 24.0;
constexpr double minute = hour / 60.0;
constexpr double second = minute / 60.0;
constexpr double march5th2024 = 45356.0;   // days since 30 December 1899
constexpr double october3rd1993 = 34245.0;  // a Sunday

struct Row {
    const char *picture;
    double value;  // in the internal unit: inches, square inches, radians, days
    DisplayUnit unit;
    const char *shown;
};

const Row rows[] = {
    // digits, rounding (half away from zero, as written), grouping, signs
    {"0.00", 3.14159, DisplayUnit::Number, "3.14"},
    {"0.00", 2.675, DisplayUnit::Number, "2.68"},
    {"0.00", 1.005, DisplayUnit::Number, "1.01"},  // 100.4999... once scaled
    {"0", 2.5, DisplayUnit::Number, "3"},
    {"0", -2.5, DisplayUnit::Number, "-3"},
    {"0.00", -0.001, DisplayUnit::Number, "0.00"},
    {"000", 5, DisplayUnit::Number, "005"},
    {"#.##", 0.5, DisplayUnit::Number, ".5"},
    {"#.##", 2, DisplayUnit::Number, "2"},
    {"0.0#", 2, DisplayUnit::Number, "2.0"},
    {"#", 0, DisplayUnit::Number, "0"},
    {"#,##0.0#", 1234567.891, DisplayUnit::Number, "1,234,567.89"},
    {"#,##0.0#", 999.999, DisplayUnit::Number, "1,000.0"},
    {"#,##0", -1234.5, DisplayUnit::Number, "-1,235"},
    {"0", 123456789012345678.0, DisplayUnit::Number, "123456789012345680"},
    // percent and currency
    {"0.00%", 1, DisplayUnit::Number, "100.00%"},
    {"0%", 0.256, DisplayUnit::Number, "26%"},
    {"0\\%", 5, DisplayUnit::Number, "5%"},
    {"$#,##0.00", -1234.5, DisplayUnit::Number, "-$1,234.50"},
    {"0.00 \"EUR\"", 12.5, DisplayUnit::Number, "12.50 EUR"},
    {"U 0.00", 2.75, DisplayUnit::Currency, "$ 2.75"},
    {"0.00 UU", 2.75, DisplayUnit::Currency, "2.75 United States Dollar"},
    {"#,##0.00 UUU", -1234.5, DisplayUnit::Currency, "-1,234.50 USD"},
    {"\"Total: \"0", 12, DisplayUnit::Number, "Total: 12"},
    // fractions
    {"# #/4", 12.43, DisplayUnit::Number, "12 2/4"},
    {"# #/#", 2.75, DisplayUnit::Number, "2 3/4"},
    {"# ##/##", 1.0 / 3.0, DisplayUnit::Number, "1/3"},
    {"#/#", 2.75, DisplayUnit::Number, "11/4"},
    {"# #/#", 3.999, DisplayUnit::Number, "4"},
    {"# #/#", -1.5, DisplayUnit::Number, "-1 1/2"},
    {"0 #/10 uu", 10.9 / 2.54, DisplayUnit::Centimeters, "10 9/10 centimeters"},
    // lengths (internal unit: inches)
    {"0.000 u", 250 / 2.54, DisplayUnit::Centimeters, "250.000 cm"},
    {"0.00 U", 1, DisplayUnit::Millimeters, "25.40 MM"},
    {"0.# uu", 18, DisplayUnit::Feet, "1.5 feet"},
    {"0.00 u", 1000 / 0.0254, DisplayUnit::Kilometers, "1.00 km"},
    {"0 u", 1, DisplayUnit::Points, "72 pt"},
    {"0 u", 0.375 / 25.4 * 1000, DisplayUnit::Didots, "1000 d"},
    {"0.# uu", 12 * 0.375 / 25.4 * 1.5, DisplayUnit::Ciceros, "1.5 ciceros"},
    // feet and inches: one group expands, two groups take a part each
    {"0.## u", 35.33, DisplayUnit::FeetInches, "2 ft 11.33 in"},
    {"#.##u", 11.25, DisplayUnit::FeetInches, "11.25in"},
    {"0.## uu", 24, DisplayUnit::FeetInches, "2 feet 0 inches"},
    {"0", 35, DisplayUnit::FeetInches, "2' 11\""},
    {"0' 0\"", 35.5, DisplayUnit::FeetInches, "3' 0\""},
    {"0' 0.0\"", -35.5, DisplayUnit::FeetInches, "-2' 11.5\""},
    // areas (internal unit: square inches)
    {"0.00 u", 43560.0 * 144.0, DisplayUnit::Acres, "1.00 acres"},
    {"0.0 u", 1e4 * squareInchesPerSquareMeter, DisplayUnit::Hectares, "1.0 hectares"},
    {"0.00 u", 1, DisplayUnit::SquareCentimeters, "6.45 cm^2"},
    {"0 u", 144, DisplayUnit::SquareInches, "144 in^2"},
    {"0 u", 288, DisplayUnit::SquareFeet, "2 ft^2"},
    {"0.000 u", squareInchesPerSquareMile, DisplayUnit::SquareKilometers, "2.590 km^2"},
    {"0 uu", 2 * squareInchesPerSquareMile, DisplayUnit::SquareMiles, "2 square miles"},
    // angles (internal unit: radians)
    {"0.0 u", std::numbers::pi / 4, DisplayUnit::Degrees, "45.0 deg"},
    {"0.000 uu", 1, DisplayUnit::Radians, "1.000 radians"},
    {"0", (30 + 15 / 60.0 + 30 / 3600.0) * radiansPerDegree, DisplayUnit::DegreesMinutesSeconds,
     "30\xC2\xB0" "15'30\""},
    {"0\xC2\xB0" "00.0'", (30 + 15.5 / 60.0) * radiansPerDegree, DisplayUnit::DegreesMinutesSeconds,
     "30\xC2\xB0" "15.5'"},
    {"0", 59.9999 / 3600.0 * radiansPerDegree, DisplayUnit::DegreesMinutesSeconds,
     "0\xC2\xB0" "1'0\""},
    {"#", 90 / 3600.0 * radiansPerDegree, DisplayUnit::DegreesMinutesSeconds, "1'30\""},
    // durations (internal unit: days)
    {"[h]:[mm]", 1.5 * hour, DisplayUnit::ElapsedHours, "1:30"},
    {"[d] [hh]:[mm]:[ss]", 1 + 2 * hour + 3 * minute + 4 * second, DisplayUnit::ElapsedDays,
     "1 02:03:04"},
    {"[m]:[ss]", 0.5, DisplayUnit::ElapsedMinutes, "720:00"},
    {"[h]:[mm]", 59.6 * second, DisplayUnit::ElapsedHours, "0:01"},
    {"[h]:[mm]", -hour, DisplayUnit::ElapsedHours, "-1:00"},
    {"0.0 u", 1.5, DisplayUnit::ElapsedHours, "36.0 eh."},
    {"0 uu", 14, DisplayUnit::ElapsedWeeks, "2 weeks"},
    // dates and times (days since 30 December 1899)
    {"dd.MM.yyyy", march5th2024, DisplayUnit::Date, "05.03.2024"},
    {"{{dddd, MMMM d, yyyy}}", october3rd1993, DisplayUnit::Number, "Sunday, October 3, 1993"},
    {"{{MMM. d, yy}}", october3rd1993, DisplayUnit::Date, "Oct. 3, 93"},
    {"{{M/d/yyyy h:mm am/pm}}", october3rd1993 + 17 * hour, DisplayUnit::Date, "10/3/1993 5:00 pm"},
    {"HH:mm", march5th2024 + 17 * hour + 5 * minute, DisplayUnit::Date, "17:05"},
    {"h:mm:ss AM/PM", march5th2024, DisplayUnit::Date, "12:00:00 AM"},
    {"ddd d/m/yy h:nn", march5th2024 + 9 * hour + 7 * minute, DisplayUnit::Date, "Tue 5/3/24 9:07"},
    {"\"Due \"d MMMM", march5th2024 + 23 * hour + 59 * minute + 59.7 * second, DisplayUnit::Date,
     "Due 6 March"},
    // empty pictures: up to four decimals, the unit's abbreviation, M/d/yyyy
    {"", 1.0 / 3.0, DisplayUnit::Number, "0.3333"},
    {"", -2, DisplayUnit::Number, "-2"},
    {"", 1, DisplayUnit::Centimeters, "2.54 cm"},
    {"", october3rd1993, DisplayUnit::Date, "10/3/1993"},
    // malformed pictures: shown literally where they cannot be read
    {"0.0.0", 1.25, DisplayUnit::Number, "1.3.0"},
    {"0 \"kg", 5, DisplayUnit::Number, "5 \"kg"},
    {"#/", 2.5, DisplayUnit::Number, "3/"},
    {"0\\", 5, DisplayUnit::Number, "5"},
    {"[h:[mm]", hour + 5 * minute, DisplayUnit::ElapsedHours, "[h:65"},
    {"[x] 0", 7, DisplayUnit::Number, "[x] 7"},
    {"{{dd.MM", march5th2024, DisplayUnit::Date, "05.03"},
    {"abc", 5, DisplayUnit::Number, "abc"},
    {"0", std::numeric_limits<double>::quiet_NaN(), DisplayUnit::Number, ""},
    {"0", std::numeric_limits<double>::infinity(), DisplayUnit::Inches, ""},
};

}  // namespace

TEST(FormatPicture, ShowsValuesAsTheirPictureAsks)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "picture \"" << row.picture << "\" value " << row.value);
        EXPECT_EQ(formatPictureValue(QString::fromUtf8(row.picture), row.value, row.unit).toStdString(),
                  row.shown);
    }
}

TEST(FormatPicture, ShowsTextInTheCaseAsked)
{
    const struct {
        const char *picture;
        const char *text;
        const char *shown;
    } cases[] = {
        {"@", "Pump 3", "Pump 3"},
        {">@", "Pump 3", "PUMP 3"},
        {"@+", "Pump 3", "PUMP 3"},
        {"<@", "Pump 3", "pump 3"},
        {"@-", "Pump 3", "pump 3"},
        {"\"Name: \"@", "Pump", "Name: Pump"},
        {"\\@ @", "Pump", "@ Pump"},
        {"[@]", "Pump", "[Pump]"},
        {"", "Pump 3", "Pump 3"},      // no picture: as written
        {">", "Pump 3", "PUMP 3"},     // no placeholder: the text, in the case asked
        {"@@", "Pump", "Pump@"},       // the text goes in once; a second @ stands as is
        {"\"@", "Pump", "\"Pump"},     // an open quote is shown as written
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(formatPictureText(QString::fromUtf8(c.picture), QString::fromUtf8(c.text)).toStdString(),
                  c.shown);
    }
}

// Every prefix of a set of pictures, cut anywhere, in every unit: never a
// crash, and a finite value always gives some text.
TEST(FormatPicture, AnyCutOfAPictureStillFormats)
{
    const char *const pictures[] = {
        "#,##0.0# u", "# ##/## uu", "0' 0.0\"", "[d] [hh]:[mm]:[ss]", "{{dddd, MMMM d, yyyy}}",
        "\"a\\\"b\" 0.0%", "h:mm:ss AM/PM", "0 #/10 UU", "@+ \"x\"",
    };
    for (const char *picture : pictures) {
        const QString whole = QString::fromUtf8(picture);
        for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
            const QString part = whole.left(cut);
            for (int unit = 0; unit <= int(DisplayUnit::Currency); ++unit) {
                for (double value : {0.0, -1.75, 45356.5, 1e300}) {
                    const QString shown = formatPictureValue(part, value, DisplayUnit(unit));
                    if (!part.isEmpty() && part != QLatin1String("{{") && value != 1e300) {
                        EXPECT_FALSE(shown.isEmpty()) << picture << " cut at " << cut;
                    }
                }
            }
            (void)formatPictureText(part, u"Pump");
        }
    }
}

// A value without a picture of its own shows as "0.####" does, and with a
// unit as "0.#### u": the same text whichever way it is worked out, and the
// same again when the value comes back.
TEST(FormatPicture, NoPictureShowsAsTheDefaultPictures)
{
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.00004, -0.00004, 0.00005, 1.23456789, -1234.56785,
                             45356.5, 2.5e15, 9.1e15, -3.3e17, 1e300, 1.005, 0.1 + 0.2};
    for (int unit = 0; unit <= int(DisplayUnit::Currency); ++unit) {
        const DisplayUnit shownIn = DisplayUnit(unit);
        if (shownIn == DisplayUnit::Date)
            continue;  // a date's own default is M/d/yyyy
        const QStringView picture = shownIn == DisplayUnit::Number ? QStringView(u"0.####") : QStringView(u"0.#### u");
        for (double value : values) {
            SCOPED_TRACE(testing::Message() << "unit " << unit << " value " << value);
            const QString expected = formatPictureValue(picture, value, shownIn);
            EXPECT_EQ(formatPictureValue(u"", value, shownIn), expected);
            EXPECT_EQ(formatPictureValue(u"", value, shownIn), expected);
        }
    }
}

// Values and pictures no drawing means but a damaged one may hold: a date
// far beyond any calendar, more decimal places than a double has digits, in
// plain and in multipart units. Each gives some text or none, never a
// number out of range on the way (the sanitizer build checks that).
TEST(FormatPicture, ValuesAndPicturesBeyondAnyDrawing)
{
    const struct {
        const char *picture;
        double value;
        DisplayUnit unit;
        const char *shown;  // nullptr: any text
    } cases[] = {
        {"", 1.30921e43, DisplayUnit::Date, ""},
        {"{{dd.MM.yyyy}}", -1e300, DisplayUnit::Number, ""},
        {"dd.MM.yyyy", 3.1e6, DisplayUnit::Date, ""},
        {"0.00000000000000000000", 0, DisplayUnit::Number, "0.00000000000000000000"},
        {"0.####################", 1.5, DisplayUnit::Number, "1.5"},
        {"#,##0.0000000000000000000000000 u", 2.54, DisplayUnit::Centimeters, nullptr},
        {"0' 0.00000000000000000000\"", 35.5, DisplayUnit::FeetInches, "2' 11.500000000\""},
        {"0.0000000000000000000 u", 1e300, DisplayUnit::DegreesMinutesSeconds, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.picture);
        const QString shown = formatPictureValue(QString::fromUtf8(c.picture), c.value, c.unit);
        if (c.shown) {
            EXPECT_EQ(shown.toStdString(), c.shown);
        }
    }
}

// A number stored in a text cell shows in its shortest digits exactly as
// Qt writes them, on both sides of the bound past which they are Qt's own.
TEST(FormatPicture, ANumberInATextCellShowsInItsShortestDigits)
{
    const struct {
        double value;
        const char *shown;
    } cases[] = {
        {0.0, "0"},           {-0.0, "0"},          {5.0, "5"},
        {100000.0, "1e+05"},  {999999.0, "999999"}, {1234567.0, "1234567"},
        {0.0001, "1e-04"},    {0.1, "0.1"},         {4.6457, "4.6457"},
        {-2.5, "-2.5"},       {1.0 / 3.0, "0.3333333333333333"},
        {999999999999999.0, "999999999999999"},      {1e15, "1e+15"},
        {123456789012345678.0, "123456789012345680"}, {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(velmora::drawing::values::shortestNumberText(c.value).toStdString(), c.shown) << c.value;

    // Integers, cents and values of every magnitude, as Qt writes them.
    std::uint64_t state = 88172645463325252ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 30000; ++i) {
        double value = 0;
        switch (i % 3) {
        case 0: value = double(std::int64_t(next() % 2000000000) - 1000000000); break;
        case 1: value = double(std::int64_t(next() % 2000000) - 1000000) / 100.0; break;
        default: value = std::ldexp(double(next() >> 11), int(next() % 120) - 100); break;
        }
        ASSERT_EQ(velmora::drawing::values::shortestNumberText(value), QString::number(value, 'g', QLocale::FloatingPointShortest))
            << value;
    }
}
