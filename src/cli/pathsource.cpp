#include "cli/pathsource.h"

#include "common/nativepath.h"

#include "folderwalk/folderaccess.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cli {

PathSource::PathSource(const Options &options, std::FILE *list, const std::atomic<bool> *stop)
    : options_(options), list_(list), stop_(stop)
{
    // Extensions of plain letters are compared on a name's bytes, without
    // decoding it.
    for (const QString &extension : options_.extensions) {
        const bool plain = std::all_of(extension.cbegin(), extension.cend(), [](QChar c) {
            return c.unicode() > 0x20 && c.unicode() < 0x7f && c != u'*' && c != u'?';
        });
        if (!plain) {
            plainExtensions_.clear();
            break;
        }
        plainExtensions_ << '.' + extension.toLatin1().toLower();
    }
}

PathSource::~PathSource() = default;

bool PathSource::keeps(const QString &name, const QStringList &extensions)
{
    for (const QString &extension : extensions) {
        if (extension == QLatin1String("*") || folderwalk::MatchesFilePattern(name, QStringLiteral("*.") + extension))
            return true;
    }
    return false;
}

bool PathSource::keeps(const char *name, qsizetype size) const
{
    const bool ascii = std::all_of(name, name + size, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii || plainExtensions_.isEmpty())
        return keeps(common::decodeNativePath(name, size), options_.extensions);
    const QByteArrayView bytes(name, size);
    for (const QByteArray &extension : plainExtensions_) {
        if (size >= extension.size()
            && bytes.last(extension.size()).compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void PathSource::take(const QString &path)
{
    const QByteArray native = common::nativePath(path);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        walk_.emplace(native, [this](const char *name, qsizetype size) { return keeps(name, size); }, stop_);
    else
        ready_.push_back({path, {}});
}

void PathSource::endList(const QString &message)
{
    listEnded_ = true;
    pending_.clear();
    pendingStart_ = 0;
    const QString name = options_.filesFrom == u"-" ? QStringLiteral("standard input") : options_.filesFrom;
    ready_.push_back({name, QStringLiteral("the list cannot be read to its end: ") + message});
}

bool PathSource::fillFromList()
{
    constexpr qsizetype chunk = 64 * 1024;
    if (pendingStart_ > 0 && pendingStart_ >= pending_.size() / 2) {
        pending_.remove(0, pendingStart_);
        pendingStart_ = 0;
    }
    const qsizetype had = pending_.size();
    pending_.resize(had + chunk);
    ssize_t got = 0;
    for (;;) {
        // Waited for in short steps, so a stop is seen while a pipe or a
        // FIFO keeps the list open without writing to it. Standard input
        // may also have been left non-blocking by whoever started us.
        pollfd list{::fileno(list_), POLLIN, 0};
        while (!stopped() && ::poll(&list, 1, 100) == 0) {
        }
        if (stopped()) {
            got = -1;
            errno = EINTR;
            break;
        }
        got = ::read(::fileno(list_), pending_.data() + had, std::size_t(chunk));
        if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
    }
    const int error = errno;
    pending_.resize(had + std::max<qsizetype>(got, 0));
    if (got > 0)
        return true;
    listEnded_ = true;
    // A stop means the run is being stopped: the list just ends. Any
    // other failure is reported after the paths read so far; a path it cut
    // short is dropped.
    if (got < 0 && error != EINTR)
        endList(QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

bool PathSource::readListEntry(QString &path)
{
    const char delimiter = options_.nulSeparated ? '\0' : '\n';
    const QString tooLong = QStringLiteral("more than %1 bytes without a complete path").arg(kMaxListEntry);
    for (;;) {
        qsizetype end = pending_.indexOf(delimiter, pendingStart_);
        // A list that never ends an entry (/dev/zero) is not read forever.
        if ((end < 0 ? pending_.size() : end) - pendingStart_ > kMaxListEntry + 1) {
            endList(tooLong);
            return false;
        }
        if (end < 0 && !listEnded_ && fillFromList())
            continue;
        if (end < 0)
            end = pending_.size();  // the last entry may have no delimiter
        if (end == pendingStart_ && listEnded_ && end == pending_.size())
            return false;
        const qsizetype taken = std::min(end + 1, pending_.size()) - pendingStart_;  // the delimiter too
        qsizetype size = end - pendingStart_;
        const char *line = pending_.constData() + pendingStart_;
        pendingStart_ += taken;
        // A list written on Windows ends its lines with CR LF.
        if (!options_.nulSeparated && size > 0 && line[size - 1] == '\r')
            --size;
        if (size == 0) {
            // Nor one that never holds a path (/dev/zero with -0).
            emptyRun_ += taken;
            if (emptyRun_ > kMaxListEntry) {
                endList(tooLong);
                return false;
            }
            continue;
        }
        if (size > kMaxListEntry) {
            endList(tooLong);
            return false;
        }
        emptyRun_ = 0;
        path = common::decodeNativePath(line, size);
        return true;
    }
}

bool PathSource::ready() const
{
    if (!ready_.empty() || walk_ || nextArgument_ < options_.paths.size() || !list_ || listEnded_ || stopped())
        return true;
    const char delimiter = options_.nulSeparated ? '\0' : '\n';
    if (pending_.indexOf(delimiter, pendingStart_) >= 0)
        return true;
    pollfd list{::fileno(list_), POLLIN, 0};
    return ::poll(&list, 1, 0) != 0;  // something to read, the end, or an error
}

bool PathSource::next(SourceItem &item)
{
    for (;;) {
        if (stopped())
            return false;
        if (!ready_.empty()) {
            item = std::move(ready_.front());
            ready_.pop_front();
            return true;
        }
        if (walk_) {
            if (!walk_->step([this](QString path, QString error) {
                    ready_.push_back({std::move(path), std::move(error)});
                }))
                walk_.reset();
            continue;
        }
        if (nextArgument_ < options_.paths.size()) {
            take(options_.paths[nextArgument_++]);
            continue;
        }
        QString path;
        if (list_ && readListEntry(path)) {
            take(path);
            continue;
        }
        if (!ready_.empty())
            continue;  // the list could not be read to its end
        return false;
    }
}

}  // namespace velmora::cli
