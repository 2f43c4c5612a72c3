// The results as text: the tab-separated text file and the aligned clipboard
// copy. Both read the live results list by position and yield to the message
// loop while they build, so a list emptied meanwhile makes the next read
// fail with the list's out-of-range error, which reaches the caller.
#pragma once

#include <QString>

namespace velmora::results {

class ResultsModel;

// The content of the results text file: a header line naming the columns
// whose first-row field is filled, then one line per row; every written field
// is followed by a TAB, every line by CR LF, and empty fields are left out.
// Throws the out-of-range error for an empty list.
QString ResultsFileText(const ResultsModel &list);

// Writes the results text file for the list to path (see WriteTextFile).
void SaveListAsText(const ResultsModel &list, const QString &path);

// Replaces the file at path with text in Windows-1252 ("?" for characters the
// code page cannot hold). The text goes to a temporary file in the same
// folder, which is then renamed into place, so a failure (full disk, no
// permission) leaves any earlier file untouched. Throws AppError on failure.
void WriteTextFile(const QString &text, const QString &path);

// The clipboard copy of the ticked rows: every field padded to the widest
// field of its column over all rows, fields joined by TAB, trailing spaces
// trimmed, CR LF after each line, no header. Empty for an empty list.
QString ClipboardText(const ResultsModel &list);

// Where clipboard copies go. Each call may fail, as when another program
// holds the clipboard; it is then tried again.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool clear() = 0;
    virtual bool setText(const QString &text) = 0;  // plain text
};

// The attempts a clipboard step makes before it gives up.
inline constexpr int kClipboardAttempts = 1000;

// Empties the clipboard; a failure after the last attempt is dropped.
void ClearClipboard(Clipboard &clipboard);
// Puts text on the clipboard as plain text; whether the last attempt worked.
bool SetClipboardText(Clipboard &clipboard, const QString &text);

// Puts the clipboard copy of the list on the clipboard, replacing what it
// held. An empty list leaves the clipboard alone.
void CopyListToClipboard(const ResultsModel &list, Clipboard &clipboard);

}  // namespace velmora::results
