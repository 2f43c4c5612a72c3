#include "search/occurrence.h"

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

QString makeExcerpt(const QString &text, int position, int termLength)
{
    const qsizetype length = text.size();
    const bool textGoesOn = length >= qsizetype(position) + termLength + contextUnits;
    if (position <= contextUnits)
        return textGoesOn ? text.left(termLength + 2 * contextUnits) + ellipsis : text;
    const qsizetype from = position - contextUnits - 1;
    return textGoesOn ? ellipsis + text.mid(from, termLength + 2 * contextUnits) + ellipsis : ellipsis + text.mid(from);
}

const QString &SearchedText::in(CaseMode mode)
{
    if (mode == CaseMode::Exact)
        return text_;
    if (!folded_)
        folded_ = foldCase(text_);
    return *folded_;
}

Matcher::Matcher(QStringList terms, CaseMode mode) : terms_(std::move(terms)), mode_(mode)
{
    if (mode_ == CaseMode::Exact) {
        searched_ = terms_;
        return;
    }
    searched_.reserve(terms_.size());
    for (const QString &term : std::as_const(terms_))
        searched_ << foldCase(term);
}

int Matcher::find(SearchedText &text, qsizetype index, int start) const
{
    const QString &term = searched_.at(index);
    if (term.isEmpty() || start < 1 || start > text.text().size())
        return 0;
    return findIn(text.in(mode_), term, start);
}

bool Matcher::forEach(const QString &text,
                      const std::function<bool(qsizetype index, int position, const QString &excerpt)> &onOccurrence) const
{
    if (text.isEmpty())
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
