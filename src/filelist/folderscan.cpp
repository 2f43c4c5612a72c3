#include "folderscan.h"

#include "apperror.h"
#include "codepage.h"
#include "errortrap.h"
#include "pathhelpers.h"
#include "yield.h"

namespace velmora::filelist {
namespace {

bool canNotBeListed(const AppError &error)
{
    return error.number() == errors::PermissionDenied || error.number() == errors::PathNotFound;
}

}  // namespace

bool HasUnsafeCharacters(const QString &name)
{
    for (const char code : codepage::encodeWindows1252(name)) {
        const auto c = static_cast<unsigned char>(code);
        if (c < 32 || (c >= 127 && c <= 159) || c == '?')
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

void FolderWalk::yield()
{
    if (sinceYield_.isValid() && sinceYield_.nsecsElapsed() < 1'000'000)
        return;
    yieldToEvents();
    sinceYield_.start();
}

bool FolderWalk::firstVisit(const SubFolder &identity)
{
    // Without an identity a folder cannot be recognised again; walk it.
    if (identity.device == 0 && identity.inode == 0)
        return true;
    return visited_.insert({identity.device, identity.inode}).second;
}

void FolderWalk::GetSubDirectories2016(QStringList &folders, bool recurse)
{
    // A link that leads back up the tree would make the walk go round until
    // the paths grow too long; every folder is walked once, under the first
    // path that reaches it.
    if (depth_ == 0) {
        visited_.clear();
        attributes_.clear();
        for (const QString &folder : folders) {
            SubFolder identity;
            if (fileSystem_.folderIdentity(folder, identity))
                firstVisit(identity);
        }
    }
    ++depth_;
    struct Leave {
        int &depth;
        ~Leave() { --depth; }
    } leave{depth_};

    ErrorTrap trap(dialogs_, folderWalkLocation(), title_);
    struct Candidate {
        QString path;
        SubFolder identity;
    };
    std::vector<Candidate> candidates;

    for (qsizetype i = 0; i < folders.size();) {
        const QString folder = folders[i];
        if (folder.size() >= kMaxPathLength) {
            ++i;
            continue;
        }
        trap.step(104, [&] { yield(); });

        // When the attributes cannot be read the listing is tried anyway;
        // it then tells whether the folder is still there.
        bool listIt = true;
        trap.step(106, [&] { listIt = !excluded(folder); });
        bool dropped = false;
        if (listIt) {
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
            for (const SubFolder &sub : subFolders) {
                trap.step(110, [&] { yield(); });
                trap.step(112, [&] {
                    if (sub.name.size() >= kMaxPathLength || HasUnsafeCharacters(sub.name)
                        || sub.name.contains(QLatin1Char('?')) || sub.name == QLatin1String(".")
                        || sub.name == QLatin1String(".."))
                        return;
                    candidates.push_back({folder + sub.name + QLatin1Char('/'), sub});
                });
            }
        }
        // A dropped entry's place is taken by the next one.
        if (!dropped)
            ++i;
    }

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
        if (chosen[c])
            found << candidates[c].path;
    }

    if (recurse && !found.isEmpty())
        trap.step(116, [&] { GetSubDirectories2016(found, true); });

    for (const QString &folder : found) {
        trap.step(118, [&] { yield(); });
        bool keep = true;
        trap.step(120, [&] { keep = !excluded(folder); });
        if (keep)
            folders << folder;
    }
}

void AddFolderFiles(const QStringList &folders, const QString &pattern, FileSystem &fileSystem,
                    const std::function<void(const QStringList &)> &add)
{
    QStringList paths;
    for (const QString &entry : folders) {
        if (entry.isEmpty())
            continue;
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

}  // namespace velmora::filelist
