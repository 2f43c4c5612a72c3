// The reader of Visio's ZIP packages (.vsdx .vsdm .vssx .vssm .vstx .vstm):
// from the package's root relationships to the document, its masters and
// its pages part, then each page part in the order the pages part lists
// them. One pass: every part is inflated, scanned once, and freed before
// the next.
#include "drawing/limits.h"
#include "drawing/package/package.h"
#include "drawing/reader.h"
#include "drawing/xml/scanner.h"
#include "drawing/xml/shapewalk.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace velmora::drawing::package {

using xml::forEachChild;
using xml::MasterIndex;
using xml::MasterShapes;
using xml::pageHeader;
using xml::readMaster;
using xml::readShapes;
using xml::ShapeBudget;
using xml::XmlDocument;
using xml::XmlElement;
using xml::XmlScanner;

namespace {

const QString documentType = QStringLiteral("/visio/2010/relationships/document");
const QString pagesType = QStringLiteral("/visio/2010/relationships/pages");
const QString mastersType = QStringLiteral("/visio/2010/relationships/masters");

QString partLabel(const QString &what, const QString &part)
{
    return what + QStringLiteral(" (") + part + u')';
}

// The relationships' targets by ID; of several with one ID, the last.
class TargetsById {
public:
    explicit TargetsById(const std::vector<Relationship> &relationships)
    {
        byId_.reserve(relationships.size());
        for (const Relationship &relationship : relationships)
            byId_.push_back(&relationship);
        std::stable_sort(byId_.begin(), byId_.end(),
                         [](const Relationship *a, const Relationship *b) { return a->id < b->id; });
    }

    // The target, or null.
    const QString *find(const QString &id) const
    {
        const auto after = std::upper_bound(byId_.begin(), byId_.end(), id,
                                            [](const QString &wanted, const Relationship *r) { return wanted < r->id; });
        return after == byId_.begin() || (*(after - 1))->id != id ? nullptr : &(*(after - 1))->target;
    }

private:
    std::vector<const Relationship *> byId_;
};

// The relationship ID of the <Rel r:id="..."/> inside a list element (a
// page or a master), read up to the element's end.
QString readRelId(XmlScanner &xml, const XmlElement &element)
{
    QString id;
    forEachChild(xml, element, [&](const XmlElement &child) {
        if (child.localName() == "Rel" && id.isEmpty())
            id = xml.decode(child.attributeByLocalName("id"));
        xml.skip(child);
    });
    return id;
}

QString listedPart(const QString &id, const TargetsById &targets, const QString &listPart, const QString &what)
{
    if (id.isEmpty())
        damaged(what + QStringLiteral(" in ") + listPart + QStringLiteral(" names no part"));
    const QString *target = targets.find(id);
    if (!target)
        damaged(what + QStringLiteral(" in ") + listPart + QStringLiteral(" points at relationship ") + id
                + QStringLiteral(", which is not there"));
    return *target;
}

void requireRoot(const XmlDocument &xml, std::string_view rootName, const QString &label)
{
    const std::string_view found = xml.root().localName();
    if (found != rootName)
        damaged(label + QStringLiteral(" has <%1> where <%2> belongs")
                            .arg(QString::fromUtf8(found.data(), qsizetype(found.size())),
                                 QString::fromUtf8(rootName.data(), qsizetype(rootName.size()))));
}

// Reads a list part (pages or masters): for each element named `itemName`,
// `onItem(scanner, element, part)` is called once the element has been read
// (its attributes stay valid during the call).
template <typename OnItem>
void readListPart(Package &package, const QString &listPart, const QString &what, std::string_view itemName,
                  OnItem onItem)
{
    const std::vector<Relationship> relationships = package.relationships(listPart);
    const TargetsById targets(relationships);
    XmlDocument list(package.read(listPart, what), partLabel(what, listPart));
    XmlScanner &xml = list.scanner();
    const QString itemLabel = QString::fromUtf8(itemName.data(), qsizetype(itemName.size())).toLower();
    forEachChild(xml, list.root(), [&](const XmlElement &element) {
        if (element.localName() != itemName) {
            xml.skip(element);
            return;
        }
        const QString id = readRelId(xml, element);
        onItem(xml, element, listedPart(id, targets, listPart, itemLabel + u' ' + xml.decode(element.attribute("ID"))));
    });
    list.finish();
}

// Reads the content part of a page or master and hands its <Shapes>
// element to `onShapes`.
template <typename OnShapes>
void readContentPart(Package &package, const QString &part, const QString &what, std::string_view rootName,
                     OnShapes onShapes)
{
    const QString label = partLabel(what, part);
    // Shared with what reads from the part's text later (a master's sections).
    const auto content = std::make_shared<XmlDocument>(package.read(part, what), label);
    requireRoot(*content, rootName, label);
    XmlScanner &xml = content->scanner();
    bool seen = false;
    forEachChild(xml, content->root(), [&](const XmlElement &element) {
        if (element.localName() == "Shapes" && !seen) {
            seen = true;
            onShapes(xml, element, std::shared_ptr<const void>(content));
        } else {
            xml.skip(element);
        }
    });
    content->finish();
}

MasterIndex readMasters(Package &package, const QString &mastersPart, ShapeBudget &budget,
                        const ReadOptions &options)
{
    MasterIndex masters;
    readListPart(package, mastersPart, QStringLiteral("the masters part"), "Master",
                 [&](XmlScanner &list, const XmlElement &element, const QString &part) {
                     const QString id = list.decode(element.attribute("ID"));
                     if (masters.contains(id))
                         return;
                     masters.insert(id, MasterShapes());  // a master without shapes still counts
                     readContentPart(package, part, QStringLiteral("the master part"), "MasterContents",
                                     [&](XmlScanner &xml, const XmlElement &shapes, std::shared_ptr<const void> keep) {
                                         masters.remove(id);
                                         readMaster(xml, shapes, id, masters, budget, options, std::move(keep));
                                     });
                 });
    return masters;
}

std::vector<Page> readPages(Package &package, const QString &pagesPart, const MasterIndex &masters,
                            ShapeBudget &budget, const ReadOptions &options)
{
    std::vector<Page> pages;
    readListPart(package, pagesPart, QStringLiteral("the pages part"), "Page",
                 [&](XmlScanner &list, const XmlElement &element, const QString &part) {
                     if (pages.size() >= limits::maxEntries)
                         tooLarge(QStringLiteral("the drawing has more than %1 pages").arg(limits::maxEntries));
                     Page page = pageHeader(list, element);
                     readContentPart(package, part, QStringLiteral("the page part"), "PageContents",
                                     [&](XmlScanner &xml, const XmlElement &shapes, const std::shared_ptr<const void> &) {
                                         page.shapes = readShapes(xml, shapes, masters, budget, options);
                                     });
                     pages.push_back(std::move(page));
                 });
    return pages;
}

class PackageReader : public DrawingReader {
public:
    const char *formatName() const override { return "Visio package"; }

    bool recognises(QByteArrayView data) const override { return ZipArchive::looksLikeZip(data); }

    Drawing read(QByteArrayView data, const ReadOptions &options) const override
    {
        Package package(data);
        const std::vector<Relationship> root = package.relationships(QString());
        const Relationship *document = findRelationship(root, documentType);
        if (!document)
            throw ReadError(ReadStatus::NotADrawing,
                            QStringLiteral("the file is a ZIP archive but holds no Visio drawing"));
        // The document part itself holds settings and styles only; it must
        // be there, but nothing in it is needed.
        if (!package.has(document->target))
            damaged(partLabel(QStringLiteral("the document part"), document->target)
                    + QStringLiteral(" is missing from the package"));

        const std::vector<Relationship> parts = package.relationships(document->target);
        ShapeBudget budget;
        MasterIndex masters;
        if (const Relationship *mastersPart = findRelationship(parts, mastersType))
            masters = readMasters(package, mastersPart->target, budget, options);
        Drawing drawing;
        // A stencil has no pages part; it opens with no pages.
        if (const Relationship *pagesPart = findRelationship(parts, pagesType))
            drawing.pages = readPages(package, pagesPart->target, masters, budget, options);
        return drawing;
    }
};

}  // namespace

const DrawingReader &drawingReader()
{
    static const PackageReader reader;
    return reader;
}

}  // namespace velmora::drawing::package
