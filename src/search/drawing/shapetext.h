// What the two XML-based readers share: parsing one XML part in place under
// the engine's memory cap, and turning a <Shapes> tree (the same in a
// package's page and master parts and in an XML drawing) into the shapes of
// the data model, with text inherited from master shapes.
#pragma once

#include "drawing.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <optional>

namespace velmora::drawing {

// An XML document parsed in place from a buffer it takes over. Throws
// ReadError (damaged, naming `what`) when the XML is malformed, and
// (too large) when its tree would pass the engine's memory cap.
class XmlPart {
public:
    XmlPart(QByteArray bytes, const QString &what);
    pugi::xml_node root() const { return document_.document_element(); }

private:
    QByteArray bytes_;
    pugi::xml_document document_;
};

// An element's name without its namespace prefix.
std::string_view localName(pugi::xml_node node);
// The first child element with that local name, or a null node.
pugi::xml_node child(pugi::xml_node node, std::string_view name);

// A shape's text as stored in its <Text> element, turned into what the
// automation model reports; nullopt when the shape has no <Text> element.
std::optional<QString> ownText(pugi::xml_node shape);

// The stored form of a text turned into the reported one: CR LF, CR, LF and
// U+2029 become "\n", and one final paragraph mark is dropped.
QString normaliseText(QString text);

// The shapes of one master, by ID, with their own texts; enough to give an
// instance of the master its inherited text.
struct MasterShapes {
    QHash<QString, std::optional<QString>> textById;
    QString firstTopLevelId;  // the shape an instance without MasterShape refers to
};

// Masters by their ID.
using MasterIndex = QHash<QString, MasterShapes>;

// Reads the shape IDs and own texts of one master's <Shapes> element.
MasterShapes readMasterShapes(pugi::xml_node shapes);

// A page's name (Name, the one Visio shows, else NameU) and kind from its
// <Page> element; no shapes yet.
Page pageHeader(pugi::xml_node element);

// Adds one master's shapes under its ID (the first of an ID wins), within
// the cap on masters.
void addMaster(MasterIndex &masters, const QString &id, pugi::xml_node shapes);

// What one drawing's pages have taken so far, checked against the caps.
struct ShapeBudget {
    std::size_t shapes = 0;
    std::uint64_t textUnits = 0;
};

// Reads a page's <Shapes> element into top-level shapes with their members,
// counting them and their text against `budget`.
std::vector<Shape> readShapes(pugi::xml_node shapes, const MasterIndex &masters, ShapeBudget &budget);

}  // namespace velmora::drawing
