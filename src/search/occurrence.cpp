#include "search/occurrence.h"

namespace velmora::search {
namespace {

constexpr int contextUnits = 10;
const QString ellipsis = QStringLiteral("...");

// The window's run asks for one occurrence at a time in the same shape text;
// the folded form of the last text is kept per thread so each step does not
// fold the text again. Holding the text keeps its buffer alive, so the same
// data pointer always means the same text.
struct FoldedText {
    QString source;
    QString folded;
};

const QString &foldedCached(const QString &text)
{
    thread_local FoldedText cache;
    if (cache.source.constData() != text.constData() || cache.source.size() != text.size()) {
        cache.folded = foldCase(text);
        cache.source = text;
    }
    return cache.folded;
}

int findIn(QStringView haystack, QStringView needle, int start)
{
    if (needle.isEmpty() || start < 1 || start > haystack.size())
        return 0;
    const qsizetype at = haystack.indexOf(needle, start - 1, Qt::CaseSensitive);
    return at < 0 ? 0 : int(at) + 1;
}

}  // namespace

QString foldCase(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text[i];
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

int findOccurrence(const QString &text, const QString &term, int start, CaseMode mode)
{
    if (term.isEmpty() || start < 1 || start > text.size())
        return 0;
    if (mode == CaseMode::Exact)
        return findIn(text, term, start);
    return findIn(foldedCached(text), foldCase(term), start);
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

void forEachOccurrence(const QString &text, const QString &term, CaseMode mode,
                       const std::function<bool(int position, const QString &excerpt)> &onOccurrence)
{
    if (term.isEmpty() || text.isEmpty())
        return;
    const bool exact = mode == CaseMode::Exact;
    const QString haystack = exact ? text : foldCase(text);
    const QString needle = exact ? term : foldCase(term);
    const int termLength = int(term.size());
    for (int position = findIn(haystack, needle, 1); position > 0;
         position = findIn(haystack, needle, position + termLength)) {
        if (!onOccurrence(position, makeExcerpt(text, position, termLength)))
            return;
    }
}

}  // namespace velmora::search
