// The folder walk shared by the folder scan, the drop of a folder and the
// sample list: the breadth-first collection of a folder tree and the adding
// of the files found in it.
#pragma once

#include "folderaccess.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <utility>

namespace velmora {
class Dialogs;
}

namespace velmora::filelist {

// Paths of this many characters or more are not walked into.
inline constexpr int kMaxPathLength = 260;

// Whether a folder name holds a character the walk does not handle: taken as
// its Windows-1252 code, a control character, a code from 127 to 159, or "?"
// (which every character outside the code page becomes). Never fails.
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
    // unsafe or overlong names, and folders reached a second time through a
    // link; drops from folders any entry whose subfolders cannot be listed
    // for lack of permission or because it vanished. Yields to the message
    // loop once per folder, once per subfolder and once per merged folder.
    void GetSubDirectories2016(QStringList &folders, bool recurse);

private:
    bool excluded(const QString &folder);
    bool firstVisit(const SubFolder &identity);

    Dialogs &dialogs_;
    QString title_;
    FileSystem &fileSystem_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
    int depth_ = 0;
};

// For each folder of a walked folder list, in order: every file matching
// pattern that is present, whose name does not begin with "~" and whose
// attribute value is not exactly hidden plus archive, joined to its folder,
// cleaned with CleanPath and handed to add.
void AddFolderFiles(const QStringList &folders, const QString &pattern, FileSystem &fileSystem,
                    const std::function<void(const QString &)> &add);

}  // namespace velmora::filelist
