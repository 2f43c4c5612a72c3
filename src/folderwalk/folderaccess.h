// What the folder walk and the file sources read of the disk: attribute
// values, folder listings and the file-present test.
//
// Attribute values follow the Windows numbering the rest of the program
// tests against (hidden system folders are 22, hidden archive files 34).
// POSIX has no such attributes, so one function maps its facts onto them:
// read-only when the owner may not write, hidden when the name begins with
// ".", directory and archive (a regular file) from the file type, reparse
// point for a symbolic link. The system bit is never set here.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace velmora::folderwalk {

namespace attribute {
inline constexpr int ReadOnly = 1;
inline constexpr int Hidden = 2;
inline constexpr int System = 4;
inline constexpr int Directory = 16;
inline constexpr int Archive = 32;
inline constexpr int ReparsePoint = 1024;
}  // namespace attribute

// Folders with exactly these values are not walked; files with exactly this
// value are not added.
inline constexpr int kHiddenSystemFolder = attribute::Directory | attribute::System | attribute::Hidden;  // 22
inline constexpr int kHiddenSystemLinkFolder = kHiddenSystemFolder | attribute::ReparsePoint;           // 1046
inline constexpr int kHiddenArchiveFile = attribute::Hidden | attribute::Archive;                       // 34

// The attribute value of a path. Throws AppError 53 (file not found) or 76
// (path not found) when the path cannot be read.
int FileAttributes(const QString &path);

// Whether path names an existing file the system lets us reach: a regular
// file, or a link to one. Folders, missing paths, refused paths and special
// files (pipes, devices, sockets, which reading could block on or never
// finish) give false. Never fails.
bool IsFilePresent(const QString &path);

// Whether name matches a file-name pattern: "*" any run of characters, "?"
// one character, letter case ignored. A pattern ending in ".*" also matches
// names without that dot, so "*.*" matches every name.
bool MatchesFilePattern(const QString &name, const QString &pattern);

// The order of names in a listing: letter case aside, as the Windows file
// system lists them, and names that differ only in case in a fixed order.
bool ListingOrder(const QString &a, const QString &b);

// The names of the files of folder that match pattern and pass
// IsFilePresent, hidden files included, no folders. Names come sorted
// letter case aside, as the Windows file system lists them (the order of a
// POSIX directory listing is arbitrary). A folder that cannot be listed
// gives no names.
QStringList ListFolderFiles(const QString &folder, const QString &pattern);

// One subfolder found by a listing, with the identity of the folder it
// leads to (links followed), so a walk can tell when it comes back.
struct SubFolder {
    QString name;
    std::uint64_t device = 0;  // 0 and 0: unknown
    std::uint64_t inode = 0;
    bool link = false;         // reached through a symbolic link
};

// One file found by a listing, present, and whether its attribute value is
// exactly hidden plus archive (the files the walk leaves out).
struct ListedFile {
    QString name;
    bool hiddenArchive = false;
};

// The disk as the walk sees it. The walk reads everything through one of
// these, so tests can stand in attribute values and failures that POSIX
// cannot produce (a system bit, a refused folder while running as root).
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // As FileAttributes.
    virtual int attributes(const QString &path);

    // Whether path is the root of the file system.
    virtual bool isRootFolder(const QString &path);

    // The subfolders of folder (links to folders included), sorted as
    // ListFolderFiles sorts. Throws AppError 70 (permission denied) or 76
    // (path not found) when the folder cannot be listed, another AppError
    // for other failures.
    virtual std::vector<SubFolder> subFolders(const QString &folder);

    // The files of folder that match pattern and are present, sorted; empty
    // when the folder cannot be listed.
    virtual std::vector<ListedFile> files(const QString &folder, const QString &pattern);

    // The identity of a folder, links followed; false when it cannot be read.
    virtual bool folderIdentity(const QString &folder, SubFolder &identity);

    // Whether folder, which lies on the device with the given number (as
    // its identity says), is on one of the kernel's pseudo file systems
    // (proc, sysfs, ...; see pseudofs.h), told by the file system's type.
    virtual bool inKernelFileSystem(const QString &folder, std::uint64_t device);

    // For the life of a scan: the other entries a folder's listing of
    // subfolders came across are kept, and the later listing of that
    // folder's files takes them instead of reading the folder again, so a
    // tree is read once. What each entry is still gets looked at then,
    // wherever the listing alone cannot tell. Scopes may nest; the kept
    // entries go when the last one ends.
    class ScanScope {
    public:
        explicit ScanScope(FileSystem &fileSystem) : fileSystem_(fileSystem) { ++fileSystem_.scans_; }
        ~ScanScope();
        ScanScope(const ScanScope &) = delete;
        ScanScope &operator=(const ScanScope &) = delete;

    private:
        FileSystem &fileSystem_;
    };

private:
    struct KeptEntry {
        QByteArray name;
        unsigned char type;  // as the directory listing gives it
    };
    int scans_ = 0;
    QHash<QString, std::vector<KeptEntry>> kept_;
};

// The real disk.
FileSystem &diskFileSystem();

}  // namespace velmora::folderwalk
