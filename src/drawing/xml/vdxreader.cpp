// The reader of Visio's XML drawings (.vdx .vsx .vtx): one XML document
// whose <Masters> and <Pages> hold the same shape trees as a package's
// master and page parts.
#include "drawing/limits.h"
#include "drawing/reader.h"
#include "drawing/xml/encoding.h"
#include "drawing/xml/shapewalk.h"

#include <QString>

#include <algorithm>
#include <string>
#include <string_view>

namespace velmora::drawing::xml {
namespace {

// How far into the file the root element is looked for: past the XML
// declaration, comments and processing instructions.
constexpr qsizetype sniffLength = 4096;

class XmlDrawingReader : public DrawingReader {
public:
    const char *formatName() const override { return "Visio XML drawing"; }

    bool recognises(QByteArrayView data) const override
    {
        // Decoded by the same rule the reading follows; a document in an
        // encoding the engine does not know is still recognised by its root
        // element, for its reading to say why it cannot be read.
        std::string storage;
        const std::string_view text = headAsUtf8(
            std::string_view(data.data(), std::size_t(std::min(data.size(), sniffLength))), storage);
        // The root element is the first '<' not followed by '?' or '!'.
        std::size_t at = 0;
        while ((at = text.find('<', at)) != std::string_view::npos) {
            const std::string_view rest = text.substr(at + 1);
            if (!rest.starts_with('?') && !rest.starts_with('!')) {
                const std::string_view name = rest.substr(0, rest.find_first_of(" \t\r\n/>"));
                const std::size_t colon = name.find(':');
                return name.substr(colon == std::string_view::npos ? 0 : colon + 1) == "VisioDocument";
            }
            ++at;
        }
        return false;
    }

    Drawing read(QByteArrayView data, const ReadOptions &options) const override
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
                            readMaster(xml, child, id, masters, budget, options);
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
                            page.shapes = readShapes(xml, child, masters, budget, options);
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

const DrawingReader &drawingReader()
{
    static const XmlDrawingReader reader;
    return reader;
}

}  // namespace velmora::drawing::xml
