// The command line's walk of a folder tree: every folder below it that can
// be read, whatever its name holds and however long its path grows, read
// through the bytes of its names. Breadth-first: the folder's own files,
// then those of its subfolders level by level, the next level in the order
// of the parents and, under one parent, in listing order (letter case
// aside); in each folder its files in listing order. Each folder is walked
// once, under the first path that reaches it (a real folder before a link
// on the same level), so links that lead back up the tree end. Folders of
// the kernel's pseudo file systems (proc, sysfs, devtmpfs, ...) are not
// entered. A folder that cannot be read is reported in its place.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace velmora::cli {

class TreeWalk {
public:
    // What the walk finds: a file to take, or a folder that could not be
    // read (error not empty). Paths are decoded as decodeNativePath does.
    using Found = std::function<void(QString path, QString error)>;
    // Whether a file is taken, by its name's bytes.
    using Takes = std::function<bool(const char *name, qsizetype size)>;

    // root: a folder, as given. stop, when not null, ends the walk when it
    // becomes true.
    TreeWalk(const QByteArray &root, Takes takes, const std::atomic<bool> *stop = nullptr);

    // Reads the next folder and hands what it holds to found; false once
    // every folder has been read (or the walk was stopped).
    bool step(const Found &found);

private:
    struct Folder {
        QByteArray path;
        dev_t device = 0;
    };
    struct Candidate {
        Folder folder;
        ino_t inode = 0;
        bool link = false;
    };

    void start(const Found &found);
    void list(const Folder &folder, const Found &found);
    void nextLevel();

    QByteArray root_;
    Takes takes_;
    const std::atomic<bool> *stop_;
    bool started_ = false;
    std::vector<Folder> level_;
    std::size_t next_ = 0;
    std::vector<Candidate> candidates_;  // of the level after this one
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited_;
};

}  // namespace velmora::cli
