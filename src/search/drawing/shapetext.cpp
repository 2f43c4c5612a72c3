/*
 * Turns the XML parts of a Visio package into shape text. XmlPart parses a part in place under a
 * per-thread memory cap. readShapes walks a page's shape tree and gives each shape either its own
 * text or the text of the master shape it stands for. addMaster first indexes every master shape's
 * text by ID at any depth, so the MasterIndex must be complete before readShapes runs. A
 * ShapeBudget passed through every call counts shapes and text units, and each limit passed is
 * reported with tooLarge.
 */
#include "shapetext.h"

#include "limits.h"
#include "reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace velmora::drawing {
namespace {

// The XML trees of one thread draw on a fixed budget: a part whose tree
// would take more is refused (pugixml reports it as out of memory) instead
// of pushing the process towards the machine's limit. pugixml hands back
// no size on release, so each block carries its size in front.
thread_local std::uint64_t xmlTreeBytes = 0;
// The header is as wide as the strictest fundamental alignment, so the pointer handed to pugixml
// keeps malloc's alignment. With a 16-byte header, a request for 100 bytes mallocs 116 and returns
// the block plus 16.
constexpr std::size_t blockHeader = alignof(std::max_align_t);

void *allocateXml(std::size_t size)
{
    // Returning null makes pugixml fail the parse with status_out_of_memory, which XmlPart reports
    // as too large.
    if (xmlTreeBytes + size > limits::maxXmlTreeMemory)
        return nullptr;
    void *block = std::malloc(size + blockHeader);
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    xmlTreeBytes += size;
    return static_cast<char *>(block) + blockHeader;
}

void releaseXml(void *pointer)
{
    if (!pointer)
        return;
    void *block = static_cast<char *>(pointer) - blockHeader;
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    // Clamped so that the counter never wraps below zero.
    xmlTreeBytes -= std::min<std::uint64_t>(size, xmlTreeBytes);
    std::free(block);
}

// Installed before main, so every pugixml block is ours to release.
const bool xmlMemoryInstalled = [] {
    // The functions are global to pugixml, while the byte count they keep is per thread.
    pugi::set_memory_management_functions(allocateXml, releaseXml);
    return true;
}();

// Whitespace inside a text is part of it, so whitespace-only character data
// is kept; line ends are left alone here and normalised with the text.
constexpr unsigned parseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata;

bool isElement(pugi::xml_node node) { return node.type() == pugi::node_element; }

bool isDeleted(pugi::xml_node shape)
{
    // Only the exact values "1" and "true" mark a shape deleted; a missing attribute reads as the
    // empty string.
    const pugi::char_t *del = shape.attribute("Del").value();
    return std::strcmp(del, "1") == 0 || std::strcmp(del, "true") == 0;
}

QString attributeText(pugi::xml_node node, const char *name)
{
    return QString::fromUtf8(node.attribute(name).value());
}

}  // namespace

XmlPart::XmlPart(QByteArray bytes, const QString &what) : bytes_(std::move(bytes))
{
    (void)xmlMemoryInstalled;
    // The tree is built inside bytes_ rather than copied, so its strings stay valid only while
    // this object keeps bytes_.
    const pugi::xml_parse_result result
        = document_.load_buffer_inplace(bytes_.data(), std::size_t(bytes_.size()), parseFlags, pugi::encoding_auto);
    if (result.status == pugi::status_out_of_memory)
        tooLarge(what + QStringLiteral(" is too large to read (its XML passes the memory cap)"));
    if (!result)
        damaged(what + QStringLiteral(" has malformed XML (%1 at byte %2)")
                           .arg(QString::fromUtf8(result.description()))
                           .arg(result.offset));
}

std::string_view localName(pugi::xml_node node)
{
    std::string_view name = node.name();
    // Drops a namespace prefix up to the first colon, so "v:Shape" gives "Shape"; a name with no
    // colon is returned whole.
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns the first element child with that local name, or a null node; a null node passed in also
// yields a null node.
pugi::xml_node child(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (isElement(c) && localName(c) == name)
            return c;
    }
    return {};
}

QString normaliseText(QString text)
{
    // Rewrites the text in place, with out never ahead of in. CR LF, a lone CR and U+2029 each
    // become LF, then one trailing LF is dropped, so "a\r\nb\r\n" gives "a\nb".
    qsizetype out = 0;
    const qsizetype length = text.size();
    QChar *chars = text.data();
    for (qsizetype in = 0; in < length; ++in) {
        const QChar c = chars[in];
        if (c == u'\r') {
            if (in + 1 < length && chars[in + 1] == u'\n')
                ++in;
            chars[out++] = u'\n';
        } else if (c == QChar::ParagraphSeparator) {
            chars[out++] = u'\n';
        } else {
            chars[out++] = c;
        }
    }
    if (out > 0 && chars[out - 1] == u'\n')
        --out;
    text.truncate(out);
    return text;
}

// Returns nullopt only when there is no <Text> child. A <Text> with no characters gives an empty
// string, which still counts as own text and stops inheritance from the master.
std::optional<QString> ownText(pugi::xml_node shape)
{
    const pugi::xml_node text = child(shape, "Text");
    if (!text)
        return std::nullopt;
    // Character data anywhere below <Text>: plain runs, and the displayed
    // value inside each <fld>. Run markers (<cp>, <pp>, <tp>) hold none.
    QByteArray utf8;
    // A depth-first walk without recursion: it descends to the first child, otherwise climbs until
    // a next sibling exists, and stops on coming back to <Text>.
    pugi::xml_node node = text.first_child();
    while (node && node != text) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            utf8 += node.value();
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != text && !node.next_sibling())
            node = node.parent();
        if (node != text)
            node = node.next_sibling();
    }
    return normaliseText(QString::fromUtf8(utf8));
}

MasterShapes readMasterShapes(pugi::xml_node shapes)
{
    MasterShapes master;
    for (pugi::xml_node shape = shapes.first_child(); shape; shape = shape.next_sibling()) {
        if (isElement(shape) && localName(shape) == "Shape") {
            // The ID of the first Shape directly under the master's Shapes list, used for
            // instances that give no MasterShape.
            master.firstTopLevelId = attributeText(shape, "ID");
            break;
        }
    }
    // Every shape of the master at any depth, without recursion: sub-shapes
    // of an instance refer to the master's sub-shapes by ID.
    std::vector<pugi::xml_node> pending{shapes};
    while (!pending.empty()) {
        const pugi::xml_node list = pending.back();
        pending.pop_back();
        for (pugi::xml_node shape = list.first_child(); shape; shape = shape.next_sibling()) {
            if (!isElement(shape) || localName(shape) != "Shape")
                continue;
            // Counts distinct IDs; for a repeated ID only the first shape found keeps its text.
            if (std::size_t(master.textById.size()) >= limits::maxEntries)
                tooLarge(QStringLiteral("a master has more than %1 shapes").arg(limits::maxEntries));
            const QString id = attributeText(shape, "ID");
            if (!master.textById.contains(id))
                master.textById.insert(id, ownText(shape));
            if (const pugi::xml_node members = child(shape, "Shapes"))
                pending.push_back(members);
        }
    }
    return master;
}

Page pageHeader(pugi::xml_node element)
{
    Page page;
    const pugi::xml_attribute name = element.attribute("Name");
    // Name wins whenever the attribute exists, even when it is empty; NameU is used only when Name
    // is absent.
    page.name = QString::fromUtf8((name ? name : element.attribute("NameU")).value());
    const std::string_view background = element.attribute("Background").value();
    page.background = background == "1" || background == "true";
    return page;
}

void addMaster(MasterIndex &masters, const QString &id, pugi::xml_node shapes)
{
    // The limit is checked before the duplicate test, so a repeated ID also throws once the limit
    // is reached; otherwise the first master stored under an ID is kept.
    if (std::size_t(masters.size()) >= limits::maxEntries)
        tooLarge(QStringLiteral("the drawing has more than %1 masters").arg(limits::maxEntries));
    if (!masters.contains(id))
        masters.insert(id, readMasterShapes(shapes));
}

namespace {

std::optional<QString> inheritedText(pugi::xml_node shape, const QString &masterId, const MasterIndex &masters)
{
    if (masterId.isEmpty())
        return std::nullopt;
    const auto master = masters.constFind(masterId);
    if (master == masters.cend())
        return std::nullopt;
    // MasterShape names the master sub-shape this shape stands for; sub-shapes get their master ID
    // from their group through contextMaster.
    QString masterShapeId = attributeText(shape, "MasterShape");
    if (masterShapeId.isEmpty()) {
        // Without MasterShape only an instance itself (a shape naming its
        // master) stands for the master's top-level shape.
        if (!shape.attribute("Master"))
            return std::nullopt;
        masterShapeId = master->firstTopLevelId;
    }
    const auto text = master->textById.constFind(masterShapeId);
    // A master shape with no <Text> holds nullopt, so the shape ends up with an empty text.
    return text == master->textById.cend() ? std::nullopt : *text;
}

void readShapeList(pugi::xml_node shapes, const MasterIndex &masters, const QString &contextMaster, int depth,
                   ShapeBudget &budget, std::vector<Shape> &out)
{
    // Top-level shapes have depth 0, so a list at depth maxNestingDepth + 1 throws.
    if (depth > limits::maxNestingDepth)
        tooLarge(QStringLiteral("groups nest deeper than %1 levels").arg(limits::maxNestingDepth));
    for (pugi::xml_node node = shapes.first_child(); node; node = node.next_sibling()) {
        // A deleted shape is skipped together with all its members, and it is not counted against
        // the budget.
        if (!isElement(node) || localName(node) != "Shape" || isDeleted(node))
            continue;
        if (++budget.shapes > limits::maxEntries)
            tooLarge(QStringLiteral("the drawing has more than %1 shapes").arg(limits::maxEntries));
        const pugi::xml_attribute ownMaster = node.attribute("Master");
        // A shape's own Master attribute overrides the one inherited from its group, and the
        // chosen ID is passed down to its members.
        const QString masterId = ownMaster ? QString::fromUtf8(ownMaster.value()) : contextMaster;
        Shape shape;
        if (std::optional<QString> text = ownText(node))
            shape.text = std::move(*text);
        else if (std::optional<QString> inherited = inheritedText(node, masterId, masters))
            shape.text = std::move(*inherited);
        budget.textUnits += std::uint64_t(shape.text.size());
        if (budget.textUnits > limits::maxTextTotal)
            tooLarge(QStringLiteral("the drawing holds more than %1 million characters of text")
                         .arg(limits::maxTextTotal >> 20));
        if (const pugi::xml_node members = child(node, "Shapes"))
            readShapeList(members, masters, masterId, depth + 1, budget, shape.members);
        out.push_back(std::move(shape));
    }
}

}  // namespace

std::vector<Shape> readShapes(pugi::xml_node shapes, const MasterIndex &masters, ShapeBudget &budget)
{
    std::vector<Shape> out;
    // A null Shapes node, as for a page part without one, gives no shapes.
    if (shapes)
        readShapeList(shapes, masters, QString(), 0, budget, out);
    return out;
}

}  // namespace velmora::drawing
