// The drawing engine's data model: what a drawing file holds once it has been
// read, reduced to what a text search needs (pages, their shapes and the
// shapes' text). Every reader fills the same model, so nothing above the
// engine knows which file format a drawing came from.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::drawing {

// One row of a shape's shape data, and one user-defined cell.
struct ShapeDataRow {
    QString name;         // the row's name (N, or NameU in a .vdx)
    QString label;        // the Label cell, else the row's name
    QString value;        // as displayed: through the row's format picture
    bool hidden = false;  // the Invisible cell is set: the caller decides
};

struct UserCell {
    QString name;   // the row's name
    QString value;  // as displayed
};

// One row of a shape's hyperlinks, its cells as stored.
struct Hyperlink {
    QString description;
    QString address;
    QString subAddress;  // a place inside the address (a page, a shape, an anchor)
};

// One shape as the automation model presents it. `text` is what the shape's
// Characters object reports: its own text, or its master's text when the
// shape has no text of its own; fields as displayed; paragraph breaks "\n";
// without the final paragraph mark the file stores. For a group it is the
// group's own text only; its members are kept in `members` for callers that
// want to visit them (the command line's --all-shapes), in document order.
//
// `name`, `data`, `user` and `links` are filled only when the read options
// ask for them (see ReadOptions); a shape that is an instance of a master
// inherits the master shape's name and rows it does not override, as it
// inherits text.
struct Shape {
    QString text;
    std::vector<Shape> members;
    QString name;                     // the displayed name (Name, else NameU)
    std::vector<ShapeDataRow> data;   // shape data rows, in stored order
    std::vector<UserCell> user;       // user-defined cells, in stored order
    std::vector<Hyperlink> links;     // hyperlinks, in stored order
};

// What a read fills beyond text; by default nothing, which reads exactly
// what a text search needs at no extra cost.
struct ReadOptions {
    bool names = false;  // Shape::name
    bool data = false;   // Shape::data
    bool user = false;   // Shape::user
    bool links = false;  // Shape::links

    // Whether anything beyond the text is asked for.
    bool beyondText() const { return names || data || user || links; }
};

struct Page {
    QString name;             // the page's displayed name
    bool background = false;  // a background page (still listed and searched)
    std::vector<Shape> shapes; // top-level shapes in z-order (document order)
};

struct Drawing {
    std::vector<Page> pages;  // in the document's page order
};

// Why a drawing could not be read. The message is a short sentence in the
// user's terms ("the file is not a drawing", "the page part ... is missing")
// and does not repeat the file's path: callers put the path in front.
enum class ReadStatus {
    Ok,
    FileError,     // cannot open or read the file (missing, no permission, ...)
    NotADrawing,   // the content is no drawing format the engine knows
    Damaged,       // a known format, but broken (truncated, bad XML, bad checksum, ...)
    TooLarge,      // a limit of the engine was reached (inflated size, depth, counts)
};

// Which file a name stood for, and in which state: two identities are
// equal only when the name still leads to the same file, of the same size,
// neither written nor changed in any other way since (times to the
// nanosecond; the change time moves with every write, rename or chmod and
// cannot be set back by a program).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::int64_t changed = 0;   // nanoseconds since the epoch

    bool operator==(const FileIdentity &) const = default;
};

struct ReadResult {
    ReadStatus status = ReadStatus::Ok;
    QString message;  // empty when status is Ok
    Drawing drawing;  // empty unless status is Ok
    // The file whose bytes were read, as it was while they were read;
    // nothing when no bytes were read from a file, or when the file changed
    // while they were. Set for a drawing that could not be read as well, as
    // long as its bytes were.
    std::optional<FileIdentity> file;

    bool ok() const { return status == ReadStatus::Ok; }
};

// The identity of the file a path names now (symbolic links followed, as
// an open follows them); nothing when it cannot be had.
std::optional<FileIdentity> fileIdentity(const QByteArray &nativePath);
std::optional<FileIdentity> fileIdentity(const QString &path);

// Reads a whole drawing file. A drawing that cannot be read in full is an
// error and yields no pages; never throws. The path's bytes that are no
// valid UTF-8 are held as common/nativepath.h holds them.
ReadResult readDrawingFile(const QString &path, const ReadOptions &options = {});

// The same for a path given as the bytes the system knows it by, which
// need not be valid text in any encoding.
ReadResult readDrawingFile(const QByteArray &nativePath, const ReadOptions &options = {});

// Reads a drawing from bytes already in memory (tests, fuzzing).
ReadResult readDrawingData(QByteArrayView data, const ReadOptions &options = {});

}  // namespace velmora::drawing
