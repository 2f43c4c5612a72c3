#include "pathsource.h"

#include "apperror.h"
#include "dialogs.h"
#include "folderaccess.h"
#include "folderscan.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace velmora::cli {
namespace {

// The walk reports through message boxes only what it does not expect; on
// the command line that is one line on stderr. No other dialog is ever
// asked for.
class ConsoleDialogs : public Dialogs {
public:
    void message(const QString &text, const QString &, MessageIcon) override
    {
        const QByteArray line = "velmora-search: " + text.section(QLatin1Char('\n'), 0, 0).trimmed().toUtf8() + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    }
    Answer question(const QString &, const QString &) override { return Answer::No; }
    QString inputBox(const QString &, const QString &, const QString &) override { return {}; }
    QStringList openFiles(const OpenFileRequest &) override { return {}; }
    std::optional<QString> saveFile(const SaveFileRequest &) override { return std::nullopt; }
    std::optional<QString> browseFolder(const QString &, const QString &) override { return std::nullopt; }
    bool openWithDesktop(const QUrl &) override { return false; }
};

// The disk as the walk reads it, with every folder that cannot be listed
// noted, so the run reports it in its place. Any such folder is skipped
// with what lies below it.
class ReportingFileSystem : public filelist::FileSystem {
public:
    struct Failure {
        QString folder;
        QString message;
    };
    std::vector<Failure> failures;

    int attributes(const QString &path) override
    {
        try {
            return FileSystem::attributes(path);
        } catch (const AppError &) {
            // The listing that follows tells what became of the folder.
            return filelist::attribute::Directory;
        }
    }

    std::vector<filelist::SubFolder> subFolders(const QString &folder) override
    {
        try {
            return FileSystem::subFolders(folder);
        } catch (const AppError &error) {
            QString message;
            if (error.number() == errors::PermissionDenied)
                message = QStringLiteral("the folder cannot be read (permission denied)");
            else if (error.number() == errors::PathNotFound)
                message = QStringLiteral("the folder does not exist");
            else
                message = QStringLiteral("the folder cannot be read: ") + error.description();
            QString shown = folder;
            if (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
                shown.chop(1);
            failures.push_back({shown, message});
            throw errors::permissionDenied();
        }
    }
};

}  // namespace

class PathSource::Disk : public ReportingFileSystem {};

PathSource::PathSource(const Options &options, std::FILE *list)
    : options_(options), list_(list), disk_(std::make_unique<Disk>())
{
}

PathSource::~PathSource() = default;

bool PathSource::keeps(const QString &name, const QStringList &extensions)
{
    for (const QString &extension : extensions) {
        if (extension == QLatin1String("*") || filelist::MatchesFilePattern(name, QStringLiteral("*.") + extension))
            return true;
    }
    return false;
}

void PathSource::walkFolder(const QString &folder)
{
    ConsoleDialogs dialogs;
    filelist::FolderWalk walk(dialogs, QStringLiteral("velmora-search"), *disk_);
    QStringList folders{folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')};
    disk_->failures.clear();
    walk.GetSubDirectories2016(folders, true);
    // The folders that could not be listed come first, in walking order;
    // their place among the drawings is unknown once they are dropped.
    for (ReportingFileSystem::Failure &failure : disk_->failures)
        ready_.push_back({std::move(failure.folder), std::move(failure.message)});
    disk_->failures.clear();
    folders_ = std::move(folders);
    nextFolder_ = 0;
}

void PathSource::listNextFolder()
{
    const QString folder = folders_[nextFolder_++];
    filelist::AddFolderFiles({folder}, QStringLiteral("*"), *disk_, [&](const QStringList &paths) {
        for (const QString &path : paths) {
            if (keeps(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1), options_.extensions))
                ready_.push_back({path, {}});
        }
    });
}

void PathSource::take(const QString &path)
{
    if (QFileInfo(path).isDir())
        walkFolder(path);
    else
        ready_.push_back({path, {}});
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
        got = ::read(::fileno(list_), pending_.data() + had, std::size_t(chunk));
        if (got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        // Standard input may have been left non-blocking by whoever started us.
        pollfd list{::fileno(list_), POLLIN, 0};
        ::poll(&list, 1, -1);
    }
    const int error = errno;
    pending_.resize(had + std::max<qsizetype>(got, 0));
    if (got > 0)
        return true;
    listEnded_ = true;
    // Interrupted means the run is being stopped: the list just ends. Any
    // other failure is reported after the paths read so far; a path it cut
    // short is dropped.
    if (got < 0 && error != EINTR) {
        pending_.clear();
        pendingStart_ = 0;
        const QString name = options_.filesFrom == u"-" ? QStringLiteral("standard input") : options_.filesFrom;
        ready_.push_back({name, QStringLiteral("the list cannot be read to its end: ")
                                    + QString::fromLocal8Bit(std::strerror(error))});
    }
    return false;
}

bool PathSource::readListEntry(QString &path)
{
    const char delimiter = options_.nulSeparated ? '\0' : '\n';
    for (;;) {
        qsizetype end = pending_.indexOf(delimiter, pendingStart_);
        if (end < 0 && !listEnded_ && fillFromList())
            continue;
        if (end < 0)
            end = pending_.size();  // the last entry may have no delimiter
        if (end == pendingStart_ && listEnded_ && end == pending_.size())
            return false;
        qsizetype size = end - pendingStart_;
        const char *line = pending_.constData() + pendingStart_;
        pendingStart_ = std::min(end + 1, pending_.size());
        // A list written on Windows ends its lines with CR LF.
        if (!options_.nulSeparated && size > 0 && line[size - 1] == '\r')
            --size;
        if (size == 0)
            continue;
        path = QFile::decodeName(QByteArray(line, size));
        return true;
    }
}

bool PathSource::ready() const
{
    if (!ready_.empty() || nextFolder_ < folders_.size() || nextArgument_ < options_.paths.size() || !list_
        || listEnded_)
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
        if (!ready_.empty()) {
            item = std::move(ready_.front());
            ready_.pop_front();
            return true;
        }
        if (nextFolder_ < folders_.size()) {
            listNextFolder();
            continue;
        }
        folders_.clear();
        nextFolder_ = 0;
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
