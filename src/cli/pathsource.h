// The drawings of a run, one at a time: the paths of the command line as
// given, every folder among them walked (see treewalk.h), then the paths of
// a --files-from list. Nothing is collected ahead beyond one folder's
// files, so a list of a million paths costs no memory. Paths are held as
// decodeNativePath gives them.
#pragma once

#include "cli/options.h"
#include "cli/treewalk.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <deque>
#include <optional>

namespace velmora::cli {

// The longest entry of a --files-from list, in bytes (PATH_MAX), and the
// longest run of empty entries: past either the list is read no further.
inline constexpr qsizetype kMaxListEntry = 4096;

// One thing the run goes through in order: a drawing to read, or a folder
// that could not be read (reported in its place among the drawings).
struct SourceItem {
    QString path;
    QString error;  // not empty: a folder that could not be read, and why
};

class PathSource {
public:
    // list: the open --files-from stream, or null; it stays the caller's.
    // The list is read through its file descriptor, never through the
    // stream's own buffer. stop, when not null, ends the walk of a folder
    // and a wait for the list as soon as it becomes true (next() then
    // gives no more).
    PathSource(const Options &options, std::FILE *list, const std::atomic<bool> *stop = nullptr);
    ~PathSource();

    // The next item; false when there is none left. Waits for the list
    // when its next path has not come yet.
    bool next(SourceItem &item);

    // Whether next() answers without waiting for a list that is still
    // being written (a pipe): the run then writes what it has first.
    bool ready() const;

    // Whether a file name is kept by the extensions of --ext.
    static bool keeps(const QString &name, const QStringList &extensions);

private:
    bool keeps(const char *name, qsizetype size) const;
    bool stopped() const { return stop_ && stop_->load(); }
    bool readListEntry(QString &path);
    bool fillFromList();
    void endList(const QString &message);
    void take(const QString &path);

    const Options &options_;
    std::FILE *list_;
    const std::atomic<bool> *stop_;
    QList<QByteArray> plainExtensions_;  // ".ext" in lower case, when every extension is plain ASCII
    qsizetype nextArgument_ = 0;
    std::optional<TreeWalk> walk_;  // of the folder being walked
    std::deque<SourceItem> ready_;
    QByteArray pending_;          // read from the list, not yet taken
    qsizetype pendingStart_ = 0;
    qsizetype emptyRun_ = 0;      // bytes of empty entries since the last path
    bool listEnded_ = false;
};

}  // namespace velmora::cli
