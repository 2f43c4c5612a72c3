// Shapes as lines of text for comparing what two reads give: one line per
// shape, shape data row and user-defined cell, members indented under
// their group.
#pragma once

#include "drawing/drawing.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::testing {

// "shape 'NAME' text 'TEXT'" (without the text part unless `withText`),
// then "  data NAME 'LABEL' = 'VALUE'" (" hidden" after a hidden row),
// "  user NAME = 'VALUE'" and "  link 'DESCRIPTION' 'ADDRESS' 'SUBADDRESS'",
// each line after `indent`.
void describeShapes(const std::vector<drawing::Shape> &shapes, const QString &indent, QStringList &lines,
                    bool withText = true);

}  // namespace velmora::testing
