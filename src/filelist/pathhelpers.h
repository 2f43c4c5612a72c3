// Path helpers the file sources share.
#pragma once

#include <QString>

namespace velmora::filelist {

// Collapses doubled separators left by joining a folder that already ends in
// one with a name: every pair of consecutive separators becomes one, in one
// pass from left to right, so three become two and four become two.
QString CleanPath(const QString &path);

// Whether the path's last-modified time can be read. Never fails.
bool PathExists(const QString &path);

}  // namespace velmora::filelist
