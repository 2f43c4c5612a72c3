#include "drawing/xml/scanner.h"

#include "drawing/limits.h"
#include "drawing/reader.h"
#include "drawing/xml/encoding.h"

#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

namespace velmora::drawing::xml {
namespace {

// Byte classes for the scanning loops, so each byte costs one table look-up.
enum : unsigned char { spaceClass = 1, nameEndClass = 2, tagSpecialClass = 4 };

constexpr std::array<unsigned char, 256> byteClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (const unsigned char c : {' ', '\n', '\r', '\t'})
        classes[c] |= spaceClass | nameEndClass;
    for (const unsigned char c : {'/', '>', '=', '<'})
        classes[c] |= nameEndClass;
    // inside a start tag: what ends it, or opens a quoted value
    for (const unsigned char c : {'/', '>', '<', '"', '\''})
        classes[c] |= tagSpecialClass;
    return classes;
}();

bool isSpace(char c) { return byteClasses[static_cast<unsigned char>(c)] & spaceClass; }

bool isNameEnd(char c) { return byteClasses[static_cast<unsigned char>(c)] & nameEndClass; }

bool isTagSpecial(char c) { return byteClasses[static_cast<unsigned char>(c)] & tagSpecialClass; }

bool startsWith(const char *p, const char *end, std::string_view prefix)
{
    return std::size_t(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

// Where `needle` starts at or after `from`, or null.
const char *find(const char *from, const char *end, std::string_view needle)
{
    if (from >= end)
        return nullptr;
    std::string_view rest(from, std::size_t(end - from));
    const std::size_t at = rest.find(needle);
    return at == std::string_view::npos ? nullptr : from + at;
}

void appendUtf8(std::string &out, char32_t code)
{
    char bytes[4];
    out.append(bytes, std::size_t(putUtf8(bytes, code) - bytes));
}

// Which of single quotes, double quotes and '<' occur in [from, to), and
// whether each kind of quote occurs an odd number of times. Masks are
// folded with OR and XOR: the parity of a sum of bit counts is the parity
// of the XOR of the masks.
struct TagBytes {
    unsigned single = 0, singleParity = 0;
    unsigned dbl = 0, dblParity = 0;
    unsigned less = 0;

    void add(unsigned s, unsigned d, unsigned l)
    {
        single |= s;
        singleParity ^= s;
        dbl |= d;
        dblParity ^= d;
        less |= l;
    }
    // The quotes pair up, all of one kind, and there is no stray '<'.
    bool simple() const
    {
        if (less != 0)
            return false;
        if (single == 0)
            return !__builtin_parity(dblParity);
        return dbl == 0 && !__builtin_parity(singleParity);
    }
};

#if defined(__SSE2__)
// One bit for each of the sixteen bytes that may end a name: any byte up to
// 0x20 (the spaces and controls), '/', '>', '=' and '<'. Only whitespace
// among the low bytes really does.
unsigned nameEndCandidates(__m128i block)
{
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x20)), block);
    const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('/')),
                                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('>'))),
                                       _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('=')),
                                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('<'))));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(low, marks)));
}
#endif

// Where the name starting at `p` ends: at whitespace, '/', '>', '=' or
// '<', or at `end`.
const char *findNameEnd(const char *p, const char *end)
{
#if defined(__SSE2__)
    if (end - p >= 16) {
        const unsigned mask = nameEndCandidates(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
        // A control byte is left to the byte loop below, as are names
        // longer than sixteen bytes.
        if (mask != 0) {
            const char *at = p + __builtin_ctz(mask);
            if (isNameEnd(*at))
                return at;
            p = at;
        } else {
            p += 16;
        }
    }
#endif
    while (p < end && !isNameEnd(*p))
        ++p;
    return p;
}

// The '>' that ends a plain start tag whose attributes begin at `p`: the
// first '>' when what comes before it is plain (see TagBytes); null when
// the tag needs the careful reading, or when there is no '>' at all.
const char *findPlainTagEnd(const char *p, const char *end)
{
    TagBytes bytes;
#if defined(__SSE2__)
    const __m128i greater = _mm_set1_epi8('>');
    const __m128i single = _mm_set1_epi8('\'');
    const __m128i dbl = _mm_set1_epi8('"');
    const __m128i less = _mm_set1_epi8('<');
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, greater)));
        // the bytes before the block's first '>', or all sixteen
        const unsigned keep = ends != 0 ? (ends & (0u - ends)) - 1 : 0xffffu;
        bytes.add(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, single))) & keep,
                  unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, dbl))) & keep,
                  unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, less))) & keep);
        if (ends != 0)
            return bytes.simple() ? p + __builtin_ctz(ends) : nullptr;
        if (bytes.less != 0)
            return nullptr;
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (*p == '>')
            return bytes.simple() ? p : nullptr;
        bytes.add(*p == '\'', *p == '"', *p == '<');
    }
    return nullptr;
}

// A start tag whose name begins at `q` read in one pass over the same
// blocks: the name's end and the '>' that ends the tag, as findNameEnd and
// findPlainTagEnd would give them. Undecided when those must decide: a
// name that runs past the first sixteen bytes or meets a control byte, or
// the end of the XML near; for a tag that is not plain, the name's end is
// known and the careful reading goes on from there.
enum class StartTag { Plain, NotPlain, Undecided };

StartTag findPlainStartTag(const char *q, const char *end, const char *&nameEnd, const char *&greater)
{
#if defined(__SSE2__)
    if (end - q < 32)
        return StartTag::Undecided;
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q));
    const unsigned ends = nameEndCandidates(block);
    if (ends == 0)
        return StartTag::Undecided;
    const unsigned at = unsigned(__builtin_ctz(ends));
    if (at == 0 || !isNameEnd(q[at]))
        return StartTag::Undecided;
    nameEnd = q + at;
    TagBytes bytes;
    // Most tags end within thirty-two bytes: the first two blocks are read
    // as one, without a loop.
    {
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 16));
        const auto bits = [&](char c) {
            return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))))
                   | unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(second, _mm_set1_epi8(c)))) << 16;
        };
        const unsigned from = ~0u << at;  // the bytes from the name's end on
        const unsigned greaters = bits('>') & from;
        const unsigned keep = (greaters != 0 ? (greaters & (0u - greaters)) - 1 : ~0u) & from;
        bytes.add(bits('\'') & keep, bits('"') & keep, bits('<') & keep);
        if (greaters != 0) {
            greater = q + __builtin_ctz(greaters);
            return bytes.simple() ? StartTag::Plain : StartTag::NotPlain;
        }
        if (bytes.less != 0)
            return StartTag::NotPlain;
        if (end - q < 48)
            return StartTag::Undecided;
        block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 32));
    }
    unsigned from = 0xffffu;
    for (const char *p = q + 32;;) {
        const unsigned greaters = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('>')))) & from;
        const unsigned keep = (greaters != 0 ? (greaters & (0u - greaters)) - 1 : 0xffffu) & from;
        bytes.add(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\'')))) & keep,
                  unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')))) & keep,
                  unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('<')))) & keep);
        if (greaters != 0) {
            greater = p + __builtin_ctz(greaters);
            return bytes.simple() ? StartTag::Plain : StartTag::NotPlain;
        }
        if (bytes.less != 0)
            return StartTag::NotPlain;
        p += 16;
        if (end - p < 16)
            return StartTag::Undecided;
        block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        from = 0xffffu;
    }
#else
    (void)q, (void)end, (void)nameEnd, (void)greater;
    return StartTag::Undecided;
#endif
}

// The next '<' at or after `p`: markup mostly follows markup directly, so
// that case costs no call.
const char *findMarkup(const char *p, const char *end)
{
    if (p < end && *p == '<')
        return p;
    return static_cast<const char *>(std::memchr(p, '<', std::size_t(end - p)));
}

}  // namespace


std::string_view XmlElement::attribute(std::string_view attributeName, bool *found) const
{
    std::string_view value;
    bool seen = false;
    forEachAttribute([&](std::string_view name, std::string_view raw) {
        if (name != attributeName)
            return false;
        value = raw;
        seen = true;
        return true;
    });
    if (found)
        *found = seen;
    return value;
}

std::string_view XmlElement::attributeByLocalName(std::string_view local) const
{
    std::string_view value;
    forEachAttribute([&](std::string_view name, std::string_view raw) {
        const std::size_t colon = name.find(':');
        if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) != local)
            return false;
        value = raw;
        return true;
    });
    return value;
}

XmlScanner::XmlScanner(std::string_view xml, QString what)
    : begin_(xml.data()), p_(xml.data()), end_(xml.data() + xml.size()), what_(std::move(what))
{
}

XmlScanner::XmlScanner(std::string_view xml, QString what, std::size_t from) : XmlScanner(xml, std::move(what))
{
    p_ = begin_ + std::min(from, xml.size());
}

void XmlScanner::fail(const char *problem) const
{
    damaged(what_ + QStringLiteral(" has malformed XML (%1 at byte %2)")
                        .arg(QString::fromUtf8(problem))
                        .arg(qint64(p_ - begin_)));
}

void XmlScanner::skipMisc()
{
    for (;;) {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
        if (p_ >= end_ || *p_ != '<')
            return;
        if (startsWith(p_, end_, "<?")) {
            const char *close = find(p_ + 2, end_, "?>");
            if (!close)
                fail("an unclosed processing instruction");
            p_ = close + 2;
        } else if (startsWith(p_, end_, "<!--")) {
            const char *close = find(p_ + 4, end_, "-->");
            if (!close)
                fail("an unclosed comment");
            p_ = close + 3;
        } else if (startsWith(p_, end_, "<!DOCTYPE")) {
            // Declarations are skipped, an internal subset included; the
            // entities it may declare are never expanded.
            const char *q = p_ + 9;
            int brackets = 0;
            while (q < end_ && (*q != '>' || brackets > 0)) {
                if (*q == '[')
                    ++brackets;
                else if (*q == ']')
                    --brackets;
                ++q;
            }
            if (q >= end_)
                fail("an unclosed document type declaration");
            p_ = q + 1;
        } else {
            return;
        }
    }
}

XmlElement XmlScanner::root()
{
    skipMisc();
    if (p_ >= end_)
        fail("no root element");
    if (*p_ != '<')
        fail("text before the root element");
    XmlElement element;
    std::string_view endName;
    if (readMarkup(element, endName) != Markup::StartTag)
        fail("no root element");
    return element;
}

void XmlScanner::finish()
{
    skipMisc();
    if (p_ != end_)
        fail("content after the root element");
}

XmlScanner::Markup XmlScanner::readMarkup(XmlElement &element, std::string_view &endName)
{
    const char *q = p_ + 1;
    if (q >= end_)
        fail("the XML ends early");
    if (*q == '/') {
        const char *nameStart = ++q;
        q = findNameEnd(q, end_);
        endName = std::string_view(nameStart, std::size_t(q - nameStart));
        while (q < end_ && isSpace(*q))
            ++q;
        if (q >= end_ || *q != '>')
            fail("a broken end tag");
        p_ = q + 1;
        return Markup::EndTag;
    }
    if (*q == '?') {
        const char *close = find(q + 1, end_, "?>");
        if (!close)
            fail("an unclosed processing instruction");
        p_ = close + 2;
        return Markup::Other;
    }
    if (*q == '!') {
        if (startsWith(p_, end_, "<!--")) {
            const char *close = find(p_ + 4, end_, "-->");
            if (!close)
                fail("an unclosed comment");
            p_ = close + 3;
            return Markup::Other;
        }
        if (startsWith(p_, end_, "<![CDATA[")) {
            const char *close = find(p_ + 9, end_, "]]>");
            if (!close)
                fail("an unclosed CDATA section");
            p_ = close + 3;
            return Markup::Other;
        }
        fail("a declaration inside an element");
    }
    const char *nameStart = q;
    // The common case in one step: the first '>' ends the tag when what
    // comes before it holds no '<' and quotes of one kind only, paired.
    const auto plainTag = [&](const char *nameEnd, const char *greater) {
        element.name = std::string_view(nameStart, std::size_t(nameEnd - nameStart));
        element.empty = greater > nameEnd && greater[-1] == '/';
        element.attributes = std::string_view(nameEnd, std::size_t(greater - nameEnd - (element.empty ? 1 : 0)));
        p_ = greater + 1;
        return Markup::StartTag;
    };
    const char *nameEnd = nullptr;
    const char *greater = nullptr;
    const StartTag found = findPlainStartTag(q, end_, nameEnd, greater);
    if (found == StartTag::Plain)
        return plainTag(nameEnd, greater);
    if (found == StartTag::NotPlain) {
        q = nameEnd;
    } else {
        q = findNameEnd(q, end_);
        if (q == nameStart)
            fail("a tag without a name");
        if (const char *plainEnd = findPlainTagEnd(q, end_))
            return plainTag(q, plainEnd);
    }
    element.name = std::string_view(nameStart, std::size_t(q - nameStart));
    const char *attributesStart = q;
    // The careful reading, quote by quote, for tags with '>' or the other
    // kind of quote inside their values, and for broken ones.
    for (;;) {
        while (q < end_ && !isTagSpecial(*q))
            ++q;
        if (q >= end_)
            fail("the XML ends inside a tag");
        const char c = *q;
        if (c == '>') {
            element.empty = false;
            break;
        }
        if (c == '/' && q + 1 < end_ && q[1] == '>') {
            element.empty = true;
            break;
        }
        if (c == '"' || c == '\'') {
            ++q;
            const void *close = std::memchr(q, c, std::size_t(end_ - q));
            q = close ? static_cast<const char *>(close) : end_;
            if (q >= end_) {
                p_ = end_;
                fail("an unclosed attribute value");
            }
        } else if (c == '<') {
            p_ = q;
            fail("'<' inside a tag");
        }
        ++q;
    }
    element.attributes = std::string_view(attributesStart, std::size_t(q - attributesStart));
    p_ = q + (element.empty ? 2 : 1);
    return Markup::StartTag;
}

void XmlScanner::expectEnd(const XmlElement &element, std::string_view endName)
{
    if (endName != element.name)
        fail("an end tag that does not match its start tag");
}

bool XmlScanner::nextChild(const XmlElement &parent, XmlElement &child)
{
    if (parent.empty)
        return false;
    for (;;) {
        const char *lt = findMarkup(p_, end_);
        if (!lt) {
            p_ = end_;
            fail("the XML ends before all elements are closed");
        }
        p_ = lt;
        std::string_view endName;
        switch (readMarkup(child, endName)) {
        case Markup::StartTag:
            return true;
        case Markup::EndTag:
            expectEnd(parent, endName);
            return false;
        case Markup::Other:
            break;
        }
    }
}

std::string XmlScanner::text(const XmlElement &element, std::size_t maxBytes)
{
    std::string out;
    consume(element, &out, maxBytes);
    return out;
}

void XmlScanner::consume(const XmlElement &element, std::string *out, std::size_t maxBytes)
{
    if (element.empty)
        return;
    stack_.clear();
    stack_.push_back(element.name);
    while (!stack_.empty()) {
        const char *lt = findMarkup(p_, end_);
        if (!lt) {
            p_ = end_;
            fail("the XML ends before all elements are closed");
        }
        if (out) {
            readCharacterData(p_, lt, out);
            if (startsWith(lt, end_, "<![CDATA[")) {
                const char *close = find(lt + 9, end_, "]]>");
                if (close)
                    out->append(lt + 9, std::size_t(close - lt - 9));
            }
            if (out->size() > maxBytes)
                tooLarge(what_ + QStringLiteral(" holds more text than the engine's cap allows"));
        }
        p_ = lt;
        XmlElement child;
        std::string_view endName;
        switch (readMarkup(child, endName)) {
        case Markup::StartTag:
            if (!child.empty) {
                if (stack_.size() >= std::size_t(limits::maxXmlDepth))
                    tooLarge(what_ + QStringLiteral(" nests elements deeper than %1 levels").arg(limits::maxXmlDepth));
                stack_.push_back(child.name);
            }
            break;
        case Markup::EndTag:
            if (endName != stack_.back())
                fail("an end tag that does not match its start tag");
            stack_.pop_back();
            break;
        case Markup::Other:
            break;
        }
    }
}

void XmlScanner::readCharacterData(const char *from, const char *to, std::string *out) const
{
    while (from < to) {
        const char *amp = static_cast<const char *>(std::memchr(from, '&', std::size_t(to - from)));
        if (!amp) {
            out->append(from, std::size_t(to - from));
            return;
        }
        out->append(from, std::size_t(amp - from));
        const char *semicolon = static_cast<const char *>(std::memchr(amp, ';', std::size_t(std::min<std::ptrdiff_t>(to - amp, 12))));
        if (!semicolon)
            fail("a '&' that starts no entity");
        const std::string_view entity(amp + 1, std::size_t(semicolon - amp - 1));
        if (entity == "lt")
            *out += '<';
        else if (entity == "gt")
            *out += '>';
        else if (entity == "amp")
            *out += '&';
        else if (entity == "apos")
            *out += '\'';
        else if (entity == "quot")
            *out += '"';
        else if (entity.size() >= 2 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            char32_t code = 0;
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            if (digits.empty())
                fail("an empty character reference");
            for (const char d : digits) {
                int value;
                if (d >= '0' && d <= '9')
                    value = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    value = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    value = d - 'A' + 10;
                else
                    fail("a broken character reference");
                code = code * (hex ? 16 : 10) + char32_t(value);
                if (code > 0x10ffff)
                    fail("a character reference beyond Unicode");
            }
            if (code == 0 || (code >= 0xd800 && code <= 0xdfff))
                fail("a character reference to no character");
            appendUtf8(*out, code);
        } else {
            fail("an unknown entity");
        }
        from = semicolon + 1;
    }
}

QString XmlScanner::decode(std::string_view raw) const
{
    // Most values are short and ASCII (numbers, names, units): widened as
    // they are, without the UTF-8 decoder.
    constexpr std::size_t shortText = 64;
    if (raw.size() <= shortText) {
        bool plain = true;
        for (const char c : raw)
            plain &= static_cast<unsigned char>(c) < 0x80 && c != '&';
        if (plain)
            return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    if (raw.find('&') == std::string_view::npos)
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    std::string out;
    readCharacterData(raw.data(), raw.data() + raw.size(), &out);
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

}  // namespace velmora::drawing::xml

namespace velmora::drawing::xml {

XmlDocument::XmlDocument(QByteArray bytes, const QString &what)
    : bytes_(std::move(bytes)),
      scanner_(asUtf8(std::string_view(bytes_.constData(), std::size_t(bytes_.size())), converted_, what), what),
      root_(scanner_.root())
{
    // The scanner reads the conversion: the original bytes are not needed.
    if (!converted_.empty())
        bytes_ = QByteArray();
}

void XmlDocument::finish()
{
    scanner_.finish();
}

}  // namespace velmora::drawing::xml
