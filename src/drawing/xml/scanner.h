// A minimal pull scanner over UTF-8 XML held in memory: the readers walk
// down the few elements they need (shapes, texts, pages, relationships) and
// skip everything else in one forward pass, without building a tree. It
// checks what makes XML well-formed as far as reading needs it (tags
// balanced, comments, CDATA and quotes closed, one root element, known
// entities in the text it decodes) and throws ReadError (damaged) naming the
// part otherwise.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::drawing::xml {

struct XmlElement {
    std::string_view name;        // as written, with any prefix
    std::string_view attributes;  // the raw text between the name and the tag's end
    bool empty = false;           // <name/>: no content, no end tag

    // The name without its namespace prefix.
    std::string_view localName() const
    {
        // Names are short: a plain loop finds the colon sooner than a call.
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name[i] == ':')
                return name.substr(i + 1);
        }
        return name;
    }
    // The raw value of the attribute with this exact name; `found` tells
    // whether it is there.
    std::string_view attribute(std::string_view attributeName, bool *found = nullptr) const;
    // The raw value of the first attribute whose name, without prefix, is
    // `local` (for r:id and its relatives).
    std::string_view attributeByLocalName(std::string_view local) const;

    // Calls `visit(name, rawValue)` for each attribute, in order, until it
    // returns true. Stops quietly at anything that is no attribute.
    template <typename Visit>
    void forEachAttribute(Visit visit) const;
};

template <typename Visit>
void XmlElement::forEachAttribute(Visit visit) const
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    const char *p = attributes.data();
    const char *end = p + attributes.size();
    for (;;) {
        while (p < end && isSpace(*p))
            ++p;
        const char *nameStart = p;
        while (p < end && *p != '=' && !isSpace(*p))
            ++p;
        const std::string_view name(nameStart, std::size_t(p - nameStart));
        while (p < end && isSpace(*p))
            ++p;
        if (name.empty() || p >= end || *p != '=')
            return;
        ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p >= end || (*p != '"' && *p != '\''))
            return;
        const char quote = *p++;
        const char *close = static_cast<const char *>(std::memchr(p, quote, std::size_t(end - p)));
        if (!close)
            return;
        if (visit(name, std::string_view(p, std::size_t(close - p))))
            return;
        p = close + 1;
    }
}

class XmlScanner {
public:
    // `xml` must stay valid while the scanner and its elements are used.
    // `what` names the part in messages ("the page part (visio/pages/page1.xml)").
    XmlScanner(std::string_view xml, QString what);
    // A scanner over the same text whose next element is the one that
    // starts `from` bytes in (an element read again later).
    XmlScanner(std::string_view xml, QString what, std::size_t from);

    // The whole text, what it is, and where in it an element starts.
    std::string_view text() const { return {begin_, std::size_t(end_ - begin_)}; }
    const QString &what() const { return what_; }
    std::size_t offsetOf(const XmlElement &element) const { return std::size_t(element.name.data() - 1 - begin_); }

    // Reads up to the root element and returns its start tag.
    XmlElement root();

    // The next child element of `parent` (the element whose content is being
    // read); false once `parent`'s end tag is reached, which is consumed.
    // A child that is not empty must be read in turn (nextChild, skip or
    // text) before the parent goes on.
    bool nextChild(const XmlElement &parent, XmlElement &child);

    // Skips `element`'s content through its end tag.
    void skip(const XmlElement &element)
    {
        if (!element.empty)
            consume(element, nullptr);
    }

    // All character data inside `element` (at any depth, entities decoded)
    // through its end tag, as UTF-8. Throws ReadError (too large) as soon as
    // it passes `maxBytes`.
    std::string text(const XmlElement &element, std::size_t maxBytes);

    // After the root element has ended: only comments, processing
    // instructions and whitespace may follow.
    void finish();

    // An attribute value with its entities decoded.
    QString decode(std::string_view raw) const;

    [[noreturn]] void fail(const char *problem) const;

private:
    enum class Markup { StartTag, EndTag, Other };
    Markup readMarkup(XmlElement &element, std::string_view &endName);
    void expectEnd(const XmlElement &element, std::string_view endName);
    void readCharacterData(const char *from, const char *to, std::string *out) const;
    void skipMisc();
    // Reads past `element`'s end tag, appending its character data to `out`
    // unless that is null (up to `maxBytes`).
    void consume(const XmlElement &element, std::string *out, std::size_t maxBytes = 0);

    const char *begin_;
    const char *p_;
    const char *end_;
    QString what_;
    std::vector<std::string_view> stack_;
};

// Reads the children of `parent` and hands each to `onChild`, which must
// read or skip it; returns when `parent` ends.
template <typename OnChild>
void forEachChild(XmlScanner &xml, const XmlElement &parent, OnChild onChild)
{
    XmlElement child;
    while (xml.nextChild(parent, child))
        onChild(child);
}

// One XML part held in memory with a scanner over it, positioned just
// after its root element's start tag. A part in another encoding than
// UTF-8 is read from its conversion (see xml/encoding.h).
class XmlDocument {
public:
    XmlDocument(QByteArray bytes, const QString &what);
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    XmlScanner &scanner() { return scanner_; }
    const XmlElement &root() const { return root_; }
    // Checks the part's end, once the root element has been read through.
    void finish();

private:
    QByteArray bytes_;
    std::string converted_;
    XmlScanner scanner_;
    XmlElement root_;
};

}  // namespace velmora::drawing::xml
