// The reader of Visio's XML drawings (.vdx .vsx .vtx): one XML document
// whose <Masters> and <Pages> hold the same shape trees as a package's
// master and page parts.
#include "limits.h"
#include "reader.h"
#include "shapetext.h"

#include <QString>

#include <cstring>

namespace velmora::drawing {
namespace {

// How far into the file the root element is looked for: past the XML
// declaration, comments and processing instructions.
constexpr qsizetype sniffLength = 4096;

bool isUtf16(QByteArrayView data)
{
    return data.size() >= 2
           && ((uchar(data[0]) == 0xff && uchar(data[1]) == 0xfe) || (uchar(data[0]) == 0xfe && uchar(data[1]) == 0xff));
}

class XmlDrawingReader : public DrawingReader {
public:
    const char *formatName() const override { return "Visio XML drawing"; }

    bool recognises(QByteArrayView data) const override
    {
        const QByteArrayView head = data.first(std::min(data.size(), sniffLength));
        QString text;
        if (isUtf16(head)) {
            const qsizetype units = (head.size() - 2) / 2;
            const bool little = uchar(head[0]) == 0xff;
            text.resize(units);
            for (qsizetype i = 0; i < units; ++i) {
                const uchar a = uchar(head[2 + 2 * i]);
                const uchar b = uchar(head[3 + 2 * i]);
                text[i] = QChar(little ? ushort(a | b << 8) : ushort(a << 8 | b));
            }
        } else {
            text = QString::fromUtf8(head);
        }
        // The root element is the first '<' not followed by '?' or '!'.
        qsizetype at = 0;
        while ((at = text.indexOf(u'<', at)) >= 0) {
            const QStringView rest = QStringView(text).mid(at + 1);
            if (!rest.startsWith(u'?') && !rest.startsWith(u'!')) {
                const qsizetype colon = rest.indexOf(u':');
                const qsizetype nameStart = colon >= 0 && colon < rest.indexOf(u' ') ? colon + 1 : 0;
                return rest.mid(nameStart).startsWith(u"VisioDocument");
            }
            ++at;
        }
        return false;
    }

    Drawing read(QByteArrayView data) const override
    {
        // The scanner only reads: the caller's bytes serve without a copy.
        XmlDocument document(QByteArray::fromRawData(data.data(), data.size()), QStringLiteral("the XML drawing"));
        XmlScanner &xml = document.scanner();
        MasterIndex masters;
        Drawing drawing;
        ShapeBudget budget;
        // Masters come before the pages that use them in every file Visio
        // writes; a page before them sees no master text.
        forEachChild(xml, document.root(), [&](const XmlElement &section) {
            const std::string_view name = section.localName();
            if (name == "Masters") {
                forEachChild(xml, section, [&](const XmlElement &master) {
                    if (master.localName() != "Master") {
                        xml.skip(master);
                        return;
                    }
                    const QString id = xml.decode(master.attribute("ID"));
                    forEachChild(xml, master, [&](const XmlElement &child) {
                        if (child.localName() == "Shapes")
                            readMaster(xml, child, id, masters, budget);
                        else
                            xml.skip(child);
                    });
                });
            } else if (name == "Pages") {
                forEachChild(xml, section, [&](const XmlElement &element) {
                    if (element.localName() != "Page") {
                        xml.skip(element);
                        return;
                    }
                    if (drawing.pages.size() >= limits::maxEntries)
                        tooLarge(QStringLiteral("the drawing has more than %1 pages").arg(limits::maxEntries));
                    Page page = pageHeader(xml, element);
                    forEachChild(xml, element, [&](const XmlElement &child) {
                        if (child.localName() == "Shapes")
                            page.shapes = readShapes(xml, child, masters, budget);
                        else
                            xml.skip(child);
                    });
                    drawing.pages.push_back(std::move(page));
                });
            } else {
                xml.skip(section);
            }
        });
        document.finish();
        return drawing;
    }
};

}  // namespace

const DrawingReader &xmlDrawingReader()
{
    static const XmlDrawingReader reader;
    return reader;
}

}  // namespace velmora::drawing
