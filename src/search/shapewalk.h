// What of a drawing a search looks at, and in which order: the shapes of a
// page (top-level ones, or with their group members depth first) and the
// values of a shape (text, name, shape data, user cells, hyperlinks). The
// window's run and the command line walk drawings through this one place,
// so their rows come in the same order. The walks are templates: a search
// visits every value of every shape, and a visit costs no allocation.
#pragma once

#include "drawing/drawing.h"

#include <QString>

namespace velmora::search {

// What of a shape is searched.
struct SearchedParts {
    bool text = true;
    bool name = false;
    bool data = false;   // shape data rows, hidden ones too
    bool user = false;   // user-defined cells
    bool link = false;   // hyperlinks: description, address and sub-address
    // Anything beyond the text: then every row tells where it was found.
    bool beyondText() const { return name || data || user || link; }
    // What a read must fill for these parts, and no more.
    drawing::ReadOptions readOptions() const { return {.names = name, .data = data, .user = user, .links = link}; }
};

// One searched value of a shape and where it sits.
struct SearchedValue {
    enum class Part { Text, Name, Data, User, Link };
    Part part;
    const QString &value;
    // A data row's label, a user cell's name or a link's description.
    const QString *label = nullptr;

    // How rows name the place: "text", "name", "data:LABEL", "user:NAME",
    // "link:DESCRIPTION", or "link" for a link without a description.
    QString where() const;
};

// The shapes of a page that are searched, in order: its top-level shapes,
// with withMembers each followed by its group members, depth first. visit
// takes a shape and returns false to stop; the walk returns false when it
// was stopped.
template <typename Visit>
bool forEachSearchedShape(const drawing::Shape &shape, bool withMembers, Visit &&visit)
{
    if (!visit(shape))
        return false;
    if (withMembers) {
        for (const drawing::Shape &member : shape.members) {
            if (!forEachSearchedShape(member, true, visit))
                return false;
        }
    }
    return true;
}

template <typename Visit>
bool forEachSearchedShape(const drawing::Page &page, bool withMembers, Visit &&visit)
{
    for (const drawing::Shape &shape : page.shapes) {
        if (!forEachSearchedShape(shape, withMembers, visit))
            return false;
    }
    return true;
}

// The values of one shape (its members aside) that `in` selects, in the
// order their rows come: text, name, the data rows in stored order, the
// user cells in stored order, and of each hyperlink in stored order its
// description, address and sub-address. visit takes a SearchedValue and
// returns false to stop; the walk returns false when it was stopped.
template <typename Visit>
bool forEachSearchedValue(const drawing::Shape &shape, const SearchedParts &in, Visit &&visit)
{
    using Part = SearchedValue::Part;
    if (in.text && !visit(SearchedValue{Part::Text, shape.text}))
        return false;
    if (in.name && !visit(SearchedValue{Part::Name, shape.name}))
        return false;
    if (in.data) {
        for (const drawing::ShapeDataRow &row : shape.data) {
            if (!visit(SearchedValue{Part::Data, row.value, &row.label}))
                return false;
        }
    }
    if (in.user) {
        for (const drawing::UserCell &cell : shape.user) {
            if (!visit(SearchedValue{Part::User, cell.value, &cell.name}))
                return false;
        }
    }
    if (in.link) {
        for (const drawing::Hyperlink &link : shape.links) {
            for (const QString *value : {&link.description, &link.address, &link.subAddress}) {
                if (!visit(SearchedValue{Part::Link, *value, &link.description}))
                    return false;
            }
        }
    }
    return true;
}

}  // namespace velmora::search
