// The XML drawing reader's own concerns: recognising the format by its root
// element whatever the encoding or prefix, and refusing broken documents.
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

DrawingSpec onePage(const QString &text)
{
    DrawingSpec spec;
    PageSpec page;
    page.nameU = QStringLiteral("Seite 1");
    page.shapes = {ShapeSpec::withText(text)};
    spec.pages = {page};
    return spec;
}

QString firstText(const ReadResult &result)
{
    return result.ok() && !result.drawing.pages.empty() && !result.drawing.pages[0].shapes.empty()
               ? result.drawing.pages[0].shapes[0].text
               : QStringLiteral("<nothing: %1>").arg(result.message);
}

TEST(XmlDrawing, IsRecognisedInEveryEncodingAndSpelling)
{
    const QByteArray utf8 = testing::writeVdx(onePage(QStringLiteral("Grüße")));
    QByteArray prefixed = utf8;
    prefixed.replace("<VisioDocument xmlns=", "<!-- made by hand --><vdx:VisioDocument xmlns:vdx=");
    prefixed.replace("</VisioDocument>", "</vdx:VisioDocument>");
    prefixed.replace("<Pages>", "<vdx:Pages>").replace("</Pages>", "</vdx:Pages>");
    prefixed.replace("<Page ", "<vdx:Page ").replace("</Page>", "</vdx:Page>");
    prefixed.replace("<Shapes>", "<vdx:Shapes>").replace("</Shapes>", "</vdx:Shapes>");
    prefixed.replace("<Shape ", "<vdx:Shape ").replace("</Shape>", "</vdx:Shape>");
    prefixed.replace("<Text>", "<vdx:Text>").replace("</Text>", "</vdx:Text>");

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
    for (const auto &c : cases)
        EXPECT_EQ(firstText(readDrawingData(c.bytes)), QStringLiteral("Grüße")) << c.what;
}

TEST(XmlDrawing, BrokenOrForeignDocumentsAreRefused)
{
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
        EXPECT_EQ(int(result.status), int(c.status)) << c.what << ": " << result.message.toStdString();
        EXPECT_FALSE(result.message.isEmpty()) << c.what;
        EXPECT_TRUE(result.drawing.pages.empty()) << c.what;
    }
}

}  // namespace
}  // namespace velmora::drawing
