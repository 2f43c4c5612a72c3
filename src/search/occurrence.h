// The occurrence search and the excerpt rule of a search run, shared by the
// window's run (which calls them step by step) and the command line.
//
// Positions count from 1 in UTF-16 code units. Occurrences are found left to
// right and never overlap. Ignoring case compares simple Unicode case
// foldings code point by code point, so lengths never change (Σ, σ and ς
// match one another; ß does not match ss).
#pragma once

#include <QString>
#include <QStringView>

#include <functional>

namespace velmora::search {

enum class CaseMode { Exact, IgnoreCase };

// The 1-based position of the first occurrence of `term` in `text` at or
// after the 1-based `start`; 0 when there is none, when `start` lies beyond
// the end of the text, or when the term is empty.
int findOccurrence(const QString &text, const QString &term, int start, CaseMode mode);

// The excerpt shown for the occurrence of a term of `termLength` units at the
// 1-based `position`: up to ten units either side, with "..." where the text
// goes on.
QString makeExcerpt(const QString &text, int position, int termLength);

// Calls `onOccurrence(position, excerpt)` for every occurrence of `term` in
// `text`, left to right; the text is case-folded once for the whole walk.
// The callback returns false to stop early.
void forEachOccurrence(const QString &text, const QString &term, CaseMode mode,
                       const std::function<bool(int position, const QString &excerpt)> &onOccurrence);

// The simple case folding of every code point of `text`; same length.
QString foldCase(QStringView text);

}  // namespace velmora::search
