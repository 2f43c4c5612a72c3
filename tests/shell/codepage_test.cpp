// Windows-1252 both ways: the block 0x80-0x9F where it differs from
// Latin-1, the five codes it leaves undefined, characters it cannot hold,
// and round trips over every code and every UTF-16 unit.
#include "bytecodes.h"
#include "gtest_qt.h"
#include "shell/codepage.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <set>

namespace velmora::codepage {
namespace {

using testing::bytesOf;

TEST(CodePage, CodesAndCharactersBothWays)
{
    const struct {
        int code;
        char16_t ch;
    } table[] = {
        {0x00, 0x0000}, {0x09, 0x0009}, {0x41, u'A'},   {0x7F, 0x007F},  // ASCII as it is
        {0x80, 0x20AC},  // euro sign
        {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
        {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8E, 0x017D},
        {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
        {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A}, {0x9C, 0x0153},
        {0x9E, 0x017E}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xA9, 0x00A9}, {0xC4, 0x00C4}, {0xE9, 0x00E9}, {0xFF, 0x00FF},  // Latin-1 as it is
    };
    for (const auto &row : table) {
        SCOPED_TRACE(::testing::Message() << std::hex << "code 0x" << row.code);
        EXPECT_EQ(int(fromWindows1252(static_cast<unsigned char>(row.code))), int(row.ch));
        ASSERT_TRUE(toWindows1252(row.ch).has_value());
        EXPECT_EQ(int(*toWindows1252(row.ch)), row.code);
        EXPECT_EQ(decodeWindows1252(bytesOf({row.code})), QString(QChar(row.ch)));
        EXPECT_EQ(encodeWindows1252(QString(QChar(row.ch))), bytesOf({row.code}));
    }
}

// The five codes without a character of their own read as the C1 control of
// the same value and are written back as that code.
TEST(CodePage, TheFiveUndefinedCodesKeepTheirValue)
{
    for (int code : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(int(fromWindows1252(static_cast<unsigned char>(code))), code);
        EXPECT_EQ(toWindows1252(char16_t(code)), std::optional<unsigned char>(code));
    }
    const QByteArray undefined = bytesOf({0x81, 0x8D, 0x8F, 0x90, 0x9D});
    EXPECT_EQ(encodeWindows1252(decodeWindows1252(undefined)), undefined);
}

TEST(CodePage, CharactersWithoutACodeBecomeOneQuestionMarkEach)
{
    const struct {
        const char *name;
        QString text;
        QByteArray bytes;
    } table[] = {
        {"C1 controls whose codes carry other characters", QString(QChar(0x80)) + QChar(0x8A) + QChar(0x9F), "???"},
        {"Latin Extended-A outside the code page", QStringLiteral("\u0100\u0107"), "??"},
        {"Greek and CJK", QStringLiteral("\u03a9\u4e2d"), "??"},
        {"the replacement character", QStringLiteral("\ufffd"), "?"},
        {"a character beyond the BMP is one character",
         QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b"), "a?b"},
        {"a lone high surrogate", QString(QChar(0xD83D)) + QStringLiteral("x"), "?x"},
        {"a high surrogate at the end", QStringLiteral("x") + QChar(0xD83D), "x?"},
        {"a lone low surrogate", QString(QChar(0xDE00)) + QChar(0xDE00), "??"},
        {"mixed with characters it holds", QStringLiteral("Caf\u00e9 \u2013 5 \u20ac \u0101"),
         bytesOf({'C', 'a', 'f', 0xE9, ' ', 0x96, ' ', '5', ' ', 0x80, ' ', '?'})},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encodeWindows1252(row.text), row.bytes);
    }
    EXPECT_FALSE(toWindows1252(0x0080).has_value());
    EXPECT_FALSE(toWindows1252(0x0100).has_value());
    EXPECT_FALSE(toWindows1252(0xFFFF).has_value());
}

TEST(CodePage, AppendingKeepsWhatIsThere)
{
    QByteArray out = bytesOf({'x', 0x80});
    appendWindows1252(out, QStringLiteral("\u2122\u4e2d"));
    EXPECT_EQ(out, bytesOf({'x', 0x80, 0x99, '?'}));
    appendWindows1252(out, QString());
    EXPECT_EQ(out.size(), 4);
}

// Every code reads as a character that writes back as the same code, and no
// two codes share a character: exactly 256 UTF-16 units have a code.
TEST(CodePage, EveryCodeAndEveryUnitRoundTrips)
{
    QByteArray all;
    for (int code = 0; code < 256; ++code)
        all += char(code);
    const QString decoded = decodeWindows1252(all);
    ASSERT_EQ(decoded.size(), 256);
    EXPECT_EQ(encodeWindows1252(decoded), all);

    std::set<int> codes;
    int units = 0;
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        const auto code = toWindows1252(char16_t(unit));
        if (!code)
            continue;
        ++units;
        EXPECT_EQ(int(fromWindows1252(*code)), unit) << std::hex << unit;
        codes.insert(*code);
    }
    EXPECT_EQ(units, 256);
    EXPECT_EQ(codes.size(), 256u);
    EXPECT_EQ(decodeWindows1252(QByteArray()), QString());
}

}  // namespace
}  // namespace velmora::codepage
