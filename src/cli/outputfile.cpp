#include "cli/outputfile.h"

#include "common/nativepath.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cli {
namespace {

constexpr qsizetype kBufferSize = 256 * 1024;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

// Opens a new file with a name no other file has, in folder.
int createTemporary(const QByteArray &folder, mode_t mode, QByteArray &name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/.velmora-search-"
               + QByteArray::number(QRandomGenerator::global()->generate64() & 0xffffffffffffull, 36) + ".tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::fail(int error)
{
    if (!failed_) {
        failed_ = true;
        error_ = reason(error);
    }
    return false;
}

bool OutputFile::open(const QString &name)
{
    const QByteArray path = common::nativePath(name);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return fail(EISDIR);
        if (::access(path.constData(), W_OK) != 0)
            return fail(errno);
        if (!S_ISREG(info.st_mode)) {
            // A device, a FIFO: written into as it is.
            fd_ = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
            return fd_ >= 0 || fail(errno);
        }
        // Through a link to the file it leads to, so the link stays.
        char resolved[PATH_MAX];
        if (!::realpath(path.constData(), resolved))
            return fail(errno);
        target_ = resolved;
        fd_ = createTemporary(folderOf(target_), S_IRUSR | S_IWUSR, temporary_);
        if (fd_ < 0)
            return fail(errno);
        // Owner and group first: changing them may clear the set-id bits.
        if (::fchown(fd_, info.st_uid, info.st_gid) != 0 && ::fchown(fd_, uid_t(-1), info.st_gid) != 0) {
            // A user who may not give the file away, nor keep its group,
            // gets it as their own, as an editor that saves through a new
            // file gives it.
        }
        if (::fchmod(fd_, info.st_mode & 07777) != 0) {
            const int error = errno;
            discard();
            return fail(error);
        }
        return true;
    }
    if (errno != ENOENT)
        return fail(errno);
    // A new file: the usual permission bits, as the umask leaves them.
    target_ = path;
    fd_ = createTemporary(folderOf(target_), 0666, temporary_);
    return fd_ >= 0 || fail(errno);
}

bool OutputFile::writeRaw(const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, std::size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (written == 0)
            return fail(ENOSPC);
        data += written;
        size -= written;
    }
    return true;
}

bool OutputFile::flushBuffer()
{
    const bool ok = writeRaw(buffer_.constData(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool OutputFile::write(QByteArrayView bytes)
{
    if (failed_ || fd_ < 0)
        return false;
    if (buffer_.size() + bytes.size() > kBufferSize && !flushBuffer())
        return false;
    if (bytes.size() >= kBufferSize)
        return writeRaw(bytes.data(), bytes.size());
    buffer_.append(bytes);
    return true;
}

bool OutputFile::commit()
{
    if (failed_ || fd_ < 0) {
        discard();
        return false;
    }
    bool ok = flushBuffer();
    // A full disk or an exhausted quota may show only when the data reach
    // the disk, or at the close.
    if (ok && !temporary_.isEmpty() && ::fsync(fd_) != 0)
        ok = fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && ok)
        ok = fail(errno);
    if (ok && !temporary_.isEmpty() && ::rename(temporary_.constData(), target_.constData()) != 0)
        ok = fail(errno);
    if (!ok) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(temporary_.constData());
        temporary_.clear();
    }
    buffer_.clear();
}

}  // namespace velmora::cli
