// The reader of a binary drawing's rows: its shape names, shape data rows,
// user-defined cells and hyperlinks, read only when the read options ask.
// The rows as their records store them (a value with its unit, string cells
// by reference into the shape's names or as the text of their formula),
// named through the section's name index, and handed over as the rows of
// values/rows.h, so that master inheritance and the displayed values follow
// the same rules as in the XML formats.
#pragma once

#include "drawing/bytes.h"
#include "drawing/values/rows.h"
#include "drawing/vsd/records.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>
#include <deque>
#include <memory_resource>
#include <unordered_map>

namespace velmora::drawing::vsd {

class RowsReader {
public:
    RowsReader(const Records &records, Layout layout, const ReadOptions &options)
        : records_(records), layout_(layout), options_(options)
    {
    }

    // The shape's own name and rows; `parent` is the sheet or group whose
    // list holds the shape (its name index names the shape).
    values::ShapeRows own(const ShapeRec &shape, const ShapeRec *parent);

    // The shape's name and rows over its master's, shown into `out`; its
    // own rows are decoded as they are shown.
    void apply(const ShapeRec &shape, const ShapeRec *parent, Shape &out);

    // The name and rows of the master shape `source` (in `master`), or null
    // when there is none; read once per master shape.
    const values::ShapeRows *inherited(const ShapeRec *source, const Container *master);

    values::RowBudget &budget() { return budget_; }

private:
    // A section's row names, and those of the master shape's section.
    struct RowNames {
        const IdMap<NameRef> &own;
        const IdMap<NameRef> *master;
    };

    class OwnRows;
    struct OwnSections;
    // The master shape `shape` is an instance of (and the master it is in),
    // or null when it is none.
    const ShapeRec *masterOf(const ShapeRec &shape, const Container **container = nullptr) const;
    // The shape's own rows; `master`, the master shape it is an instance
    // of (null for none), names the rows it does not name itself.
    OwnSections ownRows(const ShapeRec &shape, const ShapeRec *master);

    // Where a row's texts go that the reader keeps nowhere else: its name
    // when it has none, and a text decoded anew, by the index of its cell.
    struct Spare {
        QString name;
        std::array<QString, 4> cells;
    };

    // A row as stored, its texts kept by the reader or in `spare` (good
    // until `spare` is used again); `count` counts it against the budget (a
    // row read again is not counted again).
    values::RowView row(const ShapeRec &shape, const RowRec &rec, const RowNames &names, values::Section section,
                        Spare &spare, bool count = true);
    std::optional<QString> shapeName(const ShapeRec &shape, const ShapeRec *parent) const;
    // A name of the drawing's, null when it has none of that id.
    const QString *name(std::uint32_t id) const;
    // A text of a shape's names or of a formula, decoded once: the instances
    // of a master keep the same labels, pictures and values over and over.
    // Texts that cannot be kept are decoded into `spare`.
    const QString &decoded(QByteArrayView bytes, QString &spare);

    struct BytesHash {
        std::size_t operator()(QByteArrayView bytes) const
        {
            static const std::size_t seed = QHashSeed::globalSeed();
            return bytes::quickHash(bytes.data(), std::size_t(bytes.size()), seed);
        }
    };
    struct SameBytes {
        bool operator()(QByteArrayView a, QByteArrayView b) const
        {
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
        }
    };

    const Records &records_;
    Layout layout_;
    const ReadOptions &options_;
    values::RowBudget budget_;
    // What the read keeps until the drawing is built, let go at once.
    std::pmr::monotonic_buffer_resource memory_;
    std::pmr::deque<values::ShapeRows> masters_{&memory_};  // what ShapeRec::rowsRead points to
    std::pmr::unordered_map<QByteArrayView, QString, BytesHash, SameBytes> decoded_{&memory_};
};

}  // namespace velmora::drawing::vsd
