// The walk through a binary drawing's tree of streams: from the trailer
// through the pointers of each stream to the pages, masters, names and
// fonts, each stream loaded (and inflated) once per pointer that reaches it,
// its records handed to the RecordReader. The walk is bounded: depth,
// streams, records and bytes walked all have caps, and a stream that
// points back at one it lies below is damage.
#pragma once

#include "drawing/vsd/records.h"
#include "drawing/vsd/stream.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <vector>

namespace velmora::drawing::vsd {

class StreamTree {
public:
    // `doc` must outlive the tree; the records keep views into the streams
    // the tree loads, so the tree must outlive the use of the records too.
    // `options`: what the read keeps beyond text (the records of rows).
    StreamTree(DocumentStream &doc, Records &records, const ReadOptions &options = {});

    // Walks the whole tree from the trailer. Throws ReadError.
    void walk();

private:
    void visit(const Pointer &p, std::uint32_t idx, int depth, Container *container, ShapeRec *inherited,
               std::uint32_t nameId);
    Container *openContainer(const Pointer &p, std::uint32_t idx, Container *container, std::uint32_t nameId);
    ShapeRec *readRecords(const Pointer &p, QByteArrayView data, std::uint32_t idx, Container *container,
                          ShapeRec *inherited);
    void visitChildren(const Pointer &p, QByteArrayView data, int depth, Container *container, ShapeRec *inherited);
    std::map<std::uint32_t, std::uint32_t> childNames(const std::vector<Pointer> &children);
    // Counts the bytes of a stream about to be walked (each time it is
    // reached), refusing a drawing that shares its streams so often that
    // walking them would cost far more than the file holds.
    void count(const Pointer &p, qsizetype bytes);

    DocumentStream &doc_;
    Records &records_;
    RecordReader reader_;
    std::vector<std::uint32_t> path_;  // offsets of the streams above the one visited
    std::deque<QByteArray> streams_;   // every stream loaded, kept for the records' views
    std::size_t visits_ = 0;
    std::size_t recordCount_ = 0;
    std::uint64_t walked_ = 0;  // bytes of uncompressed streams walked so far
    std::uint64_t walkLimit_;
    bool keepRows_;
};

}  // namespace velmora::drawing::vsd
