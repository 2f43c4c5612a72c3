// The reader of Visio's ZIP packages (.vsdx .vsdm .vssx .vssm .vstx .vstm):
// from the package's root relationships to the document, its masters and
// its pages part, then each page part in the order the pages part lists
// them. One pass: every part is inflated, parsed in place, read and freed
// before the next.
#include "limits.h"
#include "package.h"
#include "reader.h"
#include "shapetext.h"

#include <QHash>

namespace velmora::drawing {
namespace {

// Relationship types looked up with findRelationship. The root relationships lead to the document,
// and the document's relationships lead to its pages part and its masters part.
const QString documentType = QStringLiteral("/visio/2010/relationships/document");
const QString pagesType = QStringLiteral("/visio/2010/relationships/pages");
const QString mastersType = QStringLiteral("/visio/2010/relationships/masters");

// Names a part in messages: partLabel("the page part", "p.xml") gives "the page part (p.xml)".
QString partLabel(const QString &what, const QString &part)
{
    return what + QStringLiteral(" (") + part + u')';
}

// The relationship ID an element points through (<Rel r:id="..."/>).
QString relId(pugi::xml_node element)
{
    // With no <Rel> child, rel is a null node and the loop finds no attribute, so the ID comes
    // back empty. A bare id and any prefixed form such as r:id both match; a name of just ":id"
    // does not, since the size test requires a prefix.
    const pugi::xml_node rel = child(element, "Rel");
    for (pugi::xml_attribute attribute = rel.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const std::string_view name = attribute.name();
        if (name == "id" || (name.size() > 3 && name.substr(name.size() - 3) == ":id"))
            return QString::fromUtf8(attribute.value());
    }
    return {};
}

// Maps each relationship ID to its target part; when two relationships share an ID, QHash::insert
// keeps the later one.
QHash<QString, QString> targetsById(const std::vector<Relationship> &relationships)
{
    QHash<QString, QString> targets;
    for (const Relationship &relationship : relationships)
        targets.insert(relationship.id, relationship.target);
    return targets;
}

// The part an element of a list part (a page or a master) points at.
QString listedPart(pugi::xml_node element, const QHash<QString, QString> &targets, const QString &listPart,
                   const QString &what)
{
    // An element with no relationship ID, or with an ID missing from the list part's
    // relationships, is reported as damage that names the element and the list part.
    const QString id = relId(element);
    if (id.isEmpty())
        damaged(what + QStringLiteral(" in ") + listPart + QStringLiteral(" names no part"));
    const auto target = targets.constFind(id);
    if (target == targets.cend())
        damaged(what + QStringLiteral(" in ") + listPart + QStringLiteral(" points at relationship ") + id
                + QStringLiteral(", which is not there"));
    return *target;
}

// Compares local names, so a root written with a namespace prefix still passes.
void requireRoot(const XmlPart &xml, std::string_view rootName, const QString &label)
{
    const std::string_view found = localName(xml.root());
    if (found != rootName)
        damaged(label + QStringLiteral(" has <%1> where <%2> belongs")
                            .arg(QString::fromUtf8(found.data(), qsizetype(found.size())),
                                 QString::fromUtf8(rootName.data(), qsizetype(rootName.size()))));
}

// Each master part is parsed, indexed and released within its own loop step, so at most the list
// tree and one master tree are held at a time.
MasterIndex readMasters(Package &package, const QString &mastersPart)
{
    MasterIndex masters;
    const QHash<QString, QString> targets = targetsById(package.relationships(mastersPart));
    const XmlPart list(package.read(mastersPart, QStringLiteral("the masters part")),
                       partLabel(QStringLiteral("the masters part"), mastersPart));
    for (pugi::xml_node master = list.root().first_child(); master; master = master.next_sibling()) {
        // The parse flags keep whitespace between elements as text nodes, so non-element nodes and
        // other elements are skipped here.
        if (master.type() != pugi::node_element || localName(master) != "Master")
            continue;
        // A Master without an ID attribute gets the empty ID; addMaster keeps the first master
        // stored under any ID.
        const QString id = QString::fromUtf8(master.attribute("ID").value());
        const QString part = listedPart(master, targets, mastersPart, QStringLiteral("master ") + id);
        const QString label = partLabel(QStringLiteral("the master part"), part);
        const XmlPart content(package.read(part, QStringLiteral("the master part")), label);
        requireRoot(content, "MasterContents", label);
        addMaster(masters, id, child(content.root(), "Shapes"));
    }
    return masters;
}

// One budget serves every page, so the shape and text limits apply to the whole drawing rather
// than to each page.
std::vector<Page> readPages(Package &package, const QString &pagesPart, const MasterIndex &masters)
{
    std::vector<Page> pages;
    const QHash<QString, QString> targets = targetsById(package.relationships(pagesPart));
    const XmlPart list(package.read(pagesPart, QStringLiteral("the pages part")),
                       partLabel(QStringLiteral("the pages part"), pagesPart));
    ShapeBudget budget;
    for (pugi::xml_node element = list.root().first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element || localName(element) != "Page")
            continue;
        // The check comes before the page is read: once maxEntries pages are kept, the next Page
        // element throws.
        if (pages.size() >= limits::maxEntries)
            tooLarge(QStringLiteral("the drawing has more than %1 pages").arg(limits::maxEntries));
        // The header is read first so that errors about the page's part can name the page.
        Page page = pageHeader(element);
        const QString part = listedPart(element, targets, pagesPart, QStringLiteral("page ") + page.name);
        const QString label = partLabel(QStringLiteral("the page part"), part);
        const XmlPart content(package.read(part, QStringLiteral("the page part")), label);
        requireRoot(content, "PageContents", label);
        page.shapes = readShapes(child(content.root(), "Shapes"), masters, budget);
        pages.push_back(std::move(page));
    }
    return pages;
}

class PackageReader : public DrawingReader {
public:
    const char *formatName() const override { return "Visio package"; }

    // Only the ZIP signature is checked here; a ZIP holding no Visio document is turned away later
    // by read with NotADrawing, not reported as damaged.
    bool recognises(QByteArrayView data) const override { return ZipArchive::looksLikeZip(data); }

    Drawing read(QByteArrayView data) const override
    {
        Package package(data);
        // An empty source asks for the package's root relationships.
        const std::vector<Relationship> root = package.relationships(QString());
        const Relationship *document = findRelationship(root, documentType);
        if (!document)
            throw ReadError(ReadStatus::NotADrawing,
                            QStringLiteral("the file is a ZIP archive but holds no Visio drawing"));
        const QString documentLabel = partLabel(QStringLiteral("the document part"), document->target);
        const XmlPart documentXml(package.read(document->target, QStringLiteral("the document part")),
                                  documentLabel);
        requireRoot(documentXml, "VisioDocument", documentLabel);

        const std::vector<Relationship> parts = package.relationships(document->target);
        MasterIndex masters;
        // Masters are read before pages because page shapes take missing text from them. Without a
        // masters part the index stays empty, and such shapes then inherit nothing.
        if (const Relationship *mastersPart = findRelationship(parts, mastersType))
            masters = readMasters(package, mastersPart->target);
        Drawing drawing;
        // A stencil has no pages part; it opens with no pages.
        if (const Relationship *pagesPart = findRelationship(parts, pagesType))
            drawing.pages = readPages(package, pagesPart->target, masters);
        return drawing;
    }
};

}  // namespace

const DrawingReader &packageDrawingReader()
{
    // A function-local static, built once on the first call; its initialisation is thread-safe
    // under C++11.
    static const PackageReader reader;
    return reader;
}

}  // namespace velmora::drawing
