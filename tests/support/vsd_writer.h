// The project's own writer of binary drawings (.vsd), for the tests and the
// benchmark of the binary reader: a "VisioDocument" stream in the layout of
// Visio 2000-2010 (or Visio 6, with 8-bit text) holding pages, shapes,
// groups, masters, names and text fields, optionally compressed, wrapped in
// a compound file. It writes only what the reader needs to find text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::testing {

struct VsdFieldPlan {
    bool isString = false;
    QString string;             // for a string field
    std::uint8_t cellType = 32; // for a number: the unit it is shown in
    double value = 0;           // in internal units (inches, radians, days)
    int format = -1;            // format number, or none
    QString picture;            // a format picture of the field's own, or none
    std::uint8_t areaUnit = 0;  // an area (value in square inches) in this unit's square
    QString pictureName;        // a format picture the format cell keeps among the shape's names

    static VsdFieldPlan text(const QString &s, int format = -1)
    {
        VsdFieldPlan plan;
        plan.isString = true;
        plan.string = s;
        plan.cellType = 0;
        plan.format = format;
        return plan;
    }
    static VsdFieldPlan number(double v, std::uint8_t cellType, int format)
    {
        VsdFieldPlan plan;
        plan.cellType = cellType;
        plan.value = v;
        plan.format = format;
        return plan;
    }
    static VsdFieldPlan pictured(double v, std::uint8_t cellType, const QString &picture)
    {
        VsdFieldPlan plan = number(v, cellType, -1);
        plan.picture = picture;
        return plan;
    }
    static VsdFieldPlan namedPicture(double v, std::uint8_t cellType, const QString &picture)
    {
        VsdFieldPlan plan = number(v, cellType, -1);
        plan.pictureName = picture;
        return plan;
    }
    static VsdFieldPlan area(double squareInches, std::uint8_t unit, int format)
    {
        VsdFieldPlan plan = number(squareInches, 0xe9, format);
        plan.areaUnit = unit;
        return plan;
    }
};

// A shape data row or user-defined cell as a binary drawing stores it: the
// value with the cell type of its unit, the text cells by reference.
struct VsdRowPlan {
    QString name;                  // empty: left out of the name index (an instance's row of its master's)
    std::uint8_t cellType = 0xe8;  // 0xe8 text, else a number in this unit (0x20 plain, 0x28 date, 0x46 mm, ...)
    std::optional<QString> text;   // a text value; none: the master's
    double number = 0;             // a number value in internal units (inches, days)
    bool valueFormula = true;      // false: the value is Visio's "No Formula" (a number stored as 0)
    bool textAsName = false;       // keep the text value in the shape's names instead of its formula
    std::optional<QString> label;  // none: the master's (shape data only)
    std::optional<QString> format; // none: the master's (shape data only)
    std::uint16_t type = 0;        // the row type (shape data only)
    bool invisible = false;        // (shape data only)
    std::optional<QString> description, address, subAddress;  // a hyperlink's cells; none: the master's

    static VsdRowPlan textRow(const QString &name, const QString &value)
    {
        VsdRowPlan r;
        r.name = name;
        r.text = value;
        return r;
    }
    static VsdRowPlan numberRow(const QString &name, double value, std::uint8_t cellType = 0x20)
    {
        VsdRowPlan r;
        r.name = name;
        r.cellType = cellType;
        r.number = value;
        return r;
    }
};

struct VsdShapePlan {
    VsdShapePlan() = default;
    // A shape with this text (also how a master is given by its text alone).
    VsdShapePlan(const QString &t) : text(t) {}
    // Own text (the writer adds the final paragraph mark); nullopt writes no
    // text record, so the shape shows its master's text. U+FFFC marks fields.
    std::optional<QString> text;
    // Visio 6 only: the text as 8-bit bytes (0x1E marks fields) in a font
    // of this character set; used instead of `text` when set.
    std::optional<QByteArray> text8;
    unsigned charset = 0;
    int master = -1;  // an instance of masters[master]
    bool group = false;
    std::vector<VsdShapePlan> members;
    std::vector<VsdFieldPlan> fields;
    // The shape's name as shown and its universal name (the shown one when
    // empty); no name when both are empty.
    QString name;
    QString nameU;
    std::vector<VsdRowPlan> data;  // shape data rows
    std::vector<VsdRowPlan> user;  // user-defined cells
    std::vector<VsdRowPlan> links; // hyperlinks
    // For a member of an instance of a group master: the master shape it
    // shows, by its number in the master (1 the master's top shape, its
    // members from 2 in order); -1: the master's first shape.
    int masterShape = -1;

    static VsdShapePlan withText(const QString &t) { return VsdShapePlan(t); }
    static VsdShapePlan instanceOf(int master) { VsdShapePlan s; s.master = master; return s; }
    static VsdShapePlan groupOf(std::vector<VsdShapePlan> members, std::optional<QString> text = std::nullopt)
    {
        VsdShapePlan s;
        s.group = true;
        s.members = std::move(members);
        s.text = std::move(text);
        return s;
    }
};

struct VsdPagePlan {
    QString name;
    bool background = false;
    std::vector<VsdShapePlan> shapes;
};

struct VsdDocumentPlan {
    int version = 11;  // 11 (Visio 2000-2010) or 6
    bool compressed = false;
    std::vector<VsdPagePlan> pages;
    std::vector<VsdShapePlan> masters;  // each master: this one shape (and its members)
    // The order the document lists its pages in (indices into pages); empty
    // for the order of the pointers.
    std::vector<std::uint32_t> pageOrder;
    // Further pointers to the first page's stream: one stream shared many
    // times over, as a hostile file may do.
    std::uint32_t repeatFirstPage = 0;
};

// The "VisioDocument" stream alone.
QByteArray writeVisioDocument(const VsdDocumentPlan &plan);

// A whole .vsd file: the stream in a compound file.
QByteArray writeVsdFile(const VsdDocumentPlan &plan);

// Visio's stream compression, using literals only plus one back reference
// for each run of a repeated byte (enough to exercise both kinds of item).
QByteArray packVisioStream(QByteArrayView data);

}  // namespace velmora::testing
