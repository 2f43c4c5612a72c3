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
        const XmlPart xml(data.toByteArray(), QStringLiteral("the XML drawing"));
        const pugi::xml_node root = xml.root();

        MasterIndex masters;
        for (pugi::xml_node master = child(root, "Masters").first_child(); master; master = master.next_sibling()) {
            if (master.type() != pugi::node_element || localName(master) != "Master")
                continue;
            addMaster(masters, QString::fromUtf8(master.attribute("ID").value()), child(master, "Shapes"));
        }

        Drawing drawing;
        ShapeBudget budget;
        for (pugi::xml_node element = child(root, "Pages").first_child(); element; element = element.next_sibling()) {
            if (element.type() != pugi::node_element || localName(element) != "Page")
                continue;
            if (drawing.pages.size() >= limits::maxEntries)
                tooLarge(QStringLiteral("the drawing has more than %1 pages").arg(limits::maxEntries));
            Page page = pageHeader(element);
            page.shapes = readShapes(child(element, "Shapes"), masters, budget);
            drawing.pages.push_back(std::move(page));
        }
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
