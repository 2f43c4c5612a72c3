// The XML scanner on its own: start tags whose attribute values hold the
// characters that end tags, the quick path for plain tags against the
// careful one, and the malformed documents it must refuse.
#include "drawing/reader.h"
#include "drawing/xml/encoding.h"
#include "drawing/xml/scanner.h"
#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::drawing::xml {
namespace {

struct TagCase {
    const char *xml;       // one child of <r>
    const char *name;
    const char *attribute; // looked up by this name
    const char *value;     // its raw value
    bool empty;
    const char *text;      // character data inside, when not empty
};

TEST(XmlScanner, ReadsStartTagsWhateverTheirValuesHold)
{
    const TagCase cases[] = {
        {"<Cell N='PinX' V='1.5'/>", "Cell", "V", "1.5", true, ""},
        {"<Cell F='IF(A>B,1,2)' V='1'/>", "Cell", "V", "1", true, ""},
        {"<Cell F=\"IF(A>B,1,2)\" V=\"2\"/>", "Cell", "V", "2", true, ""},
        {"<Cell A=\"'\" B='>' C='3'/>", "Cell", "C", "3", true, ""},
        {"<Cell F=\"it's\" G='say \"x\"'>t</Cell>", "Cell", "G", "say \"x\"", false, "t"},
        {"<Cell F='a/'>in</Cell>", "Cell", "F", "a/", false, "in"},
        {"<Cell F='/>'>in</Cell>", "Cell", "F", "/>", false, "in"},
        {"<v:Text xml:space='preserve' >a &amp; <b>b</b><![CDATA[<c>]]></v:Text>", "v:Text", "xml:space", "preserve",
         false, "a & b<c>"},
        {"<Shape\n\tID = \"7\"\r\n/>", "Shape", "ID", "7", true, ""},
    };
    for (const TagCase &c : cases) {
        const std::string xml = std::string("<?xml version='1.0'?><r>") + c.xml + "</r>";
        XmlScanner scanner(xml, QStringLiteral("test"));
        const XmlElement root = scanner.root();
        XmlElement child;
        ASSERT_TRUE(scanner.nextChild(root, child)) << c.xml;
        EXPECT_EQ(child.name, c.name) << c.xml;
        EXPECT_EQ(child.attribute(c.attribute), c.value) << c.xml;
        EXPECT_EQ(child.empty, c.empty) << c.xml;
        EXPECT_EQ(scanner.text(child, 1 << 20), c.text) << c.xml;
        EXPECT_FALSE(scanner.nextChild(root, child)) << c.xml;
        EXPECT_NO_THROW(scanner.finish()) << c.xml;
    }
}

// What one start tag reads as, whether it is read as a child or skipped
// with its parent; or the message it is refused with.
struct TagReading {
    std::string name, value;
    bool empty = false;
    std::string error;
};

TagReading readTag(const std::string &xml, bool skipped)
{
    TagReading reading;
    try {
        XmlScanner scanner(xml, QStringLiteral("p"));
        const XmlElement root = scanner.root();
        XmlElement child;
        if (skipped) {
            scanner.skip(root);
            reading.name = "skipped";
        } else if (scanner.nextChild(root, child)) {
            reading.name = child.name;
            reading.value = child.attribute("a");
            reading.empty = child.empty;
            scanner.skip(child);
            EXPECT_TRUE(scanner.nextChild(root, child) && child.name == "z") << xml;
            EXPECT_FALSE(scanner.nextChild(root, child)) << xml;
        }
        scanner.finish();
    } catch (const ReadError &error) {
        reading.error = error.message().toStdString();
    }
    return reading;
}

// Tags of every length around the sixteen-byte blocks the scanner reads
// them in: names and values of every length, the characters that matter
// in a value (a quote of the other kind, '>', '/', '<') at every place,
// and what follows near or far. Each reads as written, whether read or
// skipped; one broken by a '<' outside its value is refused at that byte,
// one with an odd quote is refused too.
TEST(XmlScanner, ReadsTagsOfEveryLengthAcrossItsBlocks)
{
    const std::string prefix = "<r>";
    int checked = 0;
    for (const std::size_t nameLength : {1u, 2u, 14u, 15u, 16u, 17u, 31u, 33u}) {
        const std::string name = "n" + std::string(nameLength - 1, 'm');
        for (std::size_t valueLength = 0; valueLength <= 50; valueLength += (valueLength < 40 ? 1 : 5)) {
            for (const char special : {'x', '>', '"', '/', '<', '\'', ' '}) {
                for (const bool empty : {true, false}) {
                    for (const std::size_t tail : {0u, 7u, 40u}) {
                        std::string value(valueLength, 'x');
                        std::string after;  // between the value and the tag's end
                        if (special == ' ')
                            after = " <";  // a '<' outside the value
                        else if (valueLength > 0)
                            value[valueLength / 2] = special;
                        const std::string tag =
                            "<" + name + " a='" + value + "'" + after + (empty ? "/>" : "></" + name + ">");
                        const std::string xml = prefix + tag + "<z/>" + std::string(tail, ' ') + "</r>";
                        SCOPED_TRACE(xml);
                        const TagReading read = readTag(xml, false);
                        const TagReading skipped = readTag(xml, true);
                        if (special == ' ') {
                            const std::string expected = "p has malformed XML ('<' inside a tag at byte "
                                                         + std::to_string(prefix.size() + tag.find(" <") + 1) + ")";
                            EXPECT_EQ(read.error, expected);
                            EXPECT_EQ(skipped.error, expected);
                        } else if (special == '\'' && valueLength > 0) {
                            EXPECT_EQ(read.error, "p has malformed XML (an unclosed attribute value at byte "
                                                      + std::to_string(xml.size()) + ")");
                            EXPECT_EQ(skipped.error, read.error);
                        } else {
                            EXPECT_EQ(read.error, "");
                            EXPECT_EQ(read.name, name);
                            EXPECT_EQ(read.value, value);
                            EXPECT_EQ(read.empty, empty);
                            EXPECT_EQ(skipped.error, "");
                        }
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 7000);
}

TEST(XmlScanner, RefusesMalformedDocuments)
{
    const char *const documents[] = {
        "",
        "just text",
        "<r><a></b></r>",
        "<r><a N='x' <b/></a></r>",
        "<r><a N='unclosed/></r>",
        "<r><!-- never closed </r>",
        "<r><![CDATA[ never closed </r>",
        "<r><a>",
        "<r/><r/>",
        "<r/>trailing text",
        "<r>&bogus;</r>",
        "<r>&#0;</r>",
        "<r>&#xD800;</r>",
        "< r/>",
    };
    for (const char *document : documents) {
        const std::string xml = document;
        EXPECT_THROW(
            {
                XmlScanner scanner(xml, QStringLiteral("test"));
                const XmlElement root = scanner.root();
                (void)scanner.text(root, 1 << 20);
                scanner.finish();
            },
            ReadError)
            << document;
    }
}

TEST(XmlScanner, StopsATextAtItsCap)
{
    const std::string xml = "<r><t>" + std::string(100, 'x') + "</t><t>" + std::string(10, 'y') + "</t></r>";
    XmlScanner scanner(xml, QStringLiteral("the part"));
    const XmlElement root = scanner.root();
    XmlElement child;
    ASSERT_TRUE(scanner.nextChild(root, child));
    try {
        (void)scanner.text(child, 99);
        ADD_FAILURE() << "a text past its cap must be refused";
    } catch (const ReadError &error) {
        EXPECT_EQ(error.status(), ReadStatus::TooLarge);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("the part "))) << error.message().toStdString();
    }
}

TEST(XmlScanner, Utf16SurrogatesWithoutTheirPartnersBecomeReplacementCharacters)
{
    // A pair, a high surrogate before an ASCII unit, a low one alone; the
    // odd last byte is no character.
    const std::vector<char16_t> units = {u'<', u'r', u'>', 0xd83d, 0xde00, 0xd83d, u'x', 0xde00, u'<', u'/', u'r', u'>'};
    for (const bool little : {true, false}) {
        QByteArray bytes;
        for (const char16_t unit : units) {
            bytes += char(little ? unit & 0xff : unit >> 8);
            bytes += char(little ? unit >> 8 : unit & 0xff);
        }
        bytes += '\0';
        std::string storage;
        const std::string_view utf8 =
            asUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())), storage, QStringLiteral("test"));
        EXPECT_EQ(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), QStringLiteral("<r>😀\ufffdx\ufffd</r>"))
            << (little ? "little-endian" : "big-endian");
    }
}

TEST(XmlScanner, ConversionStopsAtItsCap)
{
    // Each 0x80 becomes the three bytes of U+20AC: 400,000 of them pass a
    // 1 MB cap once converted, 300,000 do not.
    const auto document = [](int count) {
        return "<?xml version='1.0' encoding='windows-1252'?><r>" + QByteArray(count, '\x80') + "</r>";
    };
    const std::size_t cap = 1 << 20;
    std::string storage;
    const QByteArray fits = document(300'000);
    EXPECT_EQ(asUtf8(std::string_view(fits.constData(), std::size_t(fits.size())), storage, QStringLiteral("the part"), cap)
                  .size(),
              std::size_t(fits.size() - 300'000 + 900'000));
    const QByteArray tooLarge = document(400'000);
    try {
        (void)asUtf8(std::string_view(tooLarge.constData(), std::size_t(tooLarge.size())), storage,
                     QStringLiteral("the part"), cap);
        ADD_FAILURE() << "a conversion past its cap must be refused";
    } catch (const ReadError &error) {
        EXPECT_EQ(error.status(), ReadStatus::TooLarge);
        EXPECT_EQ(error.message(), QStringLiteral("the part is larger than 1 MB once converted to UTF-8"));
    }
}

}  // namespace
}  // namespace velmora::drawing::xml
