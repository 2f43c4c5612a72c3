// The rows of a shape's sections as the XML formats store them, read only
// when the read options ask: a package's <Section N="Property">, <Section
// N="User"> and <Section N="Hyperlink"> with their <Row> and <Cell>
// elements, an XML drawing's <Prop>, <User> and <Hyperlink> elements with
// one child per cell.
#pragma once

#include "drawing/drawing.h"
#include "drawing/values/rows.h"
#include "drawing/xml/scanner.h"

#include <string_view>
#include <vector>

namespace velmora::drawing::xml {

// Which rows of a shape `child` of its <Shape> (named `localName`) holds (a
// package's <Section N="Property">, an XML drawing's <Prop>, ...), when
// `options` asks for them; null otherwise.
std::vector<values::StoredRow> values::ShapeRows::*sectionOf(const XmlElement &child, std::string_view localName,
                                                            const ReadOptions &options);

// Reads `child` of a <Shape> into `shapeRows` when it is a section `options`
// asks for; false (and nothing read) otherwise.
bool readShapeSection(XmlScanner &xml, const XmlElement &child, const ReadOptions &options,
                      values::ShapeRows &shapeRows, values::RowBudget &budget);

}  // namespace velmora::drawing::xml
