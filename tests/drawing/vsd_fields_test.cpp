// Numeric text fields of binary drawings as Visio shows them: the value in
// the unit the user chose, in the format number's style.
#include "drawing/vsd/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using velmora::drawing::vsd::formatNumericField;

TEST(VsdFields, ShowValuesInTheirUnitAndFormat)
{
    const struct {
        std::uint8_t cellType;
        double value;
        int format;
        const char *shown;
    } cases[] = {
        {32, 1234.5, 0, "1234.5"},                     // general number
        {32, 1.0 / 3.0, -1, "0.3333"},                 // no format: up to four decimals
        {32, 2.5, 2, "3"},                             // no decimals (rounds half away)
        {33, 0.25, 1, "25%"},                          // percent
        {69, 1.0, 7, "2.54 cm"},                       // inches shown in centimetres
        {70, 1.0, 3, "25 mm"},
        {66, 300.0, 1, "25 ft"},
        {53, 1000 * 0.375 / 25.4, -1, "1000 d"},       // didots
        {81, std::numbers::pi / 2, -1, "90 deg"},      // radians shown in degrees
        {83, 1.0, 11, "1 rad"},
        {44, 1.0, -1, "1 ed."},                        // elapsed days
        {40, 38686.3333, -1, "11/30/2005"},            // a date without a format: short date
        {40, 38686.3333, 204, "2005-11-30"},           // ISO date
        {32, 38686.5, 215, "12:00"},                   // a date format on a number
        {40, 1.0, 0, "1"},                             // a date shown as a plain number
        {32, -0.00001, 2, "0"},                        // no negative zero
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(formatNumericField(c.cellType, c.value, c.format).toStdString(), c.shown);
    }
}

TEST(VsdFields, ValuesThatCannotBeShownAreEmpty)
{
    EXPECT_TRUE(formatNumericField(32, std::numeric_limits<double>::quiet_NaN(), 0).isEmpty());
    EXPECT_TRUE(formatNumericField(32, std::numeric_limits<double>::infinity(), -1).isEmpty());
    EXPECT_TRUE(formatNumericField(40, 1e300, -1).isEmpty());
}

TEST(VsdFields, AreasShowInTheSquareOfTheirLengthUnit)
{
    constexpr double squareInchesPerSquareMeter = 1.0 / (0.0254 * 0.0254);
    const struct {
        std::uint8_t lengthUnit;
        double squareInches;
        const char *shown;
    } cases[] = {
        {70, 1.0, "645.16 mm^2"},
        {71, 2 * squareInchesPerSquareMeter, "2 m^2"},
        {75, 1296.0 / 2, "0.5 yd^2"},
        {67, 144.0, "1 ft^2"},           // feet and inches: square feet
        {73, 2.0, "2 in^2"},             // fractional inches
        {74, 63360.0 * 63360.0, "1 mi^2"},
        {0, 3.0, "3 in^2"},              // a unit it does not know: square inches
        {36, -43560.0 * 144.0, "-1 acres"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(velmora::drawing::vsd::formatAreaField(c.lengthUnit, c.squareInches).toStdString(), c.shown);
    }
    EXPECT_TRUE(velmora::drawing::vsd::formatAreaField(36, std::numeric_limits<double>::quiet_NaN()).isEmpty());
}

TEST(VsdFields, OnlyPercentAndDatePicturesReplaceTheFormatNumber)
{
    using velmora::drawing::vsd::formatPictureField;
    EXPECT_EQ(formatPictureField(0.125, u"<,%>0.0u"), QStringLiteral("12.5%"));
    EXPECT_EQ(formatPictureField(45356.75, u"{{dd.MM.yyyy HH:mm}}"), QStringLiteral("05.03.2024 18:00"));
    EXPECT_FALSE(formatPictureField(1.0, u""));
    EXPECT_FALSE(formatPictureField(1.0, u"U #,##0.00"));
    EXPECT_FALSE(formatPictureField(1.0, u"<,cm>0.00u"));
}
