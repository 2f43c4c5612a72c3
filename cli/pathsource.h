// The drawings of a run, one at a time: the paths of the command line as
// given, every folder among them walked as the window's folder scan walks
// it, then the paths of a --files-from list. Nothing is collected ahead
// beyond one folder's files, so a list of a million paths costs no memory.
#pragma once

#include "options.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <memory>

namespace velmora::cli {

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
    // stream's own buffer.
    PathSource(const Options &options, std::FILE *list);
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
    void walkFolder(const QString &folder);
    void listNextFolder();
    bool readListEntry(QString &path);
    bool fillFromList();
    void take(const QString &path);

    class Disk;
    const Options &options_;
    std::FILE *list_;
    std::unique_ptr<Disk> disk_;  // one per source, so two sources may run at once
    qsizetype nextArgument_ = 0;
    QStringList folders_;        // walked, their files not yet listed
    qsizetype nextFolder_ = 0;
    std::deque<SourceItem> ready_;
    QByteArray pending_;          // read from the list, not yet taken
    qsizetype pendingStart_ = 0;
    bool listEnded_ = false;
};

}  // namespace velmora::cli
