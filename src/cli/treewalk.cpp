/*
 * Walks a folder tree breadth-first through raw name bytes, handing each taken file and each
 * unreadable folder to a callback. Each call of step lists one folder; the first call runs start,
 * which checks the root and seeds the first level. list reports a folder's files at once and
 * queues its subfolders as candidates. When a level is used up, nextLevel turns the candidates
 * into the next level, dropping every folder whose device and inode pair visited_ already holds,
 * so the current level and the one after it are kept apart.
 */
#include "cli/treewalk.h"

#include "common/nativepath.h"

#include "folderwalk/folderaccess.h"
#include "folderwalk/pseudofs.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cli {
namespace {

// Lets a unique_ptr close the directory stream on every return path of list.
struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};

// True only for exactly "." and "..", not for other names that begin with a dot.
bool isDotEntry(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Joins with one slash; the root "/" already ends in one, so "/" and "a" give "/a".
QByteArray joined(const QByteArray &folder, const char *name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return path + name;
}

// Turns an errno from stat, opendir, faccessat or readdir into the message a Found callback
// receives.
QString folderError(int error)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("the folder cannot be read (permission denied)");
    if (error == ENOENT)
        return QStringLiteral("the folder does not exist");
    return QStringLiteral("the folder cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
}

// One name of a listing, decoded for the order of the listing.
struct Named {
    QString text;
    QByteArray bytes;
    // device and inode are filled in only for subfolders; files leave them zero.
    dev_t device = 0;
    ino_t inode = 0;
    bool link = false;
};

void sortByListingOrder(std::vector<Named> &names)
{
    std::sort(names.begin(), names.end(),
              [](const Named &a, const Named &b) { return folderwalk::ListingOrder(a.text, b.text); });
}

}  // namespace

TreeWalk::TreeWalk(const QByteArray &root, Takes takes, const std::atomic<bool> *stop)
    : root_(root), takes_(std::move(takes)), stop_(stop)
{
    // "C", "C/" and "C//" all give "C/name"; "/" stays itself.
    while (root_.size() > 1 && root_.endsWith('/'))
        root_.chop(1);
}

void TreeWalk::start(const Found &found)
{
    started_ = true;
    struct stat info {};
    // A root that cannot be reached is reported once; level_ stays empty, so the step that called
    // start ends the walk.
    if (::stat(root_.constData(), &info) != 0) {
        found(common::decodeNativePath(root_), folderError(errno));
        return;
    }
    // The root itself is refused when it lies on a kernel pseudo file system, not only folders
    // mounted below it.
    const QByteArray kernel = folderwalk::kernelFileSystemType(info.st_dev, root_);
    if (!kernel.isEmpty()) {
        found(common::decodeNativePath(root_),
              QStringLiteral("the folder is on the kernel's %1 file system, which is not walked")
                  .arg(QString::fromLatin1(kernel)));
        return;
    }
    // With the root marked visited, a link inside the tree that leads back to it is dropped by
    // nextLevel.
    visited_.insert({std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)});
    level_.push_back({root_, info.st_dev});
}

bool TreeWalk::step(const Found &found)
{
    // The stop flag is read only between folders; a folder already being listed is finished first.
    if (stop_ && stop_->load())
        return false;
    if (!started_)
        start(found);
    // Both checks are needed: the first moves on to the next level, the second ends the walk when
    // that level came out empty.
    if (next_ == level_.size())
        nextLevel();
    if (next_ == level_.size())
        return false;
    const Folder folder = std::move(level_[next_++]);
    list(folder, found);
    return true;
}

void TreeWalk::nextLevel()
{
    // Of the ways into one folder on a level, a real folder wins over a
    // link; among equals the first in walking order.
    std::vector<bool> chosen(candidates_.size(), false);
    // Non-links claim their device and inode first, so a link is kept only when no real folder of
    // this level leads to the same place. Link L and folder F both reaching inode 5: the first
    // pass takes F, and the insert for L then fails.
    for (const bool links : {false, true}) {
        for (std::size_t c = 0; c < candidates_.size(); ++c) {
            const Candidate &candidate = candidates_[c];
            if (candidate.link == links)
                chosen[c] = visited_.insert({std::uint64_t(candidate.folder.device), std::uint64_t(candidate.inode)})
                                .second;
        }
    }
    level_.clear();
    next_ = 0;
    // level_ keeps the candidates' own order: parents in level order, each parent's subfolders in
    // listing order.
    for (std::size_t c = 0; c < candidates_.size(); ++c) {
        if (chosen[c])
            level_.push_back(std::move(candidates_[c].folder));
    }
    candidates_.clear();
}

void TreeWalk::list(const Folder &folder, const Found &found)
{
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.path.constData()));
    if (!dir) {
        found(common::decodeNativePath(folder.path), folderError(errno));
        return;
    }
    const int fd = ::dirfd(dir.get());
    // Without search permission the names can be listed but nothing in
    // the folder can be reached.
    if (::faccessat(fd, ".", X_OK, 0) != 0) {
        found(common::decodeNativePath(folder.path), folderError(errno));
        return;
    }
    std::vector<Named> files;
    std::vector<Named> folders;
    int readError = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; errno cleared before the call
        // tells the two apart.
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (!entry) {
            readError = errno;
            break;
        }
        const char *name = entry->d_name;
        if (isDotEntry(name))
            continue;
        const qsizetype size = qsizetype(std::strlen(name));
        const unsigned char type = entry->d_type;
        // A large tree is mostly plain files: no call for them.
        if (type == DT_REG) {
            // Names starting with '~' are never taken, whatever takes_ says.
            if (name[0] != '~' && takes_(name, size))
                files.push_back({common::decodeNativePath(name, size), QByteArray(name, size)});
            continue;
        }
        // DT_UNKNOWN comes from file systems that do not fill in the type; such names and links
        // need fstatat to learn what they are.
        if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        // Links followed; one that leads nowhere (or to itself) is no file
        // and no folder.
        struct stat info {};
        // Flag 0 follows links, so info describes the target, not the link.
        if (::fstatat(fd, name, &info, 0) != 0)
            continue;
        if (S_ISREG(info.st_mode)) {
            if (name[0] != '~' && takes_(name, size))
                files.push_back({common::decodeNativePath(name, size), QByteArray(name, size)});
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            continue;
        struct stat own {};
        // A name of unknown type needs a second fstatat that does not follow links to tell a link
        // from a real folder.
        const bool link = type == DT_LNK
                          || (type == DT_UNKNOWN && ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0
                              && S_ISLNK(own.st_mode));
        folders.push_back({common::decodeNativePath(name, size), QByteArray(name, size), info.st_dev, info.st_ino, link});
    }
    // Closes the stream before any callback runs.
    dir.reset();

    sortByListingOrder(files);
    // Only the root "/" ends in a slash here, since the constructor chops trailing slashes and
    // joined adds exactly one.
    const QString prefix = common::decodeNativePath(folder.path.endsWith('/') ? folder.path : folder.path + '/');
    for (const Named &file : files)
        found(prefix + file.text, QString());
    // What was listed before the failure is kept; the folder is reported
    // after it.
    if (readError != 0)
        found(common::decodeNativePath(folder.path), folderError(readError));

    sortByListingOrder(folders);
    for (Named &sub : folders) {
        // A subfolder on another device than its parent is a mount point; only then is its file
        // system type asked, and a kernel one is skipped.
        QByteArray path = joined(folder.path, sub.bytes.constData());
        // A file system mounted here: one of the kernel's own is not entered.
        if (sub.device != folder.device && !folderwalk::kernelFileSystemType(sub.device, path).isEmpty())
            continue;
        // Subfolders are only queued here; whether one was reached before is decided when
        // nextLevel builds the next level.
        candidates_.push_back({{std::move(path), sub.device}, sub.inode, sub.link});
    }
}

}  // namespace velmora::cli
