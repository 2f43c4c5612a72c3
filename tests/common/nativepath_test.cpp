#include "common/nativepath.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Every name the system can hold comes back as the same bytes, and shows its
// bytes that are no valid UTF-8, and only those, as \ooo.
TEST(NativePath, NamesKeepTheirBytesAndShowTheOddOnesEscaped)
{
    const struct {
        const char *what;
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"plain", "/srv/plan 1.vsd", QStringLiteral("/srv/plan 1.vsd")},
        {"UTF-8", "/srv/K\xc3\xbchler \xe5\x9b\xb3.vsd", QString::fromUtf8("/srv/Kühler 図.vsd")},
        // U+1F4D0, whose second half, U+DCD0, is no byte
        {"beyond U+FFFF", "plan \xf0\x9f\x93\x90\xff", QString::fromUtf8("plan 📐\\377")},
        {"a byte of Latin-1", "/srv/bad\xff.vsd", QStringLiteral("/srv/bad\\377.vsd")},
        {"two lone bytes", "\xfe\xff", QStringLiteral("\\376\\377")},
        {"an overlong slash", "a\xc0\xaf" "b", QStringLiteral("a\\300\\257b")},
        {"an encoded surrogate", "\xed\xa0\x80", QStringLiteral("\\355\\240\\200")},
        {"a sequence cut short", "x\xe2\x82", QStringLiteral("x\\342\\202")},
        {"past U+10FFFF", "\xf4\x90\x80\x80", QStringLiteral("\\364\\220\\200\\200")},
        {"a backslash stays", "a\\b\x80", QStringLiteral("a\\b\\200")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString held = common::decodeNativePath(c.bytes);
        EXPECT_EQ(common::nativePath(held), c.bytes);
        EXPECT_EQ(common::displayPath(held), c.shown);
        EXPECT_EQ(common::hasEscapedBytes(held), c.shown != QString::fromUtf8(c.bytes));
    }
    // Text no byte stands behind (a lone high surrogate) still gives a name.
    EXPECT_EQ(common::nativePath(QString(QChar(0xd800)) + QStringLiteral("x")), QByteArray("?x"));
}

}  // namespace
}  // namespace velmora
