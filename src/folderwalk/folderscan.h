// The folder walk shared by the folder scan, the drop of a folder and the
// sample list: the breadth-first collection of a folder tree and the adding
// of the files found in it.
#pragma once

#include "folderwalk/folderaccess.h"
#include "shell/errortrap.h"
#include "shell/yield.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace velmora {
class Dialogs;
}

namespace velmora::folderwalk {

// Paths of this many characters or more are not walked into.
inline constexpr int kMaxPathLength = 260;

// Whether a folder name holds a character the walk does not handle: a
// control character (U+0000 to U+001F, U+007F to U+009F), "?", or what no
// file name in the system's encoding can hold. File names here are UTF-8,
// which holds every character; a name's bytes that are no valid UTF-8 come
// as lone surrogates (common/nativepath.h), and U+FFFD marks such bytes
// where text was decoded elsewhere, so both count as unsafe. Never fails.
bool HasUnsafeCharacters(const QString &name);

// The location the walk's own error box names.
QString folderWalkLocation();

class FolderWalk {
public:
    // Errors are shown through dialogs, in a box titled title (the
    // application title).
    FolderWalk(Dialogs &dialogs, QString title, FileSystem &fileSystem = diskFileSystem());

    // Appends to folders (each ending in "/") every folder below its entries,
    // breadth-first: the next level in the order of the parents and, under
    // one parent, in listing order; then the deeper levels. Leaves out, with
    // everything below them, hidden system folders (22 or 1046), folders with
    // unsafe or overlong names, folders reached a second time through a link
    // and folders on the kernel's pseudo file systems (an entry of folders
    // itself included); drops from folders, without a box, any entry whose
    // subfolders cannot be listed for lack of permission or that vanished
    // since it was listed. Yields to the message loop once per folder, once
    // per subfolder and once per merged folder, passing over a yield that
    // would come less than a millisecond after the last one (a large tree
    // brings tens of thousands a second).
    void GetSubDirectories2016(QStringList &folders, bool recurse);

    // The folders the last walk left out because their names hold bytes that
    // are no valid UTF-8, each as its full path, in the order they were met.
    // The other reasons to leave a folder out say nothing; these are told
    // to the user, as such a name is what the system holds, not a mistake.
    const QStringList &undecodableFolders() const { return undecodable_; }

private:
    bool excluded(const QString &folder);
    // What excluded() says, or that the folder is gone since it was listed
    // (a process folder that ended, say: nothing the user could act on).
    enum class Look { Walk, Excluded, Gone };
    Look lookAt(const QString &folder);
    bool firstVisit(const SubFolder &identity);
    bool onKernelFileSystem(const QString &folder, std::uint64_t device);

    // The steps of one level of the walk.
    struct Candidate {
        QString path;
        SubFolder identity;
    };
    // Before the top level: forgets the last walk and takes the identities
    // of the given folders, dropping those on kernel file systems.
    void beginWalk(QStringList &folders);
    // The subfolders of every entry of folders that may be walked; entries
    // that vanished or cannot be listed are dropped from folders.
    std::vector<Candidate> listSubFolders(QStringList &folders, ErrorTrap &trap);
    // The first way into each folder among candidates, in walking order.
    QStringList firstWaysIn(const std::vector<Candidate> &candidates);

    Dialogs &dialogs_;
    QString title_;
    FileSystem &fileSystem_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
    // Each folder's attribute value as first read: a folder is tested when
    // its subfolders are listed and again when its level is merged.
    QHash<QString, int> attributes_;
    // The device of each folder taken into the walk, and what is known of
    // devices met: the file system type is looked up only where a folder
    // lies on another device than its parent.
    QHash<QString, std::uint64_t> devices_;
    std::map<std::uint64_t, bool> kernelDevices_;
    int depth_ = 0;
    ThrottledYield yield_;
    QStringList undecodable_;
};

// For each folder of a walked folder list, in order: every file matching
// pattern that is present, whose name does not begin with "~" and whose
// attribute value is not exactly hidden plus archive, joined to its folder
// and cleaned with CleanPath. The paths of one folder are handed to add
// together, in order (nothing else runs between them). Yields to the message
// loop before listing a folder, passing over a yield that would come less
// than a millisecond after the last one.
void AddFolderFiles(const QStringList &folders, const QString &pattern, FileSystem &fileSystem,
                    const std::function<void(const QStringList &)> &add);

}  // namespace velmora::folderwalk
