// Path helpers the file sources share.
#pragma once

#include <QString>

namespace velmora::folderwalk {

// Cleans a path joined from a folder, a separator and a name: every pair of
// consecutive separators becomes one, in one pass from left to right, so
// three become two and four become two. A folder that already ends in a
// separator (the root) thus gives a single separator after it.
//
// On Windows a path that begins with a separator is a network path: its
// leading run, however long, becomes exactly two separators and the pair
// rule applies to the rest. POSIX paths have no such form.
QString CleanPath(const QString &path);

// Whether the path's last-modified time can be read. Never fails.
bool PathExists(const QString &path);

}  // namespace velmora::folderwalk
