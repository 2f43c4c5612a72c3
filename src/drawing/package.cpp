/*
 * Reads the parts of a zip package and the relationships between them. read fetches a part by name
 * and fails as damaged when it is absent. relationships parses the .rels part beside a part into
 * internal relationships with resolved part names. findRelationship and findRelationshipById then
 * pick one of those by type suffix or by id.
 */
#include "drawing/package.h"

#include "drawing/reader.h"
#include "drawing/shapetext.h"
#include "drawing/xmlscanner.h"

#include <QUrl>

namespace velmora::drawing {
namespace {

// The folder a part lives in, with its trailing '/' ("" at the root).
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    // Example: "visio/pages/page1.xml" gives "visio/pages/".
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target turned into a part name: relative targets are
// resolved against the source's folder, "." and ".." segments removed.
QString resolveTarget(const QString &sourceFolder, const QString &target)
{
    // Targets are percent-decoded as UTF-8 first; a leading '/' makes a target absolute from the
    // package root.
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString joined = decoded.startsWith(u'/') ? decoded.mid(1) : sourceFolder + decoded;
    QStringList segments;
    for (const QString &segment : joined.split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            // A ".." at the root is dropped rather than failing: from folder "visio/pages/",
            // "../../../x.xml" becomes "x.xml".
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments << segment;
    }
    return segments.join(u'/');
}

}  // namespace

QByteArray Package::read(const QString &part, const QString &what)
{
    const ZipEntry *entry = zip_.find(part);
    if (!entry)
        damaged(what + QStringLiteral(" (") + part + QStringLiteral(") is missing from the package"));
    return zip_.read(*entry);
}

std::vector<Relationship> Package::relationships(const QString &part)
{
    const QString folder = folderOf(part);
    // For "visio/pages/page1.xml" this is "visio/pages/_rels/page1.xml.rels".
    const QString relsName = folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
    std::vector<Relationship> result;
    // A part without a relationships part simply has none; this is no error.
    if (!has(relsName))
        return result;
    XmlDocument rels(read(relsName, QStringLiteral("a relationships part")), QStringLiteral("the part ") + relsName);
    XmlScanner &xml = rels.scanner();
    forEachChild(xml, rels.root(), [&](const XmlElement &element) {
        // Each child is skipped whole; only its attributes are used.
        xml.skip(element);
        // A relationship whose TargetMode is External points outside the package and is left out.
        if (element.localName() != "Relationship" || element.attribute("TargetMode") == "External")
            return;
        result.push_back({xml.decode(element.attribute("Id")), xml.decode(element.attribute("Type")),
                          resolveTarget(folder, xml.decode(element.attribute("Target")))});
    });
    rels.finish();
    return result;
}

const Relationship *findRelationship(const std::vector<Relationship> &relationships, QStringView typeSuffix)
{
    for (const Relationship &relationship : relationships) {
        // The first match wins. The pointer stays valid only as long as the vector it points into.
        if (relationship.type.endsWith(typeSuffix))
            return &relationship;
    }
    return nullptr;
}

const Relationship *findRelationshipById(const std::vector<Relationship> &relationships, QStringView id)
{
    for (const Relationship &relationship : relationships) {
        if (relationship.id == id)
            return &relationship;
    }
    return nullptr;
}

}  // namespace velmora::drawing
