// What the chunk records of a binary drawing say about its pages, masters,
// shapes, texts, fields, names and fonts, decoded record by record while
// the stream tree is walked (tree.h) and kept until the drawing is
// assembled (text.h, vsdreader.cpp).
#pragma once

#include "drawing/drawing.h"
#include "drawing/vsd/stream.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora::drawing::values {
struct ShapeRows;
}

namespace velmora::drawing::vsd {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Values by record or element id, as a drawing's index records give them:
// one array in the order they come, a later value of an id replacing an
// earlier one. Sorted by id at the first look-up; records mostly come in
// the order of their ids already.
template <typename T>
class IdMap {
public:
    IdMap() = default;
    explicit IdMap(std::pmr::memory_resource *memory) : entries_(memory) {}

    void set(std::uint32_t id, const T &value)
    {
        if (!entries_.empty() && entries_.back().first >= id)
            sorted_ = false;
        entries_.emplace_back(id, value);
    }

    // The value last set for `id`, or null.
    const T *find(std::uint32_t id) const
    {
        if (!sorted_)
            sort();
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), id,
                                         [](const auto &entry, std::uint32_t key) { return entry.first < key; });
        return at != entries_.end() && at->first == id ? &at->second : nullptr;
    }

    // The values set, an id set twice counted twice.
    std::size_t size() const { return entries_.size(); }
    // Room for `more` values, growing as push_back would.
    void makeRoom(std::size_t more)
    {
        if (entries_.capacity() - entries_.size() < more)
            entries_.reserve(std::max(entries_.size() + more, 2 * entries_.capacity()));
    }

private:
    void sort() const
    {
        // The stable sort keeps the values of one id in the order they were
        // set; only the last of them stays.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        auto out = entries_.begin();
        for (auto in = entries_.begin(); in != entries_.end(); ++in) {
            if (std::next(in) != entries_.end() && std::next(in)->first == in->first)
                continue;
            if (out != in)
                *out = std::move(*in);
            ++out;
        }
        entries_.erase(out, entries_.end());
        sorted_ = true;
    }

    mutable std::pmr::vector<std::pair<std::uint32_t, T>> entries_;
    mutable bool sorted_ = true;
};

struct FieldRec {
    bool isString = false;
    std::int32_t nameId = -1;
    std::uint8_t cellType = 0;
    double value = 0;
    int format = -1;
    QString picture;           // a format picture of the field's own, if any
    std::int32_t pictureName = -1;  // else the shape's name that holds its format picture, if any
    std::uint8_t areaUnit = 0; // for an area: the length unit it is squared from
};

struct CharRun {
    std::uint32_t count = 0;
    std::uint32_t font = 0;
};

// The two names a name index gives an element: the one shown and the
// universal one, as ids into the drawing's names.
struct NameRef {
    std::uint32_t local = kNone;
    std::uint32_t universal = kNone;
};

// A row of one of a shape's sections (shape data, user-defined cells,
// hyperlinks): its record's id and body (the fixed cells, then the formula
// blocks).
struct RowRec {
    std::uint32_t record = 0;
    QByteArrayView body;  // inside a stream the walker keeps
};

// The records of a shape's rows and of the names of its rows and members,
// kept only when the read asks for names, shape data, user-defined cells or
// hyperlinks; its lists in `memory`.
struct ShapeRowRecs {
    explicit ShapeRowRecs(std::pmr::memory_resource *memory)
        : data(memory), user(memory), links(memory), dataNames(memory), userNames(memory), linksNames(memory),
          memberNames(memory)
    {
    }

    std::pmr::vector<RowRec> data;
    std::pmr::vector<RowRec> user;
    std::pmr::vector<RowRec> links;
    IdMap<NameRef> dataNames;    // by row record id
    IdMap<NameRef> userNames;    // by row record id
    IdMap<NameRef> linksNames;   // by row record id
    IdMap<NameRef> memberNames;  // of the shapes it lists, by shape id
};

// A shape, or the sheet of a page or master (which holds the order of the
// page's top-level shapes), as the records describe it.
struct ShapeRec {
    std::uint32_t type = 0;
    std::uint32_t id = kNone;
    std::uint32_t parent = 0;
    std::uint32_t masterPage = kNone;
    std::uint32_t masterShape = kNone;
    bool hasText = false;
    QByteArrayView text;  // inside a stream the walker keeps
    std::vector<CharRun> runs;
    // Fields by record id, and the order of the records in the field list.
    std::vector<std::pair<std::uint32_t, FieldRec>> fields;
    std::vector<std::uint32_t> fieldOrder;
    // The fields in that order, once orderedFields has asked for them.
    mutable std::optional<std::vector<const FieldRec *>> ordered;
    // The shape's own names, which text fields of type string refer to.
    IdMap<QByteArrayView> names;
    // The shape list: (record id, shape id) pairs and the order of records.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> listed;
    std::vector<std::uint32_t> listOrder;
    // For a page's sheet: the unit that fields in drawing units show.
    std::uint8_t drawingUnit = 0;
    // Names and rows, when the read asks for them; and while its records
    // are read, the list record the records that follow belong to, and its
    // level.
    ShapeRowRecs *rows = nullptr;  // kept in Records::rowRecs
    // As a master shape: its name and rows once read (RowsReader).
    mutable const values::ShapeRows *rowsRead = nullptr;
    std::uint32_t listType = 0;
    unsigned listLevel = 0;
};

// A page or a master: its sheet and its shapes in the order of the records.
struct Container {
    std::uint32_t nameId = kNone;
    bool background = false;
    ShapeRec sheet;
    std::deque<ShapeRec> shapes;
    std::unordered_map<std::uint32_t, std::size_t> byId;
    // Filled once all records are read: shapes by parent, in record order,
    // and the shape an instance of this master shows when it names none.
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> byParent;
    std::uint32_t firstShape = kNone;
};

// Everything the records of one drawing say, gathered while its streams
// are walked. The views in it point into streams the walker keeps alive.
struct Records {
    // Where the lists of names and rows live: a drawing's shapes hold
    // thousands of small ones, all let go with the records at once.
    std::pmr::monotonic_buffer_resource memory{std::size_t(64) << 10};
    std::pmr::deque<ShapeRowRecs> rowRecs{&memory};  // what ShapeRec::rows point to

    std::unordered_map<std::uint32_t, QString> names;  // of pages and masters, by name id
    std::map<std::uint32_t, unsigned> fontCharsets; // by font id
    std::deque<Container> pages;                    // in the order they are reached
    std::map<std::uint32_t, Container> masters;     // by their index among their siblings
    // Visio 5 keeps the names of rows and shapes in a list only the read
    // of names, data and user cells looks into.
    std::unordered_map<std::uint32_t, QString> v5Names;
};

// The shapes whose records are open at each level, innermost last.
using OpenShapes = std::vector<std::pair<unsigned, ShapeRec *>>;

// Decodes the chunk records of one drawing into its Records.
class RecordReader {
public:
    // `options` say which records of shape names, shape data, user-defined
    // cells and hyperlinks to keep beyond those of the text.
    RecordReader(const DocumentStream &doc, Records &records, const ReadOptions &options = {})
        : doc_(doc), layout_(doc.layout()), records_(records), options_(options),
          keepRows_(options.beyondText())
    {
    }

    // One record of a stream, the `idx`-th child of its parent. `container`
    // is the page or master being read (null at document level); records
    // below no open shape belong to `inherited`; `open` carries the shapes
    // open from one record of the stream to the next.
    void readChunk(const Chunk &c, std::uint32_t idx, Container *container, ShapeRec *inherited, OpenShapes &open);

    // A page's or master's name, as a name record or blob holds it.
    void readName(std::uint32_t id, QByteArrayView data);

    // Visio 5's list of names as one blob (its records in a table at its end).
    void readV5NameList(QByteArrayView data);

    // The element -> name id pairs a name index stream holds (`data`
    // loaded from `p`).
    std::map<std::uint32_t, std::uint32_t> readNameIndex(const Pointer &p, QByteArrayView data) const;

private:
    bool readDocumentRecord(const Chunk &c, std::uint32_t idx, Container *container, OpenShapes &open);
    void readShapeRecord(const Chunk &c, ShapeRec &owner);
    void openShape(const Chunk &c, std::uint32_t idx, Container &container, OpenShapes &open);
    void readShapeHeader(const Chunk &c, ShapeRec &shape) const;
    void readShapeList(const Chunk &c, ShapeRec &owner) const;
    void readOrder(const Chunk &c, std::vector<std::uint32_t> &order) const;
    void readShapeName(std::uint32_t id, QByteArrayView data, ShapeRec &owner) const;
    void readField(const Chunk &c, ShapeRec &owner) const;
    void readFieldFormat(QByteArrayView all, FieldRec &field) const;
    void readCharRun(const Chunk &c, ShapeRec &owner) const;
    void readV5Lists(const Chunk &c, ShapeRec &owner) const;
    void readFont(const Chunk &c);
    void readRowRecord(const Chunk &c, ShapeRec &owner) const;
    void readRowNames(const Chunk &c, IdMap<NameRef> &names) const;

    const DocumentStream &doc_;
    Layout layout_;
    Records &records_;
    ReadOptions options_;
    bool keepRows_;
    std::size_t shapeCount_ = 0;
};

bool isShapeType(std::uint32_t type);

// The master shape an instance shows, and the master it is in; null when
// the shape is no instance or its master is missing.
const ShapeRec *masterShapeOf(const Records &records, const ShapeRec &shape, const Container **master = nullptr);

}  // namespace velmora::drawing::vsd
