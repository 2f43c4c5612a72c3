// The engine's front door: loads a drawing file, recognises its format by
// content and hands it to that format's reader. Every failure, whatever a
// reader throws, comes back as a ReadResult.
#include "common/nativepath.h"
#include "drawing/drawing.h"
#include "drawing/limits.h"
#include "drawing/reader.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::drawing {

// The readers, one per format family, tried in this order; the first that
// recognises the content reads it. A family defines
// `const DrawingReader &drawingReader()` in its namespace and adds one line
// here.
#define VELMORA_DRAWING_READERS(X) \
    X(package)                     \
    X(xml)                         \
    X(vsd)

#define VELMORA_DECLARE_READER(family) \
    namespace family {                 \
    const DrawingReader &drawingReader(); \
    }
VELMORA_DRAWING_READERS(VELMORA_DECLARE_READER)
#undef VELMORA_DECLARE_READER

namespace {

const DrawingReader *readerFor(QByteArrayView data)
{
#define VELMORA_TRY_READER(family)                \
    if (family::drawingReader().recognises(data)) \
        return &family::drawingReader();
    VELMORA_DRAWING_READERS(VELMORA_TRY_READER)
#undef VELMORA_TRY_READER
    return nullptr;
}

// Messages end up on one line after a path; names taken from inside a file
// (part names, stream names) must not break that line.
ReadResult failure(ReadStatus status, QString message)
{
    for (QChar &c : message) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'?';
    }
    return {status, message, {}, std::nullopt};
}

FileIdentity identityOf(const struct stat &info)
{
    const auto nanoseconds = [](const timespec &time) { return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
            nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const QByteArray &nativePath)
{
    struct stat info {};
    if (nativePath.isEmpty() || ::stat(nativePath.constData(), &info) != 0)
        return std::nullopt;
    return identityOf(info);
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    return fileIdentity(common::nativePath(path));
}

ReadResult readDrawingData(QByteArrayView data, const ReadOptions &options)
{
    if (data.isEmpty())
        return failure(ReadStatus::NotADrawing, QStringLiteral("the file is empty"));
    if (std::uint64_t(data.size()) > limits::maxFileSize)
        return failure(ReadStatus::TooLarge, QStringLiteral("the file is larger than %1 MB")
                                                 .arg(limits::maxFileSize >> 20));
    try {
        const DrawingReader *reader = readerFor(data);
        if (!reader)
            return failure(ReadStatus::NotADrawing, QStringLiteral("the file is not a drawing"));
        return {ReadStatus::Ok, QString(), reader->read(data, options), std::nullopt};
    } catch (const ReadError &error) {
        return failure(error.status(), error.message());
    } catch (const std::bad_alloc &) {
        return failure(ReadStatus::TooLarge, QStringLiteral("not enough memory to read the drawing"));
    } catch (const std::exception &error) {
        return failure(ReadStatus::Damaged,
                       QStringLiteral("the drawing could not be read (%1)").arg(QString::fromLocal8Bit(error.what())));
    }
}

ReadResult readDrawingFile(const QString &path, const ReadOptions &options)
{
    return readDrawingFile(common::nativePath(path), options);
}

ReadResult readDrawingFile(const QByteArray &nativePath, const ReadOptions &options)
{
    const auto systemError = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    struct stat info {};
    if (nativePath.isEmpty() || ::stat(nativePath.constData(), &info) != 0) {
        if (nativePath.isEmpty() || errno == ENOENT || errno == ENOTDIR)
            return failure(ReadStatus::FileError, QStringLiteral("the file does not exist"));
        return failure(ReadStatus::FileError, QStringLiteral("cannot open the file (%1)").arg(systemError(errno)));
    }
    if (S_ISDIR(info.st_mode))
        return failure(ReadStatus::FileError, QStringLiteral("this is a folder, not a file"));
    // A pipe or a device would block the read or never end.
    if (!S_ISREG(info.st_mode))
        return failure(ReadStatus::FileError, QStringLiteral("this is not a regular file"));
    // Opened without waiting, and looked at again once open: the name may
    // have been given to a pipe in between.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failure(ReadStatus::FileError, QStringLiteral("cannot open the file (%1)").arg(systemError(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return failure(ReadStatus::FileError, QStringLiteral("this is not a regular file"));
    const qint64 size = info.st_size;
    if (size == 0)
        return failure(ReadStatus::NotADrawing, QStringLiteral("the file is empty"));
    if (std::uint64_t(size) > limits::maxFileSize)
        return failure(ReadStatus::TooLarge, QStringLiteral("the file is larger than %1 MB")
                                                 .arg(limits::maxFileSize >> 20));
    // Read rather than mapped: a file cut short by another program while it
    // is being read must give an error, not a bus error.
    QByteArray bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc &) {
        return failure(ReadStatus::TooLarge, QStringLiteral("not enough memory to load the file"));
    }
    qint64 got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failure(ReadStatus::FileError, QStringLiteral("cannot read the file (%1)").arg(systemError(errno)));
        if (n == 0)
            return failure(ReadStatus::FileError, QStringLiteral("cannot read the file (it was cut short)"));
        got += n;
    }
    // The identity the bytes belong to: the one seen when the file was
    // opened, if it still holds now that they are read.
    std::optional<FileIdentity> identity = identityOf(info);
    struct stat after {};
    if (::fstat(fd, &after) != 0 || identityOf(after) != *identity)
        identity.reset();
    ReadResult result = readDrawingData(bytes, options);
    result.file = identity;
    return result;
}

}  // namespace velmora::drawing
