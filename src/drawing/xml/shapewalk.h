// What the two XML-based readers share: turning a <Shapes> tree (the same
// in a package's page and master parts and in an XML drawing) into the
// shapes of the data model, with text inherited from master shapes, read
// in one forward pass of the scanner.
#pragma once

#include "drawing/drawing.h"
#include "drawing/values/rows.h"
#include "drawing/xml/scanner.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::drawing::xml {

// The shapes of one master, by ID, with their own texts; enough to give an
// instance of the master its inherited text; and, when the read options
// ask, their names and rows.
class MasterShapes {
public:
    // Adds a shape as it ends; of the shapes of one ID, the first added
    // counts. `sections`: where in the master's text the shape's sections
    // start, read when the shape's rows are first asked for.
    void add(QString id, std::optional<QString> text, values::ShapeRows rows, std::vector<std::size_t> sections = {});
    // The text the sections are in (the scanner's), read as `options` asks;
    // `keep` keeps it while the master needs it.
    void keepText(const XmlScanner &xml, const ReadOptions &options, std::shared_ptr<const void> keep);
    // Makes the shapes added so far ready to be looked up.
    void index();

    // The stored text of the shape with that ID; null when there is no
    // such shape.
    const std::optional<QString> *text(const QString &id) const;
    // The shape's name and rows, its sections read (and counted against
    // `budget`) the first time; null when it holds none.
    const values::ShapeRows *rows(const QString &id, values::RowBudget &budget) const;

    QString firstTopLevelId;  // the shape an instance without MasterShape refers to

private:
    struct Stored {
        QString id;
        std::optional<QString> text;
        std::size_t rows;  // its index in rows_, or noRows
    };
    static constexpr std::size_t noRows = ~std::size_t(0);

    struct Rows {
        values::ShapeRows rows;
        std::vector<std::size_t> sections;  // not read yet
    };

    const Stored *find(const QString &id) const;

    std::vector<Stored> shapes_;  // once indexed, sorted by ID, one for each
    mutable std::size_t last_ = noRows;  // where the shape found last is
    mutable std::vector<Rows> rows_;
    std::string_view text_;
    QString what_;
    ReadOptions options_;
    std::shared_ptr<const void> keep_;
};

// Masters by their ID.
using MasterIndex = QHash<QString, MasterShapes>;

// What one drawing has taken so far, checked against the caps. Text a
// shape inherits shares its master's copy and costs nothing more.
struct ShapeBudget {
    std::size_t shapes = 0;
    std::uint64_t textUnits = 0;
    values::RowBudget rows;  // names and rows of the sections, when read

    void addShape();
    // Reads the text of a <Text> element (just opened) and counts it; a
    // text past what is left of the cap is refused before it is converted.
    QString readText(XmlScanner &xml, const XmlElement &text);
};

// Reads one master's <Shapes> element (just opened) and adds its shapes
// under the master's ID; the first master of an ID wins.
void readMaster(XmlScanner &xml, const XmlElement &shapes, const QString &id, MasterIndex &masters,
                ShapeBudget &budget, const ReadOptions &options, std::shared_ptr<const void> keep = nullptr);

// A page's name (Name, the one Visio shows, else NameU) and kind from its
// <Page> start tag; no shapes yet.
Page pageHeader(const XmlScanner &xml, const XmlElement &element);

// Reads a page's <Shapes> element (just opened) into top-level shapes with
// their members, counting them and their text against `budget`; names and
// rows as `options` asks.
std::vector<Shape> readShapes(XmlScanner &xml, const XmlElement &shapes, const MasterIndex &masters,
                              ShapeBudget &budget, const ReadOptions &options);

}  // namespace velmora::drawing::xml
