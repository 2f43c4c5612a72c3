/*
 * Flattens a shape tree into comparable text: each shape's line, then its data rows, user cells
 * and links, then its members one level deeper.
 */
#include "shape_lines.h"

namespace velmora::testing {

void describeShapes(const std::vector<drawing::Shape> &shapes, const QString &indent, QStringList &lines,
                    bool withText)
{
    for (const drawing::Shape &shape : shapes) {
        QString line = indent + QStringLiteral("shape '%1'").arg(shape.name);
        if (withText)
            line += QStringLiteral(" text '%1'").arg(shape.text);
        lines << line;
        for (const drawing::ShapeDataRow &data : shape.data)
            lines << indent + QStringLiteral("  data %1 '%2' = '%3'%4")
                                  .arg(data.name, data.label, data.value, data.hidden ? QStringLiteral(" hidden") : QString());
        for (const drawing::UserCell &user : shape.user)
            lines << indent + QStringLiteral("  user %1 = '%2'").arg(user.name, user.value);
        for (const drawing::Hyperlink &link : shape.links)
            lines << indent + QStringLiteral("  link '%1' '%2' '%3'").arg(link.description, link.address, link.subAddress);
        // Members go four spaces deeper than their group, so the nesting shows in the indent,
        // while a shape's own rows stay two spaces in.
        describeShapes(shape.members, indent + QStringLiteral("    "), lines, withText);
    }
}

}  // namespace velmora::testing
