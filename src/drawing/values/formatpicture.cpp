/*
 * Turns a number stored in internal units (inches for lengths, square inches for areas, radians
 * for angles, days for durations and dates) into the text a format picture asks for.
 * formatPictureValue picks the path. A picture in {{ }}, or a Date unit, goes to the date reader
 * and formatter, which count days from 30 December 1899. An empty picture for a plain unit goes
 * straight to plainNumber. Any other picture is read once into tokens by readNumberPicture, kept
 * per thread, and laid out by formatNumberPicture, with digits from decimalText or fractionText
 * and multipart units split by splitParts. formatPictureText places a text into a text picture.
 */
#include "drawing/values/formatpicture.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::drawing::values {

namespace {

constexpr double pi = std::numbers::pi;
// About 1550.0031 square inches in a square meter; the metric area units below scale it by powers
// of ten.
constexpr double squareInchesPerSquareMeter = 1.0 / (0.0254 * 0.0254);

// One display unit: how many internal units make one of it, and its labels.
struct UnitInfo {
    // Divides a stored value to give it in this unit: 30 stored inches in Feet is 30 / 12 = 2.5.
    double internalPerUnit;
    // Shown for a u placeholder and after plainNumber's digits; empty for units that show no
    // label.
    const char *abbreviation;
    // Shown for a uu placeholder.
    const char *name;
};

// The factors of 1 show the internal units: inches, square inches, radians and days.
// DegreesMinutesSeconds counts arc seconds (648000 to a half turn) so that multipartOf can split
// them.
UnitInfo unitInfo(DisplayUnit unit)
{
    switch (unit) {
    case DisplayUnit::Number: return {1.0, "", ""};
    case DisplayUnit::Inches: return {1.0, "in", "inches"};
    case DisplayUnit::Feet: return {12.0, "ft", "feet"};
    // Counted in inches; multipartOf splits the value into feet and inches.
    case DisplayUnit::FeetInches: return {1.0, "in", "inches"};
    case DisplayUnit::Yards: return {36.0, "yd", "yards"};
    case DisplayUnit::Miles: return {63360.0, "mi", "miles"};
    // 1852 m to the nautical mile, about 72913.4 inches.
    case DisplayUnit::NauticalMiles: return {1852.0 / 0.0254, "nm.", "nautical miles"};
    case DisplayUnit::Millimeters: return {1.0 / 25.4, "mm", "millimeters"};
    case DisplayUnit::Centimeters: return {1.0 / 2.54, "cm", "centimeters"};
    case DisplayUnit::Meters: return {1.0 / 0.0254, "m", "meters"};
    case DisplayUnit::Kilometers: return {1000.0 / 0.0254, "km", "kilometers"};
    case DisplayUnit::Points: return {1.0 / 72.0, "pt", "points"};
    case DisplayUnit::Picas: return {1.0 / 6.0, "p", "picas"};
    // a didot of 0.375 mm, a cicero of 12 didots, as the binary fields show them
    case DisplayUnit::Didots: return {0.375 / 25.4, "d", "didots"};
    case DisplayUnit::Ciceros: return {12.0 * 0.375 / 25.4, "c", "ciceros"};
    case DisplayUnit::SquareInches: return {1.0, "in^2", "square inches"};
    case DisplayUnit::SquareFeet: return {144.0, "ft^2", "square feet"};
    case DisplayUnit::SquareYards: return {1296.0, "yd^2", "square yards"};
    case DisplayUnit::SquareMiles: return {63360.0 * 63360.0, "mi^2", "square miles"};
    case DisplayUnit::Acres: return {43560.0 * 144.0, "acres", "acres"};
    case DisplayUnit::SquareMillimeters:
        return {squareInchesPerSquareMeter / 1e6, "mm^2", "square millimeters"};
    case DisplayUnit::SquareCentimeters:
        return {squareInchesPerSquareMeter / 1e4, "cm^2", "square centimeters"};
    case DisplayUnit::SquareMeters: return {squareInchesPerSquareMeter, "m^2", "square meters"};
    case DisplayUnit::SquareKilometers:
        return {squareInchesPerSquareMeter * 1e6, "km^2", "square kilometers"};
    case DisplayUnit::Hectares: return {squareInchesPerSquareMeter * 1e4, "hectares", "hectares"};
    case DisplayUnit::Degrees: return {pi / 180.0, "deg", "degrees"};
    case DisplayUnit::DegreesMinutesSeconds: return {pi / 648000.0, "sec", "seconds"};
    case DisplayUnit::Radians: return {1.0, "rad", "radians"};
    case DisplayUnit::ElapsedWeeks: return {7.0, "ew.", "weeks"};
    case DisplayUnit::ElapsedDays: return {1.0, "ed.", "days"};
    case DisplayUnit::ElapsedHours: return {1.0 / 24.0, "eh.", "hours"};
    case DisplayUnit::ElapsedMinutes: return {1.0 / 1440.0, "em.", "minutes"};
    case DisplayUnit::ElapsedSeconds: return {1.0 / 86400.0, "es.", "seconds"};
    // Dates and currency are not scaled; their labels come from the date picture and from
    // currencyLabel.
    case DisplayUnit::Date: return {1.0, "", ""};
    case DisplayUnit::Currency: return {1.0, "", ""};
    }
    // Reached only for a value outside the listed enumerators.
    return {1.0, "", ""};
}

// Units shown in several parts, biggest first. Sizes count the smallest part.
struct Multipart {
    // Number of parts; only the first `count` entries of each array are used.
    int count;
    // Each part's size in the smallest part: a foot is 12 inches, a degree 3600 seconds.
    std::array<std::int64_t, 3> sizes;
    // Used when the picture has no u placeholder.
    std::array<const char *, 3> symbols;
    std::array<const char *, 3> abbreviations;
    std::array<const char *, 3> names;
    bool symbolsSpaced;  // 2' 11" has a space between its parts, 30°15'30" none
};

// Only FeetInches and DegreesMinutesSeconds are multipart; null for every other unit.
const Multipart *multipartOf(DisplayUnit unit)
{
    static const Multipart feetInches{2, {12, 1, 0}, {"'", "\"", ""},
                                      {"ft", "in", ""}, {"feet", "inches", ""}, true};
    static const Multipart degreesMinutesSeconds{
        3, {3600, 60, 1}, {"\xC2\xB0", "'", "\""},
        {"deg", "min", "sec"}, {"degrees", "minutes", "seconds"}, false};
    if (unit == DisplayUnit::FeetInches)
        return &feetInches;
    if (unit == DisplayUnit::DegreesMinutesSeconds)
        return &degreesMinutesSeconds;
    return nullptr;
}

// ---- literal text -----------------------------------------------------------

// A backslash and the character after it, or text between double quotes, at
// `at`: adds the text to `literal` and gives the index after it, or -1 when no
// literal starts there (a quote without its closing quote is no literal).
qsizetype readLiteral(QStringView text, qsizetype at, QString &literal)
{
    // A trailing backslash adds nothing and ends the text.
    if (text[at] == QLatin1Char('\\')) {
        if (at + 1 < text.size())
            literal += text[at + 1];
        return std::min(at + 2, text.size());
    }
    if (text[at] == QLatin1Char('"')) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), at + 1);
        // Returning -1 lets the caller take the lone quote as an ordinary character.
        if (close < 0)
            return -1;
        literal += text.mid(at + 1, close - at - 1);
        return close + 1;
    }
    return -1;
}

// ---- number groups ---------------------------------------------------------

// One run of digit placeholders: "#,##0.0#", "# #/4", "#/#".
struct NumberGroup {
    // Placeholders before the point, or before the slash of a fraction; commas are not counted.
    int intPlaces = 0;
    int intMinimum = 0;    // placeholders from the first 0 on: digits always shown
    // The group's first placeholder is #, so leading parts that are 0 may be left out.
    bool leadingHash = false;
    // A comma stood between two placeholders; where it stood does not matter, because digits are
    // grouped in threes.
    bool grouping = false;
    int fracPlaces = 0;
    int fracMinimum = 0;   // up to the last 0 after the point
    bool fraction = false;
    bool wholePart = false;        // "# #/#" rather than "#/#"
    // A digit 1 to 9 after the slash; at most six digits are read.
    int fixedDenominator = 0;      // "# #/4"
    // Placeholders after the slash, at most 4, so fractionText tries at most 9999 denominators.
    int denominatorPlaces = 0;     // "# #/##"
};

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0');
}

bool placeholderAt(QStringView text, qsizetype at)
{
    return at < text.size() && isPlaceholder(text[at]);
}

// Reads a denominator at `at`; gives the index after it, or -1 when none.
qsizetype readDenominator(QStringView text, qsizetype at, NumberGroup &group)
{
    // A denominator starting with 0 is not fixed: 0 is a placeholder, so #/0 searches one-digit
    // denominators.
    qsizetype end = at;
    if (end < text.size() && text[end] >= QLatin1Char('1') && text[end] <= QLatin1Char('9')) {
        int denominator = 0;
        // Stops once the value reaches 100000, so at most six digits are taken; any further digits
        // become literal text.
        while (end < text.size() && text[end].isDigit() && denominator < 100000)
            denominator = denominator * 10 + text[end++].digitValue();
        group.fixedDenominator = denominator;
        return end;
    }
    while (placeholderAt(text, end))
        ++end;
    if (end == at)
        return -1;
    group.denominatorPlaces = int(std::min<qsizetype>(end - at, 4));
    return end;
}

// Reads the group starting at `at` (a placeholder, or a point before one).
qsizetype readNumberGroup(QStringView text, qsizetype at, NumberGroup &group)
{
    // Example: #,##0.0# gives intPlaces 4, grouping, intMinimum 1 (from the 0 in the fourth
    // place), fracPlaces 2 and fracMinimum 1.
    qsizetype end = at;
    int firstZero = -1;
    for (; end < text.size(); ++end) {
        const QChar c = text[end];
        if (isPlaceholder(c)) {
            if (group.intPlaces == 0)
                group.leadingHash = c == QLatin1Char('#');
            if (c == QLatin1Char('0') && firstZero < 0)
                firstZero = group.intPlaces;
            ++group.intPlaces;
        } else if (c == QLatin1Char(',') && group.intPlaces > 0 && placeholderAt(text, end + 1)) {
            group.grouping = true;
        } else {
            break;
        }
    }
    if (firstZero >= 0)
        group.intMinimum = group.intPlaces - firstZero;
    // A point belongs to the group only when a placeholder follows it, so in 0. the point stays
    // literal; a group with decimals never becomes a fraction.
    if (end < text.size() && text[end] == QLatin1Char('.') && placeholderAt(text, end + 1)) {
        for (++end; placeholderAt(text, end); ++end) {
            ++group.fracPlaces;
            if (text[end] == QLatin1Char('0'))
                group.fracMinimum = group.fracPlaces;
        }
        return end;
    }
    // A group that began at a point, or ran to the end of the picture, cannot be a fraction.
    if (group.intPlaces == 0 || end >= text.size())
        return end;
    if (text[end] == QLatin1Char('/')) {
        // The denominator is read into a copy, so a slash without a valid denominator leaves the
        // group a plain integer ending before the slash.
        NumberGroup fraction = group;
        const qsizetype after = readDenominator(text, end + 1, fraction);
        if (after > 0) {
            group = fraction;
            group.fraction = true;
            return after;
        }
    } else if (text[end] == QLatin1Char(' ')) {
        // # #/# needs placeholders after the space and then a slash; otherwise the space stays
        // literal after the group.
        qsizetype numerator = end + 1;
        while (placeholderAt(text, numerator))
            ++numerator;
        if (numerator > end + 1 && numerator < text.size() && text[numerator] == QLatin1Char('/')) {
            NumberGroup fraction = group;
            const qsizetype after = readDenominator(text, numerator + 1, fraction);
            if (after > 0) {
                group = fraction;
                group.fraction = true;
                group.wholePart = true;
                return after;
            }
        }
    }
    return end;
}

double powerOfTen(int exponent)
{
    static constexpr double exact[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Powers up to 10^22 are exact doubles; beyond that, std::pow is used.
    if (exponent >= 0 && exponent < int(std::size(exact)))
        return exact[exponent];
    return std::pow(10.0, exponent);
}

// Rounds half away from zero, nudged so that 1.005 at two decimals is 1.01
// as written rather than the 1.00499... the binary value holds.
double roundScaled(double value)
{
    // std::round takes halves away from zero, so 2.5 gives 3; the nudge is one part in 10^12, so
    // only values that close to a half round differently.
    return std::round(value * (1.0 + 1e-12));
}

QString withGrouping(QString digits)
{
    // Inserts from the right: 1234567 takes a comma at 4, then at 1, giving 1,234,567. Only
    // fraction whole parts use it.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// What goes around a number's digits when it is laid out: a minus sign
// (shown only when a digit is not 0) and ASCII text after it.
struct Around {
    // Set only by plainNumber; formatNumberPicture adds its sign after all tokens are laid out.
    bool negative = false;
    // Must be ASCII, because each byte becomes one UTF-16 unit.
    std::string_view after;
};

// Lays out integer and fraction digits (ASCII) as the group asks, with what
// goes around them, in one piece: most values are shown through here.
QString assemble(std::string_view intDigits, std::string_view fracDigits, const NumberGroup &group,
                 const Around &around = {})
{
    // A lone zero is dropped, so only the zeros intMinimum asks for show: #.## shows 0.5 as .5.
    if (intDigits == "0")
        intDigits = {};
    // Trailing fraction zeros are cut down to fracMinimum: 0.0# shows 1.50 as 1.5 but keeps 1.0.
    while (fracDigits.size() > std::size_t(std::max(group.fracMinimum, 0)) && fracDigits.back() == '0')
        fracDigits.remove_suffix(1);
    const std::size_t zeros = std::size_t(std::max<qsizetype>(group.intMinimum - qsizetype(intDigits.size()), 0));
    const std::size_t intSize = zeros + intDigits.size();
    // One comma per full three digits after the first: 7 digits take 2.
    const std::size_t commas = group.grouping && intSize > 0 ? (intSize - 1) / 3 : 0;
    // The shortcut covers 0 with no shown fraction, whether the group asked for no integer digit
    // or for one zero.
    if (fracDigits.empty() && (intSize == 0 || (intSize == 1 && zeros == 1)) && around.after.empty())
        return QStringLiteral("0");  // the commonest value, without a copy of its own
    const auto nonZero = [](std::string_view digits) {
        return digits.find_first_of("123456789") != std::string_view::npos;
    };
    // A value that rounds to all zeros gets no minus: -0.001 at 0.00 shows 0.00.
    const bool minus = around.negative && (nonZero(intDigits) || nonZero(fracDigits));
    // The size is counted exactly, so every unit of the uninitialised string is written below.
    QString shown(qsizetype((minus ? 1 : 0) + intSize + commas + (fracDigits.empty() ? 0 : 1 + fracDigits.size())
                            + around.after.size()),
                  Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(shown.data());
    if (minus)
        *out++ = u'-';
    for (std::size_t i = 0; i < intSize; ++i) {
        // a comma before each group of three counted from the right
        if (commas && i > 0 && (intSize - i) % 3 == 0)
            *out++ = u',';
        *out++ = i < zeros ? u'0' : char16_t(intDigits[i - zeros]);
    }
    if (!fracDigits.empty()) {
        *out++ = u'.';
        for (const char c : fracDigits)
            *out++ = char16_t(c);
    }
    for (const char c : around.after)
        *out++ = char16_t(c);
    return shown;
}

// A non-negative value scaled by 10^decimals and rounded; within 2^53 the
// digits come from an exact integer.
constexpr double exactLimit = 9007199254740992.0;

// Example: 0.05 at two places scales to 5, giving integer digits 0 and fraction digits 5, padded
// to 05. assemble then shows 0.05 or .05, as intMinimum asks.
QString decimalText(double magnitude, const NumberGroup &group, const Around &around = {})
{
    const double scaled = roundScaled(magnitude * powerOfTen(group.fracPlaces));
    // Past 15 places, or 2^53, no exact integer holds the digits.
    if (scaled >= exactLimit || group.fracPlaces > 15) {
        // Qt rounds and writes the fixed digits itself; assemble still trims and pads them.
        const std::string text = QString::number(magnitude, 'f', group.fracPlaces).toStdString();
        const std::size_t point = text.find('.');
        const std::string_view digits(text);
        return assemble(digits.substr(0, point),
                        point == std::string::npos ? std::string_view() : digits.substr(point + 1), group, around);
    }
    // Below 2^53 the cast is exact, and whole / unit and whole % unit split it into integer and
    // fraction digits.
    const auto whole = static_cast<std::int64_t>(scaled);
    const auto unit = static_cast<std::int64_t>(powerOfTen(group.fracPlaces));
    char intBuffer[24];
    char fracBuffer[24];
    const std::string_view intDigits(intBuffer, std::size_t(std::to_chars(intBuffer, intBuffer + sizeof intBuffer,
                                                                          whole / unit).ptr - intBuffer));
    std::string_view fracDigits;
    if (group.fracPlaces) {
        // the fraction's digits, leading zeros up to its places
        const std::size_t count = std::size_t(std::to_chars(fracBuffer, fracBuffer + sizeof fracBuffer,
                                                            whole % unit).ptr - fracBuffer);
        const std::size_t width = std::size_t(group.fracPlaces);
        if (count < width) {
            // Right-aligns the digits and fills the front with zeros: 5 at width 2 becomes 05.
            std::memmove(fracBuffer + (width - count), fracBuffer, count);
            std::memset(fracBuffer, '0', width - count);
        }
        fracDigits = std::string_view(fracBuffer, std::max(count, width));
    }
    return assemble(intDigits, fracDigits, group, around);
}

// Without a whole part the numerator may pass the denominator: 2.5 at #/# is 5/2.
QString fractionText(double magnitude, const NumberGroup &group)
{
    double whole = 0.0;
    double rest = magnitude;
    if (group.wholePart) {
        // Works on the magnitude; the caller adds any sign.
        whole = std::floor(magnitude);
        rest = magnitude - whole;
    }
    double numerator = 0.0;
    double denominator = 1.0;
    if (group.fixedDenominator > 0) {
        denominator = group.fixedDenominator;
        numerator = roundScaled(rest * denominator);
    } else {
        // The closest fraction whose denominator has at most the places
        // given; the smallest denominator wins a tie, so it is reduced.
        const int largest = int(powerOfTen(group.denominatorPlaces)) - 1;
        // Above any error the loop can meet, so the first candidate always sets a fraction.
        double bestError = 2.0;
        for (int candidate = 1; candidate <= largest; ++candidate) {
            const double top = roundScaled(rest * candidate);
            const double error = std::abs(rest - top / candidate);
            // A later denominator must be better by more than 10^-12, so 0.5 stays 1/2 rather than
            // 2/4.
            if (error < bestError - 1e-12) {
                bestError = error;
                numerator = top;
                denominator = candidate;
            }
        }
    }
    // Rounding may reach a whole: 2.99 at # #/4 gives 2 and 4/4, shown as 3.
    if (group.wholePart && numerator >= denominator) {
        whole += 1.0;
        numerator = 0.0;
    }
    const QString fractionPart = numerator > 0.0
        ? QString::number(numerator, 'f', 0) + QLatin1Char('/') + QString::number(denominator, 'f', 0)
        : QString();
    QString wholeText = whole > 0.0 ? QString::number(whole, 'f', 0) : QString();
    // A whole part of 0 shows when the integer placeholders include a 0: 0.5 at 0 #/# gives 0 1/2.
    if (wholeText.isEmpty() && group.intMinimum > 0 && group.wholePart)
        wholeText = QStringLiteral("0");
    if (group.grouping)
        wholeText = withGrouping(wholeText);
    // When neither side has anything to show, the result is still 0.
    if (wholeText.isEmpty() && fractionPart.isEmpty())
        return QStringLiteral("0");
    if (wholeText.isEmpty() || fractionPart.isEmpty())
        return wholeText + fractionPart;
    return wholeText + QLatin1Char(' ') + fractionPart;
}

QString groupText(double magnitude, const NumberGroup &group)
{
    return group.fraction ? fractionText(magnitude, group) : decimalText(magnitude, group);
}

// ---- number pictures -------------------------------------------------------

enum class TokenKind { Literal, Number, Unit, Elapsed, General };

struct Token {
    TokenKind kind = TokenKind::Literal;
    QString text;           // literal text, or the group's own characters
    // Used only by Number tokens.
    NumberGroup group;
    bool capitals = false;  // U, UU
    bool fullName = false;  // uu, UU
    bool code = false;      // UUU: a currency's three-letter code
    // Seconds in one of the placeholder's unit: 3600 for [h].
    std::int64_t elapsedSeconds = 0;
    // Letters in an elapsed placeholder, 1 or 2; the count is zero-padded to this width.
    int width = 1;
};

struct NumberPicture {
    // In picture order; adjacent literal characters share one token.
    std::vector<Token> tokens;
    // A % anywhere multiplies the shown value by 100; the % itself stays literal.
    bool percent = false;
    // Number tokens counted; a multipart unit is split into at most this many parts.
    int groups = 0;
    // Taken only at the first u run: true when a space comes right before it.
    bool spaceBeforeUnit = false;
    bool hasUnit = false;
};

std::int64_t elapsedUnitSeconds(QChar c)
{
    // Case-insensitive, so [M] and [m] both mean minutes, unlike in date pictures.
    switch (c.toLower().unicode()) {
    case 'w': return 7 * 86400;
    case 'd': return 86400;
    case 'h': return 3600;
    case 'm': return 60;
    case 's': return 1;
    default: return 0;
    }
}

Token tokenOf(TokenKind kind, const QString &text = QString())
{
    Token token;
    token.kind = kind;
    token.text = text;
    return token;
}

// Merging adjacent literal text keeps one token per run instead of one per character.
void addLiteral(NumberPicture &picture, const QString &text)
{
    if (!picture.tokens.empty() && picture.tokens.back().kind == TokenKind::Literal)
        picture.tokens.back().text += text;
    else
        picture.tokens.push_back(tokenOf(TokenKind::Literal, text));
}

// "[h]", "[mm]": an elapsed-time placeholder; gives the index after it or -1.
qsizetype readElapsed(QStringView text, qsizetype at, Token &token)
{
    const qsizetype close = text.indexOf(QLatin1Char(']'), at);
    // One or two letters between the brackets; [hhh], [] or a missing ] is no placeholder, and the
    // [ becomes literal.
    if (close < 0 || close - at - 1 < 1 || close - at - 1 > 2)
        return -1;
    const QChar letter = text[at + 1];
    // Two letters must be the same letter in either case: [hH] is accepted, [hm] is not.
    if (close - at - 1 == 2 && text[at + 2].toLower() != letter.toLower())
        return -1;
    token.elapsedSeconds = elapsedUnitSeconds(letter);
    if (token.elapsedSeconds == 0)
        return -1;
    token.kind = TokenKind::Elapsed;
    token.width = int(close - at - 1);
    return close + 1;
}

// Example: #,##0.00 u gives a Number token, a literal space and a Unit token, with spaceBeforeUnit
// set.
NumberPicture readNumberPicture(QStringView text)
{
    NumberPicture picture;
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        QString literal;
        // Quoted and escaped text is tried first, so a backslash-escaped 0 or a quoted u stays
        // literal.
        if (const qsizetype after = readLiteral(text, at, literal); after >= 0) {
            addLiteral(picture, literal);
            at = after;
        } else if (c == QLatin1Char('[')) {
            Token token;
            const qsizetype after = readElapsed(text, at, token);
            if (after < 0) {
                addLiteral(picture, QString(c));
                ++at;
            } else {
                picture.tokens.push_back(token);
                at = after;
            }
        } else if (c == QLatin1Char('u') || c == QLatin1Char('U')) {
            qsizetype end = at;
            while (end < text.size() && text[end] == c)
                ++end;
            Token token = tokenOf(TokenKind::Unit);
            token.capitals = c == QLatin1Char('U');
            // A run of one letter is the abbreviation, two the full name, three or more the
            // currency code.
            token.fullName = end - at > 1;
            token.code = end - at > 2;
            if (!picture.hasUnit)
                picture.spaceBeforeUnit = at > 0 && text[at - 1] == QLatin1Char(' ');
            picture.hasUnit = true;
            picture.tokens.push_back(token);
            at = end;
        } else if (c == QLatin1Char('@')) {
            picture.tokens.push_back(tokenOf(TokenKind::General));
            ++at;
        } else if (isPlaceholder(c) || (c == QLatin1Char('.') && placeholderAt(text, at + 1))) {
            Token token = tokenOf(TokenKind::Number);
            const qsizetype end = readNumberGroup(text, at, token.group);
            // The group's own characters, shown as written when the group does not show the value.
            token.text = text.mid(at, end - at).toString();
            picture.tokens.push_back(token);
            ++picture.groups;
            at = end;
        } else {
            if (c == QLatin1Char('%'))
                picture.percent = true;
            addLiteral(picture, QString(c));
            ++at;
        }
    }
    return picture;
}

// The currency pictures name the US dollar: U its sign, UU its name, UUU its
// code, each as written whatever the letters' case.
QString currencyLabel(const Token &token)
{
    // Capitals have no effect on currency labels.
    if (token.code)
        return QStringLiteral("USD");
    return token.fullName ? QStringLiteral("United States Dollar") : QStringLiteral("$");
}

QString unitLabel(const char *abbreviation, const char *name, const Token &token)
{
    QString label = QString::fromUtf8(token.fullName ? name : abbreviation);
    return token.capitals ? label.toUpper() : label;
}

// A multipart value split into its parts: all but the last whole, the last
// rounded to the decimals of the group that shows it.
struct Parts {
    // Whole parts before the last, biggest first.
    std::array<std::int64_t, 3> whole{};
    // The last shown part, laid out by decimalText.
    QString last;
    int count = 0;
};

// Works in integers of the last shown part times 10^places, so the single rounding carries into
// bigger parts. Example: 35.5 inches as feet and inches at one decimal is 355 tenths; a foot is
// 120 of them, giving 2 and 115, so the last part is 11.5.
Parts splitParts(double magnitude, const Multipart &unit, int count, const NumberGroup &lastGroup)
{
    Parts parts;
    parts.count = count;
    // With fewer parts than the unit has, the last shown part takes the rest: 108930 arc seconds
    // in two parts is 1815.5 minutes, rounded to 1816, giving 30 degrees and 16 minutes.
    const std::int64_t lastSize = unit.sizes[count - 1];
    NumberGroup decimal = lastGroup;
    // The last part is always decimal, even when its group was a fraction.
    decimal.fraction = false;
    // The smallest part's places, at most nine, keep the parts exact.
    decimal.fracPlaces = std::min(decimal.fracPlaces, 9);
    decimal.fracMinimum = std::min(decimal.fracMinimum, decimal.fracPlaces);
    const double scale = powerOfTen(decimal.fracPlaces);
    const double inLast = magnitude / double(lastSize);
    double scaled = roundScaled(inLast * scale);
    if (scaled >= exactLimit / 4096.0)
        scaled = exactLimit / 4096.0;  // beyond any drawing; keeps the arithmetic exact
    auto remaining = static_cast<std::int64_t>(scaled);
    const auto unitScale = static_cast<std::int64_t>(scale);
    for (int part = 0; part + 1 < count; ++part) {
        // Part size in scaled units of the last part: for feet over inches at one decimal, 12 / 1
        // * 10 = 120.
        const std::int64_t size = unit.sizes[part] / lastSize * unitScale;
        parts.whole[part] = remaining / size;
        remaining %= size;
    }
    parts.last = decimalText(double(remaining) / scale, decimal);
    return parts;
}

// Zero-pads to `minimum` characters: 5 at 2 gives 05.
QString padded(std::int64_t number, int minimum)
{
    QString text = QString::number(number);
    if (text.size() < minimum)
        text.prepend(QString(minimum - text.size(), QLatin1Char('0')));
    return text;
}

// One number group expands into every part: "2 ft 11.33" (its last label
// left to the u placeholder), 2' 11.33" or 30°15'30".
QString expandedParts(double magnitude, const Multipart &unit, const NumberPicture &picture,
                      const Token &number, const Token *unitToken)
{
    // Every part of the unit comes from the one group, and only the last part takes the group's
    // decimals.
    const Parts parts = splitParts(magnitude, unit, unit.count, number.group);
    QString shown;
    bool leading = true;
    for (int part = 0; part + 1 < unit.count; ++part) {
        // Leading zero parts are left out when the group starts with #: 11 inches at #.# shows 11"
        // rather than 0' 11".
        if (leading && parts.whole[part] == 0 && number.group.leadingHash)
            continue;
        leading = false;
        shown += QString::number(parts.whole[part]);
        if (unitToken) {
            if (picture.spaceBeforeUnit)
                shown += QLatin1Char(' ');
            // Each part before the last gets its label and a space; the last part's label is left
            // to the u token itself.
            shown += unitLabel(unit.abbreviations[part], unit.names[part], *unitToken) + QLatin1Char(' ');
        } else {
            shown += QString::fromUtf8(unit.symbols[part]);
            if (unit.symbolsSpaced)
                shown += QLatin1Char(' ');
        }
    }
    shown += parts.last;
    // Without a u token, the last part gets its symbol here.
    if (!unitToken)
        shown += QString::fromUtf8(unit.symbols[unit.count - 1]);
    return shown;
}

bool hasNonZeroDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('1') && c <= QLatin1Char('9');
    });
}

// What "0.####" and "0.#### u" show, the pictures of a value that has none
// of its own, without reading them: the digits, and the unit's abbreviation
// after a space.
QString plainNumber(double value, DisplayUnit unit)
{
    // Example: 30 stored inches in Feet is 2.5 at 0.####, shown as 2.5 ft; -0.00001 rounds to 0
    // and shows without a minus.
    const UnitInfo info = unitInfo(unit);
    NumberGroup group;
    group.intPlaces = group.intMinimum = 1;
    group.fracPlaces = 4;
    // The unit's abbreviation after a space, laid out with the digits.
    char after[16] = " ";
    const std::size_t length = std::strlen(info.abbreviation);
    // An abbreviation too long for the buffer is appended afterwards instead.
    const bool withUnit = unit != DisplayUnit::Number && length < sizeof after - 1;
    if (withUnit)
        std::memcpy(after + 1, info.abbreviation, length);
    // The sign goes through Around, so a value rounding to zero shows no minus.
    QString shown = decimalText(std::abs(value / info.internalPerUnit), group,
                                {value < 0.0, withUnit ? std::string_view(after, length + 1) : std::string_view()});
    if (unit != DisplayUnit::Number && !withUnit) {
        shown += QLatin1Char(' ');
        shown += QLatin1String(info.abbreviation);
    }
    return shown;
}

// A picture read once and kept: a drawing's rows share a few pictures, and
// each thread keeps the last ones it read.
const NumberPicture &numberPicture(QStringView text)
{
    // Each thread has its own list, so no locking is needed; a picture is matched by its text.
    thread_local std::vector<std::pair<QString, NumberPicture>> kept;
    for (const auto &[picture, read] : kept) {
        if (picture == text)
            return read;
    }
    constexpr std::size_t keep = 16;
    // At 16 entries the oldest one read is dropped to make room.
    if (kept.size() >= keep)
        kept.erase(kept.begin());
    // The returned reference stays valid only until the next call on this thread, which may erase
    // or move entries.
    return kept.emplace_back(text.toString(), readNumberPicture(text)).second;
}

QString formatNumberPicture(const NumberPicture &picture, double value, DisplayUnit unit)
{
    const Multipart *multipart = multipartOf(unit);
    const UnitInfo info = unitInfo(unit);
    // Converts internal units to the display unit, then to percent when the picture has %.
    double shownValue = value / info.internalPerUnit;
    if (picture.percent)
        shownValue *= 100.0;
    const double magnitude = std::abs(shownValue);

    const Token *firstUnit = nullptr;
    for (const Token &token : picture.tokens)
        if (token.kind == TokenKind::Unit && !firstUnit)
            firstUnit = &token;
    // With one group, a multipart unit shows every part from it (partsShown 1); with two groups
    // for feet and inches, the first takes the feet and the second the inches.
    const int partsShown = multipart ? std::min(picture.groups, multipart->count) : 1;
    Parts parts;
    if (multipart && partsShown >= 2) {
        const Token *partLast = nullptr;
        int seen = 0;
        // The partsShown-th Number token carries the last part's decimals; picture.groups counts
        // Number tokens, so this token always exists.
        for (const Token &token : picture.tokens)
            if (token.kind == TokenKind::Number && ++seen == partsShown)
                partLast = &token;
        parts = splitParts(magnitude, *multipart, partsShown, partLast->group);
    }

    // Elapsed placeholders share one rounded count of seconds, split from the
    // biggest placeholder down.
    std::int64_t smallest = 0;
    std::vector<std::int64_t> elapsedSizes;
    for (const Token &token : picture.tokens)
        if (token.kind == TokenKind::Elapsed) {
            elapsedSizes.push_back(token.elapsedSeconds);
            smallest = smallest ? std::min(smallest, token.elapsedSeconds) : token.elapsedSeconds;
        }
    std::sort(elapsedSizes.begin(), elapsedSizes.end(), std::greater<>());
    std::int64_t elapsedTotal = 0;
    // Elapsed placeholders read the stored value as days whatever the unit, rounded to the
    // smallest placeholder. Example: 1.5 days at [h]:[mm] is 2160 minutes, 129600 seconds, shown
    // as 36:00.
    if (smallest) {
        const double count = std::min(roundScaled(std::abs(value) * 86400.0 / double(smallest)),
                                      exactLimit / 604800.0);
        elapsedTotal = static_cast<std::int64_t>(count) * smallest;
    }

    QString shown;
    bool sawDigits = false;
    int groupIndex = 0;
    for (const Token &token : picture.tokens) {
        switch (token.kind) {
        case TokenKind::Literal:
            shown += token.text;
            break;
        // @ shows the converted magnitude as 0.#### would.
        case TokenKind::General: {
            NumberGroup general;
            general.intPlaces = general.intMinimum = 1;
            general.fracPlaces = 4;
            const QString digits = decimalText(magnitude, general);
            sawDigits = sawDigits || hasNonZeroDigit(digits);
            shown += digits;
            break;
        }
        case TokenKind::Number: {
            QString digits;
            // Without a multipart unit, only the first group shows the value; later groups show
            // their own characters.
            if (!multipart && groupIndex > 0) {
                digits = token.text;  // only the first group shows the value
            } else if (!multipart) {
                digits = groupText(magnitude, token.group);
            } else if (partsShown < 2) {
                digits = groupIndex == 0
                    ? expandedParts(magnitude, *multipart, picture, token, firstUnit)
                    : token.text;
            } else if (groupIndex + 1 < partsShown) {
                // Leading parts are whole numbers padded to the group's 0 placeholders: 5 at 00
                // shows 05.
                digits = padded(parts.whole[groupIndex], token.group.intMinimum);
            } else if (groupIndex + 1 == partsShown) {
                digits = parts.last;
            } else {
                digits = token.text;
            }
            // Only groups that show the value decide whether a minus is needed.
            if (groupIndex == 0 || (multipart && groupIndex < partsShown))
                sawDigits = sawDigits || hasNonZeroDigit(digits);
            shown += digits;
            ++groupIndex;
            break;
        }
        case TokenKind::Unit:
            if (multipart) {
                // A u token names the last part shown: in for feet and inches, min when degrees
                // take two groups.
                const int last = (partsShown >= 2 ? partsShown : multipart->count) - 1;
                shown += unitLabel(multipart->abbreviations[last], multipart->names[last], token);
            } else if (unit == DisplayUnit::Currency) {
                shown += currencyLabel(token);
            } else {
                shown += unitLabel(info.abbreviation, info.name, token);
            }
            break;
        case TokenKind::Elapsed: {
            std::int64_t rest = elapsedTotal;
            std::int64_t count = 0;
            // Divides from the biggest placeholder down and stops at this token's size, so the
            // biggest has no upper bound: with [h] and [mm], 129600 seconds give 36 and 0.
            for (std::int64_t size : elapsedSizes) {
                count = rest / size;
                rest %= size;
                if (size == token.elapsedSeconds)
                    break;
            }
            sawDigits = sawDigits || count != 0;
            shown += padded(count, token.width);
            break;
        }
        }
    }
    // The minus goes in front of everything, literals included, and only when a shown digit is not
    // 0.
    if (value < 0.0 && sawDigits)
        shown.prepend(QLatin1Char('-'));
    return shown;
}

// ---- dates and times -------------------------------------------------------

const char *const dayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                "Friday", "Saturday", "Sunday"};
// Indexed by month() - 1; dayNames, above, is indexed by dayOfWeek() - 1, which starts at Monday.
const char *const monthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};

// MonthOrMinute marks an m run until readDatePicture settles it; Hour12Or24 is 12-hour only when
// the picture has an AM/PM marker.
enum class DatePart { Literal, Day, Month, Year, Hour12Or24, Hour24, Minute, MonthOrMinute, Second, AmPm };

struct DateToken {
    DatePart part = DatePart::Literal;
    QString text;  // literal text, or the AM/PM marker as written
    // Letters in the run, at most 4.
    int width = 1;
};

DatePart datePartOf(QChar c)
{
    // Case-sensitive for months and hours: M is always a month, H always 24-hour, and n is a
    // minute.
    switch (c.unicode()) {
    case 'd': case 'D': return DatePart::Day;
    case 'M': return DatePart::Month;
    case 'm': return DatePart::MonthOrMinute;
    case 'y': case 'Y': return DatePart::Year;
    case 'h': return DatePart::Hour12Or24;
    case 'H': return DatePart::Hour24;
    case 'n': case 'N': return DatePart::Minute;
    case 's': case 'S': return DatePart::Second;
    default: return DatePart::Literal;
    }
}

// Example: h:mm AM/PM gives an hour, a literal colon, a minute settled from the m run, a literal
// space and an AM/PM marker.
std::vector<DateToken> readDatePicture(QStringView text)
{
    static const char *const markers[] = {"AM/PM", "am/pm", "A/P", "a/p"};
    std::vector<DateToken> tokens;
    auto literal = [&tokens](const QString &piece) {
        if (!tokens.empty() && tokens.back().part == DatePart::Literal)
            tokens.back().text += piece;
        else
            tokens.push_back({DatePart::Literal, piece});
    };
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        bool marker = false;
        // Markers are tried first at each position and match only in the exact cases listed.
        for (const char *candidate : markers) {
            const QLatin1String word(candidate);
            if (text.mid(at).startsWith(word)) {
                tokens.push_back({DatePart::AmPm, word});
                at += word.size();
                marker = true;
                break;
            }
        }
        if (marker)
            continue;
        const DatePart part = datePartOf(c);
        QString quoted;
        if (const qsizetype after = readLiteral(text, at, quoted); after >= 0) {
            literal(quoted);
            at = after;
        } else if (part != DatePart::Literal) {
            qsizetype end = at;
            while (end < text.size() && text[end] == c)
                ++end;
            // A run of one letter is one token: dddd is one day token of width 4, and longer runs
            // also count as 4.
            tokens.push_back({part, QString(), int(std::min<qsizetype>(end - at, 4))});
            at = end;
        } else {
            literal(QString(c));
            ++at;
        }
    }
    // m and mm are minutes right after an hour or right before seconds.
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        DateToken &token = tokens[index];
        if (token.part != DatePart::MonthOrMinute)
            continue;
        bool minute = false;
        // mmm and mmmm are always month names.
        if (token.width <= 2) {
            // The nearest non-literal token on either side decides: h:mm is minutes, mm/dd months.
            for (std::size_t before = index; before-- > 0;)
                if (tokens[before].part != DatePart::Literal) {
                    minute = tokens[before].part == DatePart::Hour12Or24
                        || tokens[before].part == DatePart::Hour24;
                    break;
                }
            for (std::size_t after = index + 1; !minute && after < tokens.size(); ++after)
                if (tokens[after].part != DatePart::Literal) {
                    minute = tokens[after].part == DatePart::Second;
                    break;
                }
        }
        token.part = minute ? DatePart::Minute : DatePart::Month;
    }
    return tokens;
}

QString formatDatePicture(QStringView picture, double days)
{
    // Some 8,000 years either side of 1900 and more: no date a drawing holds.
    constexpr double farthest = 3.0e6;
    // Written as !(<=) so that NaN is refused as well.
    if (!(std::abs(days) <= farthest))
        return QString();
    double whole = std::floor(days);
    // The fraction of the day becomes whole seconds; a fraction that rounds up to 86400 carries
    // into the next day.
    auto seconds = static_cast<std::int64_t>(roundScaled((days - whole) * 86400.0));
    if (seconds >= 86400) {
        whole += 1.0;
        seconds -= 86400;
    }
    // Floor keeps times right for negative values: -0.25 is 18:00 on 29 December 1899.
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    if (!date.isValid())
        return QString();
    const int hour = int(seconds / 3600);
    const int minute = int(seconds / 60 % 60);
    const int second = int(seconds % 60);

    const std::vector<DateToken> tokens = readDatePicture(picture);
    // Any AM/PM marker switches every h to 12-hour.
    const bool twelveHours = std::any_of(tokens.begin(), tokens.end(),
                                         [](const DateToken &t) { return t.part == DatePart::AmPm; });
    // Numbers are padded to at most two digits, so hhh shows like hh.
    auto number = [](int value, int width) { return padded(value, std::min(width, 2)); };
    auto numberOrName = [&number](int value, const char *name, int width) {
        // d, dd: the number; ddd: the name's first three letters; dddd: the name
        const QString full = QString::fromLatin1(name);
        return width <= 2 ? number(value, width) : width == 3 ? full.left(3) : full;
    };
    QString shown;
    for (const DateToken &token : tokens) {
        switch (token.part) {
        case DatePart::Literal: shown += token.text; break;
        case DatePart::Day:
            shown += numberOrName(date.day(), dayNames[date.dayOfWeek() - 1], token.width);
            break;
        case DatePart::Month:
        case DatePart::MonthOrMinute:
            shown += numberOrName(date.month(), monthNames[date.month() - 1], token.width);
            break;
        case DatePart::Year:
            // Up to two letters give the last two digits of the year; more give the full year.
            shown += token.width <= 2 ? padded(std::abs(date.year()) % 100, 2)
                                      : QString::number(date.year());
            break;
        case DatePart::Hour12Or24:
            // Hour 0 becomes 12 and 13 becomes 1. Example: 1.75 is 18:00 on 31 December 1899, so
            // h:mm AM/PM shows 6:00 PM.
            shown += number(twelveHours ? (hour + 11) % 12 + 1 : hour, token.width);
            break;
        case DatePart::Hour24: shown += number(hour, token.width); break;
        case DatePart::Minute: shown += number(minute, token.width); break;
        case DatePart::Second: shown += number(second, token.width); break;
        case DatePart::AmPm: {
            const QStringList halves = token.text.split(QLatin1Char('/'));
            // The marker as written, split at the slash: AM before noon, PM from noon; a/p shows a
            // or p.
            shown += halves.value(hour < 12 ? 0 : 1);
            break;
        }
        }
    }
    return shown;
}

}  // namespace

QString formatPictureValue(QStringView picture, double value, DisplayUnit unit)
{
    if (!std::isfinite(value))
        return QString();
    // A picture in double braces is a date picture for any unit; without closing braces, the rest
    // of the text is the picture.
    if (picture.startsWith(QLatin1String("{{"))) {
        const qsizetype close = picture.indexOf(QLatin1String("}}"), 2);
        return formatDatePicture(picture.mid(2, close < 0 ? -1 : close - 2), value);
    }
    if (unit == DisplayUnit::Date)
        return formatDatePicture(picture.isEmpty() ? QStringView(u"M/d/yyyy") : picture, value);
    if (picture.isEmpty()) {
        // Currency and multipart units need the token path for their labels and parts, so an empty
        // picture reads as 0.#### u, and 5 in Currency shows 5 $.
        if (unit != DisplayUnit::Currency && !multipartOf(unit))
            return plainNumber(value, unit);
        picture = unit == DisplayUnit::Number ? QStringView(u"0.####") : QStringView(u"0.#### u");
    }
    return formatNumberPicture(numberPicture(picture), value, unit);
}

QString shortestNumberText(double value)
{
    // Below 10^15 the standard library writes the same digits several times
    // faster; beyond, Qt pads them with zeros where it writes the exact
    // integer.
    if (std::fabs(value) < 1e15) {
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits, value == 0 ? 0.0 : value);  // -0 shows 0
        if (written.ec == std::errc())
            return QString::fromLatin1(digits, qsizetype(written.ptr - digits));
    }
    // From 10^15 up, or when to_chars fails, Qt writes the shortest round-trip digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString formatPictureText(QStringView picture, QStringView text)
{
    // Example: "Name: "@+ with abc gives Name: ABC. The quoted literal is copied, the first @
    // marks where the text goes, and + makes it capitals.
    enum class Case { AsWritten, Capitals, SmallLetters };
    Case wholeCase = Case::AsWritten;
    QString shown;
    bool placed = false;
    auto cased = [](QStringView piece, Case letterCase) {
        switch (letterCase) {
        case Case::Capitals: return piece.toString().toUpper();
        case Case::SmallLetters: return piece.toString().toLower();
        case Case::AsWritten: break;
        }
        return piece.toString();
    };
    // Where the text goes in `shown`, and the case its own placeholder asked.
    qsizetype slot = -1;
    Case slotCase = Case::AsWritten;
    qsizetype at = 0;
    while (at < picture.size()) {
        const QChar c = picture[at];
        // Literals are written straight into `shown`; letter case applies only to the text, never
        // to the picture's own characters.
        if (const qsizetype after = readLiteral(picture, at, shown); after >= 0) {
            at = after;
        } else if (c == QLatin1Char('>')) {
            wholeCase = Case::Capitals;
            ++at;
        } else if (c == QLatin1Char('<')) {
            wholeCase = Case::SmallLetters;
            ++at;
        } else if (c == QLatin1Char('@') && !placed) {
            placed = true;
            slot = shown.size();
            ++at;
            if (at < picture.size() && (picture[at] == QLatin1Char('+') || picture[at] == QLatin1Char('-'))) {
                slotCase = picture[at] == QLatin1Char('+') ? Case::Capitals : Case::SmallLetters;
                ++at;
            }
        } else {
            shown += c;
            ++at;
        }
    }
    // The placeholder's own + or - outranks > and <.
    const Case letterCase = slotCase != Case::AsWritten ? slotCase : wholeCase;
    if (slot < 0)
        return cased(text, letterCase);
    return shown.insert(slot, cased(text, letterCase));
}

}  // namespace velmora::drawing::values
