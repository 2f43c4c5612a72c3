/*
 * Reads the parts of a zip package and the relationships between them. read fetches a part and
 * fails as damaged when it is absent. relationships parses the .rels part beside a part into id,
 * type and resolved target, and findRelationship picks one by the end of its type. Target
 * resolution returns a relative name that needs no decoding or cleaning as it is. Any other target
 * is decoded and rebuilt segment by segment.
 */
#include "drawing/package/package.h"

#include "drawing/reader.h"
#include "drawing/xml/scanner.h"

#include <QUrl>

namespace velmora::drawing::package {

using xml::forEachChild;
using xml::XmlDocument;
using xml::XmlElement;
using xml::XmlScanner;

namespace {

// The folder a part lives in, with its trailing '/' ("" at the root).
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Whether a part name is already as resolving leaves it: no empty, "." or
// ".." segment.
bool isPlainPartName(QStringView name)
{
    qsizetype segmentStart = 0;
    // The loop runs one past the end so the last segment is checked too. An empty name is one
    // empty segment and fails, as do "a//b" and "a/./b".
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != u'/')
            continue;
        const QStringView segment = name.mid(segmentStart, i - segmentStart);
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
        segmentStart = i + 1;
    }
    return true;
}

// A relationship target turned into a part name: relative targets are
// resolved against the source's folder, "." and ".." segments removed.
QString resolveTarget(const QString &sourceFolder, const QString &target)
{
    // The common target: relative, nothing percent-encoded, no segment to
    // remove.
    if (!target.contains(u'%') && !target.startsWith(u'/')) {
        // Example: folder "visio/pages/" and target "page2.xml" give "visio/pages/page2.xml". It
        // is returned as it is, because decoding and removing segments would leave it unchanged.
        QString joined = sourceFolder + target;
        if (isPlainPartName(joined))
            return joined;
    }
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    const QString joined = decoded.startsWith(u'/') ? decoded.mid(1) : sourceFolder + decoded;
    QStringList segments;
    for (const QString &segment : joined.split(u'/')) {
        if (segment.isEmpty() || segment == u".")
            continue;
        if (segment == u"..") {
            // A ".." above the root is dropped rather than failing.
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
    const QString relsName = folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
    std::vector<Relationship> result;
    // A part without a relationships part has none; this is no error.
    const ZipEntry *entry = zip_.find(relsName);
    if (!entry)
        return result;
    XmlDocument rels(zip_.read(*entry), QStringLiteral("the part ") + relsName);
    XmlScanner &xml = rels.scanner();
    forEachChild(xml, rels.root(), [&](const XmlElement &element) {
        // Each child is skipped whole; only its attributes are used.
        xml.skip(element);
        if (element.localName() != "Relationship")
            return;
        // The first of each attribute counts, all taken in one walk.
        std::string_view id, type, target, targetMode;
        bool seenId = false, seenType = false, seenTarget = false, seenMode = false;
        element.forEachAttribute([&](std::string_view name, std::string_view raw) {
            // take stores a value only for the first attribute of its name and then returns true,
            // which ends the || chain for that attribute.
            const auto take = [&](std::string_view wanted, std::string_view &value, bool &seen) {
                if (seen || name != wanted)
                    return false;
                value = raw;
                seen = true;
                return true;
            };
            take("Id", id, seenId) || take("Type", type, seenType) || take("Target", target, seenTarget)
                || take("TargetMode", targetMode, seenMode);
            return false;
        });
        // targetMode stays empty when absent, so only an explicit External mode leaves a
        // relationship out.
        if (targetMode == "External")
            return;
        // Raw attribute values are decoded only here, once for each relationship kept.
        result.push_back({xml.decode(id), xml.decode(type), resolveTarget(folder, xml.decode(target))});
    });
    rels.finish();
    return result;
}

const Relationship *findRelationship(const std::vector<Relationship> &relationships, QStringView typeSuffix)
{
    for (const Relationship &relationship : relationships) {
        // The first relationship whose type ends with the suffix wins. The pointer stays valid
        // only as long as the vector it points into.
        if (relationship.type.endsWith(typeSuffix))
            return &relationship;
    }
    return nullptr;
}

}  // namespace velmora::drawing::package
