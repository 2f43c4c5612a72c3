// Search-set list files: text in UTF-8 or Windows-1252, one search set per
// line.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace velmora {
class Dialogs;
}

namespace velmora::search {

// The longest line a list file may hold, in bytes.
inline constexpr qsizetype kMaxListLine = 1024 * 1024;

// The lines of the file at path, decoded from UTF-8 when its bytes are valid
// UTF-8 (a byte-order mark dropped), else from Windows-1252. A line ends at
// CR LF, a lone LF or a lone CR; a break at the very end adds no empty last
// line, and an empty file gives one empty line. Throws AppError when the file
// cannot be read or a line is longer than kMaxListLine.
QStringList ReadTextLines(const QString &path);

// The same for a file already open for reading.
QStringList ReadTextLines(QFile &file);

// The search sets the lines hold: every line that is more than spaces,
// exactly as written (its own spaces included).
QStringList listFileEntries(const QStringList &lines);

// The search sets of the list file at path, to be appended after the list's
// own. A path that does not exist shows "File not found" (titled with
// title) and gives none. Throws AppError when the file exists but cannot be
// read.
QStringList LoadListFile(const QString &path, Dialogs &dialogs, const QString &title);

}  // namespace velmora::search
