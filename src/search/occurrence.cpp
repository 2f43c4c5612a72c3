#include "search/occurrence.h"

#include <algorithm>
#include <limits>

namespace velmora::search {
namespace {

constexpr int contextUnits = 10;
const QString ellipsis = QStringLiteral("...");

int findIn(QStringView haystack, QStringView needle, int start)
{
    if (needle.isEmpty() || start < 1 || start > haystack.size())
        return 0;
    const qsizetype at = haystack.indexOf(needle, start - 1, Qt::CaseSensitive);
    return at < 0 ? 0 : int(at) + 1;
}

char16_t foldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; }

// findIn for a haystack of ASCII characters, folded as it is compared with
// a folded needle.
int findInAscii(QStringView haystack, QStringView needle, int start)
{
    if (needle.isEmpty() || start < 1 || start > haystack.size())
        return 0;
    const qsizetype length = needle.size();
    for (qsizetype at = start - 1; at + length <= haystack.size(); ++at) {
        qsizetype matched = 0;
        while (matched < length && foldAscii(haystack[at + matched].unicode()) == needle[matched].unicode())
            ++matched;
        if (matched == length)
            return int(at) + 1;
    }
    return 0;
}

// Letters, digits and the underscore make words.
bool isWordCode(char32_t code)
{
    return code == U'_' || QChar::isLetterOrNumber(code);
}

// Whether the units [at, at + length) of `text` (0-based) stand as a whole
// word; a pair of surrogates counts as the one character it encodes.
bool standsAlone(QStringView text, qsizetype at, qsizetype length)
{
    if (at > 0) {
        char32_t before = text[at - 1].unicode();
        if (text[at - 1].isLowSurrogate() && at > 1 && text[at - 2].isHighSurrogate())
            before = QChar::surrogateToUcs4(text[at - 2], text[at - 1]);
        if (isWordCode(before))
            return false;
    }
    const qsizetype end = at + length;
    if (end < text.size()) {
        char32_t after = text[end].unicode();
        if (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate())
            after = QChar::surrogateToUcs4(text[end], text[end + 1]);
        if (isWordCode(after))
            return false;
    }
    return true;
}

}  // namespace

QString foldCase(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            out[i] = c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(char16_t(c.unicode() + 0x20)) : c;
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text[i + 1]);
            char32_t fold = QChar::toCaseFolded(code);
            if (!QChar::requiresSurrogates(fold))
                fold = code;  // keep lengths: a fold into the BMP is not taken
            out[i] = QChar(QChar::highSurrogate(fold));
            out[i + 1] = QChar(QChar::lowSurrogate(fold));
            ++i;
        } else {
            const char32_t fold = QChar::toCaseFolded(char32_t(c.unicode()));
            out[i] = QChar::requiresSurrogates(fold) ? c : QChar(char16_t(fold));
        }
    }
    return folded;
}

QString makeExcerpt(const QString &text, int position, int termLength)
{
    const qsizetype length = text.size();
    const bool textGoesOn = length >= qsizetype(position) + termLength + contextUnits;
    if (position <= contextUnits)
        return textGoesOn ? text.left(termLength + 2 * contextUnits) + ellipsis : text;
    const qsizetype from = position - contextUnits - 1;
    return textGoesOn ? ellipsis + text.mid(from, termLength + 2 * contextUnits) + ellipsis : ellipsis + text.mid(from);
}

bool SearchedText::isAscii()
{
    if (!ascii_)
        ascii_ = std::all_of(text_.cbegin(), text_.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return *ascii_;
}

const QString &SearchedText::in(CaseMode mode)
{
    if (mode == CaseMode::Exact)
        return text_;
    if (!folded_)
        folded_ = foldCase(text_);
    return *folded_;
}

Matcher::Matcher(QStringList terms, CaseMode mode, WordMode words)
    : terms_(std::move(terms)), mode_(mode), words_(words)
{
    if (mode_ == CaseMode::Exact) {
        searched_ = terms_;
    } else {
        searched_.reserve(terms_.size());
        for (const QString &term : std::as_const(terms_))
            searched_ << foldCase(term);
    }
    shortest_ = std::numeric_limits<qsizetype>::max();
    const bool folding = mode_ != CaseMode::Exact;
    bool any = false;
    screens_ = true;
    const auto markAscii = [this](char16_t c) { asciiFirsts_[c >> 6] |= std::uint64_t(1) << (c & 63); };
    for (const QString &term : std::as_const(searched_)) {
        if (term.isEmpty())
            continue;
        shortest_ = std::min(shortest_, term.size());
        any = true;
        const char16_t first = term[0].unicode();
        if (first >= 0x80) {
            // Ignoring case, a letter beyond ASCII may be the fold of another.
            screens_ = screens_ && !folding;
            otherFirsts_.push_back(first);
            continue;
        }
        markAscii(first);
        if (folding && first >= u'a' && first <= u'z')
            markAscii(char16_t(first - 0x20));
    }
    screens_ = screens_ && any;
}

bool Matcher::mayHold(const QString &text) const
{
    const auto *unit = reinterpret_cast<const char16_t *>(text.constData());
    const auto *end = unit + text.size();
    const bool folding = mode_ != CaseMode::Exact;
    for (; unit < end; ++unit) {
        const char16_t c = *unit;
        if (c < 0x80) {
            if (asciiFirsts_[c >> 6] >> (c & 63) & 1)
                return true;
        } else if (folding) {
            // Beyond ASCII a character may fold to an ASCII letter (the
            // Kelvin sign to k): the text is searched in full.
            return true;
        } else if (std::find(otherFirsts_.begin(), otherFirsts_.end(), c) != otherFirsts_.end()) {
            return true;
        }
    }
    return false;
}

int Matcher::find(SearchedText &text, qsizetype index, int start) const
{
    const QString &term = searched_.at(index);
    if (term.isEmpty() || start < 1 || start > text.text().size())
        return 0;
    // Folding keeps lengths: a term longer than what is left cannot be
    // found, and the text need not be folded to know it.
    if (term.size() > text.text().size() - (start - 1))
        return 0;
    // Text of ASCII characters only folds letter by letter: it is searched
    // as it is, without a folded copy.
    const bool inPlace = mode_ != CaseMode::Exact && text.isAscii();
    const QString &searched = inPlace ? text.text() : text.in(mode_);
    const auto search = [&](int from) {
        return inPlace ? findInAscii(searched, term, from) : findIn(searched, term, from);
    };
    if (words_ == WordMode::Anywhere)
        return search(start);
    // Folding keeps lengths and never turns a word character into another
    // kind, so the boundaries are judged on the original text.
    for (int position = search(start); position > 0; position = search(position + 1)) {
        if (standsAlone(text.text(), position - 1, term.size()))
            return position;
    }
    return 0;
}

bool Matcher::forEach(const QString &text,
                      const std::function<bool(qsizetype index, int position, const QString &excerpt)> &onOccurrence) const
{
    // Most texts hold no term, and most of those not even a term's first
    // character: one look at each character tells.
    if (text.size() < shortest_ || (screens_ && !mayHold(text)))
        return true;
    SearchedText searched(text);
    for (qsizetype index = 0; index < terms_.size(); ++index) {
        const int termLength = int(terms_[index].size());
        for (int position = find(searched, index, 1); position > 0;
             position = find(searched, index, position + termLength)) {
            if (!onOccurrence(index, position, makeExcerpt(text, position, termLength)))
                return false;
        }
    }
    return true;
}

}  // namespace velmora::search
