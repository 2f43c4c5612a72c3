// What the two XML-based readers share: turning a <Shapes> tree (the same
// in a package's page and master parts and in an XML drawing) into the
// shapes of the data model, with text inherited from master shapes, read
// in one forward pass of the scanner.
#pragma once

#include "drawing/drawing.h"
#include "drawing/shapedata.h"
#include "drawing/xmlscanner.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora::drawing {

// The shapes of one master, by ID, with their own texts; enough to give an
// instance of the master its inherited text; and, when the read options
// ask, their names and rows.
struct MasterShapes {
    QHash<QString, std::optional<QString>> textById;
    QHash<QString, ShapeExtras> extrasById;  // only shapes that hold any
    QString firstTopLevelId;  // the shape an instance without MasterShape refers to
};

// Masters by their ID.
using MasterIndex = QHash<QString, MasterShapes>;

// What one drawing has taken so far, checked against the caps. Text a
// shape inherits shares its master's copy and costs nothing more.
struct ShapeBudget {
    std::size_t shapes = 0;
    std::uint64_t textUnits = 0;
    RowBudget rows;  // names, shape data and user-defined cells, when read

    void addShape();
    // Reads the text of a <Text> element (just opened) and counts it; a
    // text past what is left of the cap is refused before it is converted.
    QString readText(XmlScanner &xml, const XmlElement &text);
};

// Reads one master's <Shapes> element (just opened) and adds its shapes
// under the master's ID; the first master of an ID wins.
void readMaster(XmlScanner &xml, const XmlElement &shapes, const QString &id, MasterIndex &masters,
                ShapeBudget &budget, const ReadOptions &options);

// A page's name (Name, the one Visio shows, else NameU) and kind from its
// <Page> start tag; no shapes yet.
Page pageHeader(const XmlScanner &xml, const XmlElement &element);

// Reads a page's <Shapes> element (just opened) into top-level shapes with
// their members, counting them and their text against `budget`; names and
// rows as `options` asks.
std::vector<Shape> readShapes(XmlScanner &xml, const XmlElement &shapes, const MasterIndex &masters,
                              ShapeBudget &budget, const ReadOptions &options);

// Reads the children of `parent` and hands each to `onChild`, which must
// read or skip it; returns when `parent` ends.
template <typename OnChild>
void forEachChild(XmlScanner &xml, const XmlElement &parent, OnChild onChild)
{
    XmlElement child;
    while (xml.nextChild(parent, child))
        onChild(child);
}

}  // namespace velmora::drawing
