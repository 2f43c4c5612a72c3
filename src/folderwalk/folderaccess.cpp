/*
 * Reads the disk for the walk: POSIX stat facts become Windows-style attribute values, and folder
 * listings come from opendir and readdir, sorted by ListingOrder. Inside a ScanScope, subFolders
 * keeps each folder's non-folder entries in kept_, keyed by the path without trailing separators.
 * files takes those entries and erases them instead of reading the folder again, so a tree is read
 * once when each folder's subfolders are listed before its files. When the last scope ends,
 * entries that files never took are dropped.
 */
#include "folderwalk/folderaccess.h"

#include "common/nativepath.h"
#include "folderwalk/pseudofs.h"
#include "shell/apperror.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::folderwalk {
namespace {

// The path without trailing separators; a path made only of separators is
// the root.
QString withoutTrailingSeparators(const QString &path)
{
    qsizetype end = path.size();
    // The loop stops at one character, so "/" and "///" both stay "/"; "a/b//" becomes "a/b", and
    // an empty path stays empty.
    while (end > 1 && path[end - 1] == QLatin1Char('/'))
        --end;
    return path.left(end);
}

bool isHiddenName(QStringView name)
{
    return name.startsWith(QLatin1Char('.'));
}

QStringView lastComponent(const QString &path)
{
    // With no "/", lastIndexOf gives -1, and the whole path is the last component.
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

AppError listingError(int error, const QString &folder)
{
    // Permission and not-found errors get the numbers the walk treats as "cannot be listed" and
    // drops quietly; any other errno becomes error 75 with the system's text.
    switch (error) {
    case EACCES:
    case EPERM:
        return errors::permissionDenied();
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return errors::pathNotFound();
    default:
        // Path/file access error, with the system's reason.
        return AppError(75, QStringLiteral("Path/File access error: ") + common::displayPath(folder) + QStringLiteral(" (")
                                + QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char(')'));
    }
}

int typeAndModeAttributes(const struct stat &info)
{
    // Example: a regular file with mode 0444 gives Archive 32 plus ReadOnly 1, which is 33. Pipes,
    // devices and sockets get no type bit.
    int value = 0;
    if (S_ISDIR(info.st_mode))
        value |= attribute::Directory;
    else if (S_ISREG(info.st_mode))
        value |= attribute::Archive;
    if (!(info.st_mode & S_IWUSR))
        value |= attribute::ReadOnly;
    return value;
}

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A character with its letter case folded; plain ASCII without a call.
inline char16_t folded(QChar c)
{
    const char16_t u = c.unicode();
    // ASCII needs no call: "A" to "Z" move up by 32 to lower case, and everything else below 0x80
    // stays as it is.
    if (u < 0x80)
        return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
    return c.toCaseFolded().unicode();
}

bool isDotEntry(const char *name)
{
    // Only the exact names "." and ".." match; ".hidden" or "..x" do not.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Matching with "*" and "?", letter case folded. Backtracks only to the
// last "*", so it runs in linear time for the patterns people type.
bool globMatch(QStringView name, QStringView pattern)
{
    // Example: "ab.txt" against "*.txt": the star records positions 0 and 0; each mismatch moves
    // starN on one place and retries from just after the star, until the "." at name position 2
    // lines up and the rest matches. A "*" or "?" inside the name is just a character.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n]
                       || folded(pattern[p]) == folded(name[n]))) {
            ++n;
            ++p;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

}  // namespace

int FileAttributes(const QString &path)
{
    const QString clean = withoutTrailingSeparators(path);
    const QByteArray native = common::nativePath(clean);
    struct stat link {};
    // lstat judges a link itself, not its target. An empty path is reported as file not found
    // without reading errno.
    if (clean.isEmpty() || ::lstat(native.constData(), &link) != 0) {
        if (errno == ENOENT || clean.isEmpty())
            throw errors::fileNotFound();
        // EACCES gives permission denied; every other failure gives path not found.
        throw errno == EACCES ? errors::permissionDenied() : errors::pathNotFound();
    }
    int value = 0;
    struct stat target = link;
    if (S_ISLNK(link.st_mode)) {
        value |= attribute::ReparsePoint;
        // A dangling link keeps the link's own facts: no type bit.
        if (::stat(native.constData(), &target) != 0)
            target = link;
    }
    // Example: a link to a writable folder named ".cache" gives 1024 + 16 + 2, which is 1042.
    value |= typeAndModeAttributes(target);
    if (isHiddenName(lastComponent(clean)))
        value |= attribute::Hidden;
    return value;
}

bool IsFilePresent(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat info {};
    // stat follows links, so a link to a regular file counts and a dangling link does not.
    return ::stat(common::nativePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ListingOrder(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = folded(a[i]), y = folded(b[i]);
        if (x != y)
            return x < y;
    }
    // On a folded tie, the shorter name comes first. Names of equal length that differ only in
    // case fall back to code-unit order, so "README" sorts before "Readme".
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

bool MatchesFilePattern(const QString &name, const QString &pattern)
{
    // "*.*" and "*" match without a scan. Through the ".*" rule, "report.*" also matches "report".
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*") || globMatch(name, pattern))
        return true;
    return pattern.endsWith(QLatin1String(".*")) && globMatch(name, QStringView(pattern).chopped(2));
}

QStringList ListFolderFiles(const QString &folder, const QString &pattern)
{
    QStringList names;
    // Reads through the shared disk object. The hiddenArchive flag is ignored here, so hidden
    // files stay in.
    for (ListedFile &file : diskFileSystem().files(folder, pattern))
        names << std::move(file.name);
    return names;
}

int FileSystem::attributes(const QString &path)
{
    return FileAttributes(path);
}

bool FileSystem::isRootFolder(const QString &path)
{
    // "/" and "//" are the root; an empty path is not.
    return !path.isEmpty() && withoutTrailingSeparators(path) == QLatin1String("/");
}

bool FileSystem::folderIdentity(const QString &folder, SubFolder &identity)
{
    struct stat info {};
    // Links are followed; anything that is not a directory has no folder identity.
    if (::stat(common::nativePath(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    identity.device = std::uint64_t(info.st_dev);
    identity.inode = std::uint64_t(info.st_ino);
    return true;
}

bool FileSystem::inKernelFileSystem(const QString &folder, std::uint64_t device)
{
    return !kernelFileSystemType(dev_t(device), common::nativePath(folder)).isEmpty();
}

std::vector<SubFolder> FileSystem::subFolders(const QString &folder)
{
    DirHandle dir(::opendir(common::nativePath(folder).constData()));
    // errno from opendir is turned into the error numbers by listingError.
    if (!dir)
        throw listingError(errno, folder);
    const int fd = ::dirfd(dir.get());
    std::vector<SubFolder> found;
    std::vector<KeptEntry> *others = nullptr;
    // Entries are kept only inside a ScanScope. Clearing first makes a second listing of the same
    // folder replace its kept entries rather than add to them.
    if (scans_ > 0) {
        others = &kept_[withoutTrailingSeparators(folder)];
        others->clear();
    }
    while (const dirent *entry = ::readdir(dir.get())) {
        if (isDotEntry(entry->d_name))
            continue;
        // Only directories, links and unknown types can lead to a folder; fstatat with flags 0
        // follows links. Links to files and dangling links are kept for files.
        const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
        struct stat info {};
        if (!maybeFolder || ::fstatat(fd, entry->d_name, &info, 0) != 0 || !S_ISDIR(info.st_mode)) {
            if (others)
                others->push_back({QByteArray(entry->d_name), entry->d_type});
            continue;
        }
        SubFolder sub;
        // A name whose bytes are no valid UTF-8 holds them as escaped bytes;
        // the walk's character check leaves such a folder out.
        sub.name = common::decodeNativePath(entry->d_name, qsizetype(std::strlen(entry->d_name)));
        sub.device = std::uint64_t(info.st_dev);
        sub.inode = std::uint64_t(info.st_ino);
        struct stat own {};
        // For an unknown type, a no-follow look tells whether the entry itself is a link.
        sub.link = entry->d_type == DT_LNK
                   || (entry->d_type == DT_UNKNOWN && ::fstatat(fd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0
                       && S_ISLNK(own.st_mode));
        found.push_back(std::move(sub));
    }
    // readdir order is arbitrary, so the order is fixed here.
    std::sort(found.begin(), found.end(),
              [](const SubFolder &a, const SubFolder &b) { return ListingOrder(a.name, b.name); });
    return found;
}

std::vector<ListedFile> FileSystem::files(const QString &folder, const QString &pattern)
{
    std::vector<ListedFile> found;
    const QByteArray native = common::nativePath(folder);
    DirHandle dir;
    std::vector<KeptEntry> entries;
    int fd = -1;
    // Kept entries are taken once; the erase makes a second call for the same folder read the disk
    // again. On this path fd stays -1 until an entry needs a look.
    if (const auto kept = kept_.find(withoutTrailingSeparators(folder)); kept != kept_.end()) {
        entries = std::move(*kept);
        kept_.erase(kept);
    } else {
        dir.reset(::opendir(native.constData()));
        if (!dir)
            return found;
        fd = ::dirfd(dir.get());
        while (const dirent *entry = ::readdir(dir.get())) {
            // Only known directories are skipped; unknown types and links are checked below.
            if (!isDotEntry(entry->d_name) && entry->d_type != DT_DIR)
                entries.push_back({QByteArray(entry->d_name), entry->d_type});
        }
    }
    // Without search permission on the folder its files cannot be reached,
    // though their names can be listed.
    if (::faccessat(fd >= 0 ? fd : AT_FDCWD, fd >= 0 ? "." : native.constData(), X_OK, 0) != 0)
        return found;
    // Kept entries need the folder opened only when one of them has to be
    // looked at.
    struct FdCloser {
        int fd = -1;
        ~FdCloser()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } opened;
    // Opens the folder on first need; opened's destructor closes it at any return. If opening
    // fails, it yields -1 and the entry is skipped.
    const auto folderFd = [&] {
        if (fd < 0)
            fd = opened.fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return fd;
    };

    QString name;
    for (const KeptEntry &entry : entries) {
        name = common::decodeNativePath(entry.name);
        if (!MatchesFilePattern(name, pattern))
            continue;
        // The listing already says what a plain file is; only a hidden one
        // needs its mode (a read-only bit makes it more than hidden plus
        // archive), and only links and unknown types need a look at what
        // they are. A large tree is mostly plain files: no call per file.
        const bool hidden = isHiddenName(name);
        // A plain, non-hidden regular file is taken without a stat call.
        if (entry.type == DT_REG && !hidden) {
            found.push_back({name, false});
            continue;
        }
        struct stat info {};
        // The first look does not follow links, so a link is seen as one; the second, following
        // it, skips dangling links.
        if (folderFd() < 0 || ::fstatat(fd, entry.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        int value = 0;
        if (S_ISLNK(info.st_mode)) {
            value |= attribute::ReparsePoint;
            if (::fstatat(fd, entry.name.constData(), &info, 0) != 0)
                continue;
        }
        // Folders, pipes, devices and sockets found among unknown or link entries are left out.
        if (!S_ISREG(info.st_mode))
            continue;
        value |= typeAndModeAttributes(info);
        if (hidden)
            value |= attribute::Hidden;
        // Example: ".notes" with mode 0644 gives 32 + 2, which is 34, and is flagged; with mode
        // 0444 it gives 35, and a hidden link to a file gives 1058, so neither is flagged.
        found.push_back({name, value == kHiddenArchiveFile});
    }
    std::sort(found.begin(), found.end(),
              [](const ListedFile &a, const ListedFile &b) { return ListingOrder(a.name, b.name); });
    return found;
}

FileSystem::ScanScope::~ScanScope()
{
    // Only the outermost scope's end clears the kept entries.
    if (--fileSystem_.scans_ == 0)
        fileSystem_.kept_.clear();
}

FileSystem &diskFileSystem()
{
    // A function-local static, made on the first call and shared by every caller, so the kept
    // entries of one scan are shared as well.
    static FileSystem disk;
    return disk;
}

}  // namespace velmora::folderwalk
