/*
 * Writes one drawing's pages and shapes, group members at their depth, either as indented plain
 * text or as one JSON line, and reads a drawing whole from standard input. TextDump walks pages,
 * then shapes recursively, sending every line through line() into the shared RowBytes. The JSON
 * helpers append straight into the same buffer, shape by shape. Both walks stop once out.ok()
 * turns false, and both call spill() after each shape's own items. DumpWork ties these to a run:
 * read() picks a file or standard input, which it takes once, and process() writes the chosen
 * layout and then flushes.
 */
#include "cli/dump.h"

#include "common/nativepath.h"
#include "cli/terminaltext.h"

#include "drawing/limits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace velmora::cli {
namespace {

using drawing::Page;
using drawing::Shape;

// What ends a line inside a value: the paragraph break, the ends of lines
// other systems write, and the line and paragraph separators of Unicode.
bool endsLine(char16_t c)
{
    // A lone CR counts as a line end here; item() treats a CR directly followed by LF as one end.
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The plain layout: one item per line at its indent, a value of several
// lines continued two columns further in.
class TextDump {
public:
    // out_ is only referenced, so the RowBytes must outlive this object.
    TextDump(RowBytes &out, bool forTerminal) : out_(out), terminal_(forTerminal) {}

    // Pages are numbered from 1, and a background page's key becomes e.g. "Page 3 (background)".
    // The page name is the item value, so a name of several lines continues on indented lines.
    void drawing(const QString &path, const drawing::Drawing &drawing)
    {
        // A file name stays on its line whatever it holds.
        line(0, QStringLiteral("File: ") + escapeControls(common::escapeBytes(path)));
        for (std::size_t i = 0; i < drawing.pages.size() && out_.ok(); ++i) {
            const Page &page = drawing.pages[i];
            const QString number = QString::number(i + 1);
            item(0, QStringLiteral("Page ") + number + (page.background ? QStringLiteral(" (background)") : QString()),
                 page.name);
            // Top-level shapes sit at depth 1 and are numbered from 1 within their page.
            for (std::size_t s = 0; s < page.shapes.size() && out_.ok(); ++s)
                shape(1, QString::number(s + 1), page.shapes[s]);
        }
    }

private:
    // Numbers nest with the depth: member 2 of shape 3 is "3.2", and its first member is "3.2.1",
    // each level one step (two columns) further in.
    void shape(int depth, const QString &number, const Shape &shape)
    {
        item(depth, QStringLiteral("Shape ") + number, shape.name);
        const int inside = depth + 1;
        // Text appears only when non-empty; every data row, user cell and link gets an item even
        // when its value is empty.
        if (!shape.text.isEmpty())
            item(inside, QStringLiteral("Text"), shape.text);
        for (const drawing::ShapeDataRow &row : shape.data)
            item(inside, row.hidden ? QStringLiteral("Data (hidden)") : QStringLiteral("Data"), pair(row.label, row.value));
        for (const drawing::UserCell &cell : shape.user)
            item(inside, QStringLiteral("User"), pair(cell.name, cell.value));
        for (const drawing::Hyperlink &link : shape.links)
            item(inside, QStringLiteral("Link"), linkText(link));
        // Called before recursing, so a shape's own items are handed on before any of its members'
        // items.
        out_.spill();
        for (std::size_t m = 0; m < shape.members.size() && out_.ok(); ++m)
            this->shape(inside, number + u'.' + QString::number(m + 1), shape.members[m]);
    }

    // "description <address#sub-address>", leaving out what the link lacks.
    static QString linkText(const drawing::Hyperlink &link)
    {
        // Example: description "Data sheet", address "a", sub-address "p" gives "Data sheet
        // <a#p>"; with no description it gives "<a#p>"; with nothing at all it gives an empty
        // string, which item() writes as the bare key "Link".
        QString target = link.address;
        if (!link.subAddress.isEmpty())
            target += u'#' + link.subAddress;
        if (link.description.isEmpty())
            return target.isEmpty() ? QString() : u'<' + target + u'>';
        return target.isEmpty() ? link.description : link.description + QStringLiteral(" <") + target + u'>';
    }

    // An empty value gives "Code =" with no trailing space.
    static QString pair(const QString &name, const QString &value)
    {
        return value.isEmpty() ? name + QStringLiteral(" =") : name + QStringLiteral(" = ") + value;
    }

    // "key: value", or the key alone for an empty value.
    void item(int depth, const QString &key, const QString &value)
    {
        // With an empty value only the key is written, without ": ".
        if (value.isEmpty()) {
            line(depth, key);
            return;
        }
        // Trace of "a\r\nb\rc": first "Text: a"; the "\r\n" is skipped as width 2, giving "b"; the
        // lone "\r" is width 1, giving "c". A value ending in a line end yields one further empty
        // continuation line.
        QStringView rest = value;
        qsizetype end = 0;
        while (end < rest.size() && !endsLine(rest[end].unicode()))
            ++end;
        line(depth, key + QStringLiteral(": ") + rest.first(end).toString());
        // The lines after the first; "\r\n" is one line end.
        while (end < rest.size()) {
            const qsizetype width = rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n' ? 2 : 1;
            rest = rest.sliced(end + width);
            end = 0;
            while (end < rest.size() && !endsLine(rest[end].unicode()))
                ++end;
            line(depth + 1, rest.first(end).toString());
        }
    }

    void line(int depth, const QString &text)
    {
        // Empty lines get no indentation, so no line ends in spaces.
        if (!text.isEmpty())
            out_.append(QByteArray(depth * 2, ' '));
        // For a terminal, appendUtf8Escaped writes control characters escaped; otherwise the text
        // goes out as plain UTF-8.
        out_.appendText(text, terminal_ ? appendUtf8Escaped : appendUtf8);
        out_.append('\n');
    }

    RowBytes &out_;
    bool terminal_;
};

void jsonString(RowBytes &out, QStringView text)
{
    out.append('"');
    out.appendText(text, appendJsonEscaped);
    out.append('"');
}

// The string members of one object, in order: {"key":"value",...}; the
// object stays open when `close` is false.
void jsonMembers(RowBytes &out, std::initializer_list<std::pair<const char *, QStringView>> members,
                 bool close = true)
{
    // The first member opens the object, and each later one is preceded by a comma. With close
    // false the caller appends further members and the closing brace itself.
    char separator = '{';
    for (const auto &[key, value] : members) {
        out.append(separator);
        out.append('"');
        out.append(key);
        out.append("\":");
        jsonString(out, value);
        separator = ',';
    }
    if (close)
        out.append('}');
}

// A list member of the object being written: ,"key":[item,item,...].
template <typename Item, typename Write>
void jsonList(RowBytes &out, const char *key, const std::vector<Item> &items, Write write)
{
    // Starts with a comma because every call follows an object that already has members written.
    out.append(",\"");
    out.append(key);
    out.append("\":[");
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out.append(',');
        write(items[i]);
    }
    out.append(']');
}

void jsonShape(RowBytes &out, const Shape &shape)
{
    jsonMembers(out, {{"name", shape.name}, {"text", shape.text}}, false);
    jsonList(out, "data", shape.data, [&](const drawing::ShapeDataRow &row) {
        // The row object stays open so the hidden flag can be added as a JSON boolean before the
        // brace closes it.
        jsonMembers(out, {{"name", row.name}, {"label", row.label}, {"value", row.value}}, false);
        out.append(row.hidden ? ",\"hidden\":true}" : ",\"hidden\":false}");
    });
    jsonList(out, "user", shape.user, [&](const drawing::UserCell &cell) {
        jsonMembers(out, {{"name", cell.name}, {"value", cell.value}});
    });
    jsonList(out, "links", shape.links, [&](const drawing::Hyperlink &link) {
        jsonMembers(out, {{"description", link.description}, {"address", link.address},
                          {"subAddress", link.subAddress}});
    });
    // "members" is always written, as [] for a shape that is not a group.
    out.append(",\"members\":[");
    // Once out is no longer ok the recursion stops, but the closing "]}" is still appended.
    for (std::size_t i = 0; i < shape.members.size() && out.ok(); ++i) {
        if (i)
            out.append(',');
        jsonShape(out, shape.members[i]);
    }
    out.append("]}");
    out.spill();
}

}  // namespace

void appendDumpText(RowBytes &out, const QString &path, const drawing::Drawing &drawing, bool forTerminal)
{
    TextDump(out, forTerminal).drawing(path, drawing);
}

// The file name goes through appendJsonPath rather than jsonString, and the document ends in a
// newline, so each drawing is one line.
void appendDumpJson(RowBytes &out, const QString &path, const drawing::Drawing &drawing)
{
    out.append("{\"file\":\"");
    appendJsonPath(out, path);
    out.append("\",\"pages\":[");
    for (std::size_t p = 0; p < drawing.pages.size() && out.ok(); ++p) {
        const Page &page = drawing.pages[p];
        // Only pages after the first are preceded by a comma.
        out.append(p ? ",{\"name\":" : "{\"name\":");
        jsonString(out, page.name);
        out.append(page.background ? ",\"background\":true,\"shapes\":[" : ",\"background\":false,\"shapes\":[");
        for (std::size_t s = 0; s < page.shapes.size() && out.ok(); ++s) {
            if (s)
                out.append(',');
            jsonShape(out, page.shapes[s]);
        }
        out.append("]}");
    }
    out.append("]}\n");
}

drawing::ReadResult readDrawingStream(std::FILE *stream, const drawing::ReadOptions &options,
                                      const std::atomic<bool> *stop)
{
    using drawing::ReadStatus;
    // The buffer grows one 1 MiB chunk per read. Capacity at least doubles when a chunk does not
    // fit: from 0 it reserves 1 MiB; after a full first read (start 1 MiB, capacity 1 MiB) it
    // reserves max(2 MiB, 2 MiB).
    constexpr qsizetype kChunk = 1 << 20;
    const auto limit = qsizetype(drawing::limits::maxFileSize);
    // fileno gives a negative value for a stream without a descriptor.
    const int fd = ::fileno(stream);
    if (fd < 0)
        return {ReadStatus::FileError, QStringLiteral("cannot read standard input (it has no file descriptor)"), {}, std::nullopt};
    QByteArray bytes;
    try {
        for (;;) {
            const qsizetype start = bytes.size();
            if (bytes.capacity() < start + kChunk)
                bytes.reserve(std::max(2 * bytes.capacity(), start + kChunk));
            bytes.resize(start + kChunk);
            // Waited for in short steps, so a stop is seen while a pipe
            // stays open without giving more; standard input may also have
            // been left non-blocking by whoever started us.
            pollfd input{fd, POLLIN, 0};
            // poll waits at most 100 ms per step. The loop also ends on readiness, hangup or a
            // poll error, and in each of those cases read() then reports what happened.
            while (!(stop && stop->load()) && ::poll(&input, 1, 100) == 0) {
            }
            if (stop && stop->load())
                return {ReadStatus::FileError, QStringLiteral("reading standard input was stopped"), {}, std::nullopt};
            // Reads directly into the unused tail; read may deliver fewer bytes than kChunk.
            const ssize_t got = ::read(fd, bytes.data() + start, std::size_t(kChunk));
            // Shrinks to the bytes that actually arrived; a failed read leaves the size at start.
            bytes.truncate(start + std::max<qsizetype>(got, 0));
            if (got < 0) {
                // Interruption, and a non-blocking descriptor with nothing ready, both lead to
                // another wait and read.
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                return {ReadStatus::FileError,
                        QStringLiteral("cannot read standard input (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))),
                        {}, std::nullopt};
            }
            // Checked after every read, so an oversized stream is refused once the total passes
            // the limit, without reading on. A stream of exactly the limit ends with size equal to
            // it and is accepted.
            if (bytes.size() > limit) {
                return {ReadStatus::TooLarge,
                        QStringLiteral("the drawing on standard input is larger than %1 MB, the most a drawing may "
                                       "have")
                            .arg(drawing::limits::maxFileSize >> 20),
                        {}, std::nullopt};
            }
            // A read of zero bytes is end of file; it is checked after the limit so the last size
            // test still applies.
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc &) {
        // Thrown by reserve or resize when the buffer cannot grow.
        return {ReadStatus::TooLarge, QStringLiteral("not enough memory to read standard input"), {}, std::nullopt};
    }
    return drawing::readDrawingData(bytes, options);
}

drawing::ReadResult DumpWork::read(const QString &path) const
{
    // Every part is read, because the dump prints names, data rows, user cells and links.
    const drawing::ReadOptions everything{.names = true, .data = true, .user = true, .links = true};
    if (path != kStandardInput)
        return drawing::readDrawingFile(common::nativePath(path), everything);
    // input_ is null when standard input already carries the list of paths.
    if (!input_)
        return {drawing::ReadStatus::FileError, QStringLiteral("standard input holds the list of paths, not a drawing"),
                {}, std::nullopt};
    // exchange sets the flag and returns its old value, so only the first request for "-" reads
    // the stream and any later one is refused. The member is mutable because read() is const.
    if (inputTaken_.exchange(true))
        return {drawing::ReadStatus::FileError, QStringLiteral("standard input was read already"), {}, std::nullopt};
    return readDrawingStream(input_, everything, stop_);
}

void DumpWork::process(const QString &path, const drawing::Drawing &drawing,
                       const std::function<bool(QByteArray &)> &handOn, DrawingOutcome &outcome) const
{
    try {
        // Set before writing, so the drawing counts as printed even if writing fails later.
        outcome.hasRows = true;
        RowBytes bytes(handOn);
        if (json_)
            appendDumpJson(bytes, path, drawing);
        else
            appendDumpText(bytes, path, drawing, terminal_);
        // Hands on whatever spill() left in the buffer.
        bytes.flush();
    } catch (const std::bad_alloc &) {
        // Running out of memory while writing becomes this drawing's error instead of ending the
        // run.
        outcome.error = QStringLiteral("not enough memory to read the drawing");
    }
}

}  // namespace velmora::cli
