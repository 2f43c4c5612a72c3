#include "drawing/vsd/text.h"

#include "drawing/bytes.h"
#include "drawing/limits.h"
#include "drawing/reader.h"
#include "drawing/vsd/fields.h"
#include "drawing/vsd/strings.h"

#include <map>

namespace velmora::drawing::vsd {

namespace {

constexpr std::uint8_t kDateCell = 40;
constexpr char16_t kFieldMark16 = 0xFFFC;
constexpr char kFieldMark8 = 0x1e;
// How many masters an instance's text may be looked up through.
constexpr int kMaxMasterHops = 8;

// The fields of a shape in the order of its field list, worked out once
// per shape: every instance of a master shows the master's fields.
const std::vector<const FieldRec *> &orderedFields(const ShapeRec &shape)
{
    if (shape.ordered)
        return *shape.ordered;
    std::vector<const FieldRec *> &out = shape.ordered.emplace();
    if (!shape.fieldOrder.empty() && shape.fieldOrder.size() == shape.fields.size()) {
        std::map<std::uint32_t, const FieldRec *> byRecord;
        for (const auto &[record, field] : shape.fields)
            byRecord.emplace(record, &field);
        for (std::uint32_t record : shape.fieldOrder) {
            const auto it = byRecord.find(record);
            if (it != byRecord.end())
                out.push_back(it->second);
        }
        if (out.size() == shape.fields.size())
            return out;
        out.clear();
    }
    for (const auto &[record, field] : shape.fields)
        out.push_back(&field);
    return out;
}

}  // namespace

void ShapeTexts::countText(qsizetype more) const
{
    if (textTotal_ + std::uint64_t(more) > limits::maxTextTotal)
        tooLarge(QStringLiteral("the drawing holds more than %1 million characters of text")
                     .arg(limits::maxTextTotal >> 20));
}

unsigned ShapeTexts::fontCharset(std::uint32_t font) const
{
    const auto it = records_.fontCharsets.find(font);
    return it == records_.fontCharsets.end() ? 0 : it->second;
}

const ShapeRec *ShapeTexts::textSource(const ShapeRec &shape) const
{
    const ShapeRec *at = &shape;
    for (int hop = 0; hop < kMaxMasterHops && at && !at->hasText; ++hop)
        at = masterShapeOf(records_, *at);
    return at && at->hasText ? at : nullptr;
}

QString ShapeTexts::fieldText(const FieldRec &field, const ShapeRec &shape, const ShapeRec &source,
                          const std::vector<const FieldRec *> &inherited, std::size_t index) const
{
    if (!field.isString) {
        // An instance's value without a format of its own is shown the way
        // the master's field shows its value.
        std::uint8_t cellType = field.cellType;
        int format = field.format;
        const FieldRec *master = index < inherited.size() && inherited[index] != &field ? inherited[index] : nullptr;
        if (format < 0 && master && !master->isString) {
            format = master->format;
            if (format < 0 && master->cellType == kDateCell)
                cellType = kDateCell;
        }
        // Drawing and page units show in the page's drawing unit.
        const bool pageUnit = cellType == 63 || cellType == 64;
        const bool known = drawingUnit_ >= 65 && drawingUnit_ <= 76;
        if (field.areaUnit != 0)
            return formatAreaField(field.areaUnit, field.value);
        if (std::optional<QString> pictured = formatPictureField(field.value, fieldPicture(field, shape, source)))
            return *pictured;
        return formatNumericField(pageUnit && known ? drawingUnit_ : cellType, field.value, format);
    }
    // -2 stands for "as in the master".
    if (field.nameId == -2 && &shape != &source && index < inherited.size() && inherited[index] != &field)
        return fieldText(*inherited[index], source, source, inherited, index);
    const std::optional<QString> name = nameOf(field.nameId, shape, source);
    return name ? formatTextField(*name, field.format) : QString();
}

std::optional<QString> ShapeTexts::nameOf(std::int32_t id, const ShapeRec &shape, const ShapeRec &source) const
{
    if (id < 0)
        return std::nullopt;
    for (const ShapeRec *rec : {&shape, &source}) {
        if (const QByteArrayView *name = rec->names.find(std::uint32_t(id)))
            return layout_ == Layout::V11 ? decode16(*name) : decode8(*name, 0);
    }
    return std::nullopt;
}

QString ShapeTexts::fieldPicture(const FieldRec &field, const ShapeRec &shape, const ShapeRec &source) const
{
    if (!field.picture.isEmpty())
        return field.picture;
    return nameOf(field.pictureName, shape, source).value_or(QString());
}

// The fields of one text in the order their marks come, each shown from
// the values of the shape whose text it is or of the instance showing it.
struct ShapeTexts::Fields {
    const ShapeTexts &texts;
    const ShapeRec &owner;   // whose values show
    const ShapeRec &source;  // whose text it is
    const std::vector<const FieldRec *> &inherited;  // the source's fields
    const std::vector<const FieldRec *> &values;     // the owner's fields
    std::size_t next = 0;

    // Appends the next field to `text` (nothing for a mark without a field).
    void append(QString &text)
    {
        if (next < values.size())
            text += texts.fieldText(*values[next], owner, source, inherited, next);
        ++next;
        texts.countText(text.size());
    }
};

QString ShapeTexts::text(const ShapeRec &shape)
{
    const ShapeRec *source = textSource(shape);
    if (!source)
        return QString();
    // An instance may keep its own values for the fields of its master's text.
    const std::vector<const FieldRec *> &inherited = orderedFields(*source);
    const ShapeRec &fieldOwner = shape.fields.empty() ? *source : shape;
    Fields fields{*this, fieldOwner, *source, inherited,
                  &fieldOwner == source ? inherited : orderedFields(fieldOwner)};
    QString text = layout_ == Layout::V11 ? wideText(*source, fields) : eightBitText(*source, fields);
    text = bytes::normaliseText(std::move(text));
    countText(text.size());
    textTotal_ += std::uint64_t(text.size());
    return text;
}

QString ShapeTexts::wideText(const ShapeRec &source, Fields &fields) const
{
    QString raw = decode16(source.text);
    QString text;
    qsizetype start = 0;
    for (qsizetype mark = raw.indexOf(QChar(kFieldMark16)); mark >= 0; mark = raw.indexOf(QChar(kFieldMark16), start)) {
        text += QStringView(raw).sliced(start, mark - start);
        fields.append(text);
        start = mark + 1;
    }
    if (start == 0)
        return raw;
    text += QStringView(raw).sliced(start);
    return text;
}

// Runs of characters in one font, each in its font's character set.
QString ShapeTexts::eightBitText(const ShapeRec &source, Fields &fields) const
{
    const QByteArrayView bytes = untilNul(source.text);
    QString text;
    std::size_t run = 0;
    std::uint64_t runLeft = source.runs.empty() ? ~0ull : source.runs[0].count;
    auto charsetAt = [&] {
        if (run >= source.runs.size())
            return source.runs.empty() ? 0u : fontCharset(source.runs.back().font);
        return fontCharset(source.runs[run].font);
    };
    qsizetype start = 0;
    unsigned charset = charsetAt();
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size();
        const bool mark = !end && bytes[i] == kFieldMark8;
        while (!end && runLeft == 0 && run < source.runs.size()) {
            ++run;
            runLeft = run < source.runs.size() ? source.runs[run].count : ~0ull;
        }
        const unsigned here = end ? charset : charsetAt();
        if (end || mark || here != charset) {
            text += decode8(bytes.sliced(start, i - start), charset);
            start = mark ? i + 1 : i;
            charset = here;
            if (mark && layout_ == Layout::V5 && i + 3 < bytes.size()) {
                // Visio 5 writes a field as the mark and three bytes, the
                // second of which is the field's number plus 0x20.
                const int number = std::uint8_t(bytes[i + 2]) - 0x20;
                if (number >= 0)
                    fields.next = std::size_t(number);
                start = i + 4;
                for (int k = 0; k < 3 && runLeft != ~0ull && runLeft > 0; ++k)
                    --runLeft;
                i += 3;
            }
            if (mark)
                fields.append(text);
        }
        if (!end && runLeft != ~0ull)
            --runLeft;
    }
    return text;
}

}  // namespace velmora::drawing::vsd
