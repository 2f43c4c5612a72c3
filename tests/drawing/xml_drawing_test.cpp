// The XML drawing reader's own concerns: recognising the format by its root
// element whatever the encoding or prefix, reading it (texts and attribute
// values) in the encoding its bytes are in, and refusing broken documents.
#include "drawing/drawing.h"
#include "drawing_writer.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "gtest_qt.h"

#include <gtest/gtest.h>

namespace velmora::drawing {
namespace {

using testing::DrawingSpec;
using testing::PageSpec;
using testing::ShapeSpec;

// A page name outside ASCII, to show attribute values are decoded too.
const QString pageName = QStringLiteral("Seite \u00e9");

// Builds a drawing of one page holding one shape with the given text. The page's nameU carries the
// non-ASCII pageName, so each case can also check that an attribute value comes through the
// encoding, not just the text.
DrawingSpec onePage(const QString &text)
{
    DrawingSpec spec;
    PageSpec page;
    page.nameU = pageName;
    page.shapes = {ShapeSpec::withText(text)};
    spec.pages = {page};
    return spec;
}

// Gives the first shape's text on the first page. When the read failed or found no shape, it gives
// a marker that holds the reader's message, so a failed EXPECT_EQ shows why instead of comparing
// against an empty string.
QString firstText(const ReadResult &result)
{
    return result.ok() && !result.drawing.pages.empty() && !result.drawing.pages[0].shapes.empty()
               ? result.drawing.pages[0].shapes[0].text
               : QStringLiteral("<nothing: %1>").arg(result.message);
}

TEST(XmlDrawing, IsRecognisedInEveryEncodingAndSpelling)
{
    // The writer's default output is UTF-8 and declares encoding='utf-8', which the UTF-16 case
    // below rewrites. Every other case is made from these bytes.
    const QByteArray utf8 = testing::writeVdx(onePage(QStringLiteral("Grüße")));
    QByteArray prefixed = utf8;
    // The prefixed variant puts a comment before the root and binds the namespace to the prefix
    // vdx. Each element on the path from the root down to the text is then renamed, so the reader
    // must recognise elements by their local name whatever the prefix.
    prefixed.replace("<VisioDocument xmlns=", "<!-- made by hand --><vdx:VisioDocument xmlns:vdx=");
    prefixed.replace("</VisioDocument>", "</vdx:VisioDocument>");
    prefixed.replace("<Pages>", "<vdx:Pages>").replace("</Pages>", "</vdx:Pages>");
    prefixed.replace("<Page ", "<vdx:Page ").replace("</Page>", "</vdx:Page>");
    prefixed.replace("<Shapes>", "<vdx:Shapes>").replace("</Shapes>", "</vdx:Shapes>");
    prefixed.replace("<Shape ", "<vdx:Shape ").replace("</Shape>", "</vdx:Shape>");
    prefixed.replace("<Text>", "<vdx:Text>").replace("</Text>", "</vdx:Text>");

    // The declaration is rewritten to utf-16 before the text is encoded, so the declared encoding
    // and the bytes agree. The encoder writes a little-endian byte-order mark first.
    QString asText = QString::fromUtf8(utf8);
    asText.replace(QStringLiteral("encoding='utf-8'"), QStringLiteral("encoding='utf-16'"));
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray utf16 = toUtf16(asText);

    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", utf8},
        {"UTF-8 with BOM", "\xef\xbb\xbf" + utf8},
        {"prefixed elements after a comment", prefixed},
        {"UTF-16 with BOM", utf16},
    };
    // Every case must yield the same text, whatever the bytes look like.
    for (const auto &c : cases)
        EXPECT_EQ(firstText(readDrawingData(c.bytes)), QStringLiteral("Grüße")) << c.what;
}

TEST(XmlDrawing, IsReadInTheEncodingItDeclares)
{
    // Characters Windows-1252 holds, some of them at 0x80-0x9F.
    const QString western = QStringLiteral("Grüße – “Café” € œ");
    // Characters outside the Basic Multilingual Plane take surrogate pairs.
    const QString wide = QStringLiteral("Grüße 日本 😀");
    // Writes onePage(text) in the named encoding, with an optional byte-order mark. The name goes
    // into the declaration as given, so letter case and aliases reach the reader unchanged.
    const auto vdx = [](const QString &text, const char *encoding, bool bom = false) {
        return testing::writeVdx(onePage(text), QString::fromLatin1(encoding), bom);
    };
    // The same declaration is written with spaces around '=' and in double quotes, so the
    // declaration is not matched by its exact spelling.
    QByteArray spaced = vdx(western, "ISO-8859-1");
    spaced.replace("encoding='ISO-8859-1'", "encoding = \"ISO-8859-1\"");
    // The bytes are UTF-8 behind a BOM, while the declaration claims windows-1252. Because the
    // expected text is western, the BOM decides the encoding.
    QByteArray bomOverDeclaration = vdx(western, "utf-8", true);
    bomOverDeclaration.replace("encoding='utf-8'", "encoding='windows-1252'");

    const struct {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"UTF-8", vdx(wide, "utf-8"), wide},
        {"ISO-8859-1", vdx(QStringLiteral("Grüße"), "ISO-8859-1"), QStringLiteral("Grüße")},
        {"ISO-8859-1 with bytes 0x80-0x9F, read as Windows-1252", vdx(western, "iso-8859-1"), western},
        {"windows-1252", vdx(western, "windows-1252"), western},
        {"cp1252 in other letter case", vdx(western, "CP1252"), western},
        {"latin1", vdx(western, "latin1"), western},
        {"US-ASCII, read as Windows-1252", vdx(western, "US-ASCII"), western},
        {"double quotes and spaces in the declaration", spaced, western},
        {"a byte-order mark over the declaration", bomOverDeclaration, western},
        {"UTF-8 with BOM", vdx(wide, "utf-8", true), wide},
        {"UTF-16LE with BOM", vdx(wide, "UTF-16", true), wide},
        {"UTF-16BE with BOM", vdx(wide, "UTF-16BE", true), wide},
        {"UTF-16LE without BOM", vdx(wide, "UTF-16LE"), wide},
        {"UTF-16BE without BOM", vdx(wide, "UTF-16BE"), wide},
        {"a 16-bit name on 8-bit bytes, read as UTF-8",
         QByteArray(vdx(wide, "utf-8")).replace("encoding='utf-8'", "encoding='UTF-16'"), wide},
    };
    // The last case declares UTF-16 over 8-bit bytes with no BOM and still reads as UTF-8, so a
    // declared 16-bit encoding is not followed when the bytes contradict it.
    for (const auto &c : cases) {
        const ReadResult result = readDrawingData(c.bytes);
        EXPECT_EQ(firstText(result), c.text) << c.what;
        // The page name is checked only on success, because a failed result has no pages and at(0)
        // would throw.
        if (result.ok()) {
            EXPECT_EQ(result.drawing.pages.at(0).name, pageName) << c.what;
        }
    }
}

TEST(XmlDrawing, AnEncodingTheEngineDoesNotKnowIsRefusedByName)
{
    // Sixty characters is longer than the message shows. The expected text keeps the first 40 and
    // appends "...".
    const QString longName(60, u'x');
    const struct {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"windows-1251", testing::writeVdx(onePage(QStringLiteral("text")), QStringLiteral("windows-1251")),
         QStringLiteral("the text encoding \"windows-1251\" of the XML drawing is not supported")},
        {"a name too long to show in full", testing::writeVdx(onePage(QStringLiteral("text")), longName),
         QStringLiteral("the text encoding \"%1...\" of the XML drawing is not supported").arg(longName.left(40))},
        {"other XML", "<?xml version='1.0' encoding='Shift_JIS'?><html><body>VisioDocument</body></html>",
         QStringLiteral("the file is not a drawing")},
    };
    for (const auto &c : cases) {
        const ReadResult result = readDrawingData(c.bytes);
        // Status is compared as int so gtest prints a number on failure. A failed read must also
        // leave no pages behind.
        EXPECT_EQ(int(result.status), int(ReadStatus::NotADrawing)) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
        EXPECT_TRUE(result.drawing.pages.empty()) << c.what;
    }
}

TEST(XmlDrawing, BrokenOrForeignDocumentsAreRefused)
{
    // Every broken case below is made from these good bytes. Each must fail with a non-empty
    // message and no pages.
    const QByteArray good = testing::writeVdx(onePage(QStringLiteral("text")));
    const struct {
        const char *what;
        QByteArray bytes;
        ReadStatus status;
    } cases[] = {
        {"cut short", good.left(good.size() - 40), ReadStatus::Damaged},
        {"mismatched tags", QByteArray(good).replace("</Shapes>", "</Shape>"), ReadStatus::Damaged},
        {"unknown entity in a text", QByteArray(good).replace("text", "te&nosuch;xt"), ReadStatus::Damaged},
        {"unclosed comment", QByteArray(good).replace("<Pages>", "<!-- <Pages>"), ReadStatus::Damaged},
        {"other XML", "<?xml version='1.0'?><html><body>VisioDocument</body></html>", ReadStatus::NotADrawing},
        {"plain text", "VisioDocument, but only in words", ReadStatus::NotADrawing},
    };
    for (const auto &c : cases) {
        const ReadResult result = readDrawingData(c.bytes);
        // The reader's message is printed next to the case name when the status is wrong.
        EXPECT_EQ(int(result.status), int(c.status)) << c.what << ": " << result.message.toStdString();
        EXPECT_FALSE(result.message.isEmpty()) << c.what;
        EXPECT_TRUE(result.drawing.pages.empty()) << c.what;
    }
}

}  // namespace
}  // namespace velmora::drawing
