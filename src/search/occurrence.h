// The occurrence search and the excerpt rule of a search run, shared by the
// window's run (which asks for one occurrence at a time) and the command line
// (which walks every occurrence of a shape at once).
//
// Positions count from 1 in UTF-16 code units. Occurrences are found left to
// right and never overlap. Ignoring case compares simple Unicode case
// foldings code point by code point, so lengths never change (Σ, σ and ς
// match one another; ß does not match ss).
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::search {

enum class CaseMode { Exact, IgnoreCase };

// Whether an occurrence must stand as a whole word: the characters just
// before and after it are no letters, digits or underscores (or are the
// text's ends).
enum class WordMode { Anywhere, WholeWords };

// The excerpt shown for the occurrence of a term of `termLength` units at the
// 1-based `position`: up to ten units either side, with "..." where the text
// goes on.
QString makeExcerpt(const QString &text, int position, int termLength);

// The simple case folding of every code point of `text`; same length.
QString foldCase(QStringView text);

// A shape text as the search reads it. Ignoring case, its folded form is made
// the first time it is needed and then serves every term and every step.
class SearchedText {
public:
    explicit SearchedText(QString text) : text_(std::move(text)) {}

    const QString &text() const { return text_; }
    // The text as compared under `mode`.
    const QString &in(CaseMode mode);
    // Whether the text holds only ASCII characters.
    bool isAscii();

private:
    QString text_;
    std::optional<QString> folded_;
    std::optional<bool> ascii_;
};

// The terms of a search run and its case mode, made once per run: ignoring
// case, every term is folded here and never again. Holds nothing else, so
// one matcher serves any number of threads at once.
class Matcher {
public:
    Matcher(QStringList terms, CaseMode mode, WordMode words = WordMode::Anywhere);

    CaseMode caseMode() const { return mode_; }
    const QStringList &terms() const { return terms_; }

    // The 1-based position of the first occurrence of the term at `index` in
    // `text` at or after the 1-based `start`; 0 when there is none, when
    // `start` lies beyond the end of the text, or when the term is empty.
    int find(SearchedText &text, qsizetype index, int start) const;

    // Calls `onOccurrence(index, position, excerpt)` for every occurrence of
    // every term in `text`: term by term in their order, each left to right.
    // The callback returns false to stop; then so does this.
    bool forEach(const QString &text,
                 const std::function<bool(qsizetype index, int position, const QString &excerpt)> &onOccurrence) const;

private:
    QStringList terms_;
    QStringList searched_;  // the terms as compared: folded when ignoring case
    CaseMode mode_;
    WordMode words_;
    // The length of the shortest term that can be found: a text shorter than
    // it holds none (folding keeps lengths).
    qsizetype shortest_ = 0;
    // The terms' first units as compared; a text holding none of them holds
    // no term. Ignoring case, only when each is ASCII (screens_), each in
    // both cases. ASCII ones by bit, the others listed.
    std::uint64_t asciiFirsts_[2] = {};
    std::vector<char16_t> otherFirsts_;
    bool screens_ = false;

    bool mayHold(const QString &text) const;
};

}  // namespace velmora::search
