// The text of a binary drawing's shapes as the data model reports it: the
// shape's own text or its master's, in the character set of each run's
// font (8-bit layouts) or UTF-16, with its fields shown as Visio shows them.
#pragma once

#include "drawing/vsd/records.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::drawing::vsd {

class ShapeTexts {
public:
    ShapeTexts(const Records &records, Layout layout) : records_(records), layout_(layout) {}

    // The unit that fields in drawing units show, on the page whose shapes
    // come next.
    void setDrawingUnit(std::uint8_t unit) { drawingUnit_ = unit; }

    // The shape's text, counted against the engine's cap on all text of one
    // drawing (ReadError, TooLarge, beyond it).
    QString text(const ShapeRec &shape);

private:
    struct Fields;
    QString wideText(const ShapeRec &source, Fields &fields) const;
    QString eightBitText(const ShapeRec &source, Fields &fields) const;
    const ShapeRec *textSource(const ShapeRec &shape) const;
    // One of the names of the shape showing a text or of the shape whose
    // text it is.
    std::optional<QString> nameOf(std::int32_t id, const ShapeRec &shape, const ShapeRec &source) const;
    // A field's own format picture, else the one its format cell names.
    QString fieldPicture(const FieldRec &field, const ShapeRec &shape, const ShapeRec &source) const;
    QString fieldText(const FieldRec &field, const ShapeRec &shape, const ShapeRec &source,
                      const std::vector<const FieldRec *> &inherited, std::size_t index) const;
    // Refuses a drawing whose text would grow beyond the engine's limit.
    void countText(qsizetype more) const;
    unsigned fontCharset(std::uint32_t font) const;

    const Records &records_;
    Layout layout_;
    std::uint8_t drawingUnit_ = 0;
    std::uint64_t textTotal_ = 0;  // UTF-16 units of text built so far
};

}  // namespace velmora::drawing::vsd
