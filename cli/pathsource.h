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
    PathSource(const Options &options, std::FILE *list);
    ~PathSource();

    // The next item; false when there is none left.
    bool next(SourceItem &item);

    // Whether a file name is kept by the extensions of --ext.
    static bool keeps(const QString &name, const QStringList &extensions);

private:
    void walkFolder(const QString &folder);
    void listNextFolder();
    bool readListEntry(QString &path);
    void take(const QString &path);

    class Disk;
    const Options &options_;
    std::FILE *list_;
    std::unique_ptr<Disk> disk_;  // one per source, so two sources may run at once
    qsizetype nextArgument_ = 0;
    QStringList folders_;        // walked, their files not yet listed
    qsizetype nextFolder_ = 0;
    std::deque<SourceItem> ready_;
    char *line_ = nullptr;       // the buffer getdelim grows
    std::size_t lineSize_ = 0;
};

}  // namespace velmora::cli
