#include "folderwalk/folderscan.h"

#include "common/nativepath.h"
#include "folderwalk/pathhelpers.h"
#include "shell/apperror.h"
#include "shell/errortrap.h"
#include "shell/yield.h"

namespace velmora::folderwalk {
namespace {

bool canNotBeListed(const AppError &error)
{
    return error.number() == errors::PermissionDenied || error.number() == errors::PathNotFound;
}

// A folder that was listed a moment ago and is gone now (a process folder
// that ended, say): nothing the user could act on.
bool vanished(const AppError &error)
{
    return error.number() == errors::FileNotFound || error.number() == errors::PathNotFound;
}

}  // namespace

bool HasUnsafeCharacters(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'?' || c == QChar::ReplacementCharacter)
            return true;
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return true;
    }
    return false;
}

QString folderWalkLocation()
{
    return locationString(QStringLiteral("Halvorn"), QStringLiteral("AddFolder"), QStringLiteral("GetSubDirectories2016"));
}

FolderWalk::FolderWalk(Dialogs &dialogs, QString title, FileSystem &fileSystem)
    : dialogs_(dialogs), title_(std::move(title)), fileSystem_(fileSystem)
{
}

bool FolderWalk::excluded(const QString &folder)
{
    if (fileSystem_.isRootFolder(folder))
        return false;
    auto known = attributes_.constFind(folder);
    if (known == attributes_.cend())
        known = attributes_.insert(folder, fileSystem_.attributes(folder));
    const int value = *known;
    return value == kHiddenSystemFolder || value == kHiddenSystemLinkFolder;
}

FolderWalk::Look FolderWalk::lookAt(const QString &folder)
{
    try {
        return excluded(folder) ? Look::Excluded : Look::Walk;
    } catch (const AppError &error) {
        if (!vanished(error))
            throw;
        return Look::Gone;
    }
}

bool FolderWalk::onKernelFileSystem(const QString &folder, std::uint64_t device)
{
    if (device == 0)
        return false;
    const auto known = kernelDevices_.find(device);
    if (known != kernelDevices_.end())
        return known->second;
    return kernelDevices_[device] = fileSystem_.inKernelFileSystem(folder, device);
}

bool FolderWalk::firstVisit(const SubFolder &identity)
{
    // Without an identity a folder cannot be recognised again; walk it.
    if (identity.device == 0 && identity.inode == 0)
        return true;
    return visited_.insert({identity.device, identity.inode}).second;
}

void FolderWalk::beginWalk(QStringList &folders)
{
    visited_.clear();
    attributes_.clear();
    undecodable_.clear();
    devices_.clear();
    kernelDevices_.clear();
    for (qsizetype i = 0; i < folders.size();) {
        SubFolder identity;
        if (fileSystem_.folderIdentity(folders[i], identity)) {
            // Not even the files of a kernel folder are listed.
            if (onKernelFileSystem(folders[i], identity.device)) {
                folders.removeAt(i);
                continue;
            }
            firstVisit(identity);
            devices_.insert(folders[i], identity.device);
        }
        ++i;
    }
}

std::vector<FolderWalk::Candidate> FolderWalk::listSubFolders(QStringList &folders, ErrorTrap &trap)
{
    std::vector<Candidate> candidates;
    for (qsizetype i = 0; i < folders.size();) {
        const QString folder = folders[i];
        if (folder.size() >= kMaxPathLength) {
            ++i;
            continue;
        }
        trap.step(104, [&] { yield_(); });

        // A folder gone since it was listed is dropped; when its attributes
        // cannot be read for another reason the listing is tried anyway.
        Look look = Look::Walk;
        trap.step(106, [&] { look = lookAt(folder); });
        bool dropped = false;
        if (look == Look::Gone) {
            folders.removeAt(folders.indexOf(folder));
            dropped = true;
        }
        if (look == Look::Walk) {
            std::vector<SubFolder> subFolders;
            try {
                subFolders = fileSystem_.subFolders(folder);
            } catch (const AppError &error) {
                if (canNotBeListed(error)) {
                    // Neither the folder's files nor anything below it.
                    folders.removeAt(folders.indexOf(folder));
                    dropped = true;
                } else {
                    trap.step(108, [&] { throw error; });
                }
            }
            const std::uint64_t device = devices_.value(folder);
            for (const SubFolder &sub : subFolders) {
                trap.step(110, [&] { yield_(); });
                trap.step(112, [&] {
                    if (sub.name.size() >= kMaxPathLength || HasUnsafeCharacters(sub.name)
                        || sub.name.contains(QLatin1Char('?')) || sub.name == QLatin1String(".")
                        || sub.name == QLatin1String("..")) {
                        if (common::hasEscapedBytes(sub.name))
                            undecodable_ << folder + sub.name;
                        return;
                    }
                    const QString path = folder + sub.name + QLatin1Char('/');
                    // A mount point, or a link onto another file system.
                    if (sub.device != device && onKernelFileSystem(path, sub.device))
                        return;
                    candidates.push_back({path, sub});
                });
            }
        }
        // A dropped entry's place is taken by the next one.
        if (!dropped)
            ++i;
    }
    return candidates;
}

QStringList FolderWalk::firstWaysIn(const std::vector<Candidate> &candidates)
{
    // Of the ways into one folder at this level, a real folder wins over a
    // link; among equals the first in walking order.
    std::vector<bool> chosen(candidates.size(), false);
    for (const bool links : {false, true}) {
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (candidates[c].identity.link == links)
                chosen[c] = firstVisit(candidates[c].identity);
        }
    }
    QStringList found;
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        if (chosen[c]) {
            found << candidates[c].path;
            devices_.insert(candidates[c].path, candidates[c].identity.device);
        }
    }
    return found;
}

void FolderWalk::GetSubDirectories2016(QStringList &folders, bool recurse)
{
    // A link that leads back up the tree would make the walk go round until
    // the paths grow too long; every folder is walked once, under the first
    // path that reaches it.
    if (depth_ == 0)
        beginWalk(folders);
    ++depth_;
    struct Leave {
        int &depth;
        ~Leave() { --depth; }
    } leave{depth_};

    ErrorTrap trap(dialogs_, folderWalkLocation(), title_);
    QStringList found = firstWaysIn(listSubFolders(folders, trap));

    if (recurse && !found.isEmpty())
        trap.step(116, [&] { GetSubDirectories2016(found, true); });

    for (const QString &folder : found) {
        trap.step(118, [&] { yield_(); });
        Look look = Look::Walk;
        trap.step(120, [&] { look = lookAt(folder); });
        if (look == Look::Walk)
            folders << folder;
    }
}

void AddFolderFiles(const QStringList &folders, const QString &pattern, FileSystem &fileSystem,
                    const std::function<void(const QStringList &)> &add)
{
    QStringList paths;
    // A tree of many folders takes long to list: the window repaints and a
    // close ends the program meanwhile.
    ThrottledYield yield;
    for (const QString &entry : folders) {
        if (entry.isEmpty())
            continue;
        yield();
        const QString folder = entry.chopped(1);
        paths.clear();
        for (const ListedFile &file : fileSystem.files(folder, pattern)) {
            if (file.name.startsWith(QLatin1Char('~')) || file.hiddenArchive)
                continue;
            paths << CleanPath(folder + QLatin1Char('/') + file.name);
        }
        if (!paths.isEmpty())
            add(paths);
    }
}

}  // namespace velmora::folderwalk
