// The occurrence search and the excerpt rule, step by step as the window's
// run uses them and as the walk the command line uses.
#include "search/occurrence.h"

#include "gtest_qt.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::search {
namespace {

const QString digitsAndLetters = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// One step of the window's run: a matcher of the one term, asked once.
int findOccurrence(const QString &text, const QString &term, int start, CaseMode mode)
{
    SearchedText searched(text);
    return Matcher({term}, mode).find(searched, 0, start);
}

struct ExcerptCase {
    QString text;
    QString term;
    int position;
    QString excerpt;
};

TEST(Excerpt, FollowsTheRuleToTheCharacter)
{
    const ExcerptCase cases[] = {
        // past position 10 with more than ten characters after: cut both sides
        {digitsAndLetters, QStringLiteral("KLM"), 21, QStringLiteral("...ABCDEFGHIJKLMNOPQRSTUVW...")},
        // past position 10 near the end: cut on the left only
        {digitsAndLetters, QStringLiteral("XYZ"), 34, QStringLiteral("...NOPQRSTUVWXYZ")},
        // within the first ten: from the start, term + 20 characters, then dots
        {digitsAndLetters, QStringLiteral("234"), 3, QStringLiteral("0123456789ABCDEFGHIJKLM...")},
        {QStringLiteral("abc"), QStringLiteral("b"), 2, QStringLiteral("abc")},
        // the trailing dots follow the length test, not whether anything was cut
        {QStringLiteral("abcdefghijklmn"), QStringLiteral("abc"), 1, QStringLiteral("abcdefghijklmn...")},
        {QStringLiteral("abcdefghijklm"), QStringLiteral("abc"), 1, QStringLiteral("abcdefghijklm")},
        // the borders of the rule: position 10 and 11, exactly 10 and 11 after
        {QStringLiteral("123456789Xabcdefghij"), QStringLiteral("X"), 10, QStringLiteral("123456789Xabcdefghij")},
        {QStringLiteral("123456789Xabcdefghijk"), QStringLiteral("X"), 10, QStringLiteral("123456789Xabcdefghijk...")},
        {QStringLiteral("0123456789Xabcdefghij"), QStringLiteral("X"), 11, QStringLiteral("...0123456789Xabcdefghij")},
        {QStringLiteral("0123456789Xabcdefghijk"), QStringLiteral("X"), 11, QStringLiteral("...0123456789Xabcdefghij...")},
        // line breaks are characters like any other
        {QStringLiteral("line one\nline two"), QStringLiteral("two"), 15, QStringLiteral("... one\nline two")},
    };
    for (const ExcerptCase &c : cases) {
        ASSERT_EQ(findOccurrence(c.text, c.term, 1, CaseMode::Exact), c.position) << c.text.toStdString();
        EXPECT_EQ(makeExcerpt(c.text, c.position, int(c.term.size())), c.excerpt) << c.text.toStdString();
    }
}

TEST(FindOccurrence, StepsLeftToRightWithoutOverlap)
{
    const QString text = QStringLiteral("aaaa");
    const QString term = QStringLiteral("aa");
    std::vector<int> found;
    for (int at = findOccurrence(text, term, 1, CaseMode::Exact); at > 0;
         at = findOccurrence(text, term, at + int(term.size()), CaseMode::Exact))
        found.push_back(at);
    EXPECT_EQ(found, (std::vector<int>{1, 3}));
}

TEST(FindOccurrence, StartPositionsAndEmptyTerms)
{
    const QString text = QStringLiteral("abcabc");
    EXPECT_EQ(findOccurrence(text, QStringLiteral("abc"), 2, CaseMode::Exact), 4);
    EXPECT_EQ(findOccurrence(text, QStringLiteral("c"), 6, CaseMode::Exact), 6);
    EXPECT_EQ(findOccurrence(text, QStringLiteral("c"), 7, CaseMode::Exact), 0) << "start beyond the end";
    EXPECT_EQ(findOccurrence(text, QStringLiteral("c"), 0, CaseMode::IgnoreCase), 0);
    EXPECT_EQ(findOccurrence(text, QString(), 1, CaseMode::Exact), 0) << "an empty term finds nothing";
    EXPECT_EQ(findOccurrence(text, QString(), 1, CaseMode::IgnoreCase), 0);
    EXPECT_EQ(findOccurrence(QString(), QStringLiteral("a"), 1, CaseMode::IgnoreCase), 0);
    EXPECT_EQ(findOccurrence(text, QStringLiteral("abcabcabc"), 1, CaseMode::Exact), 0);
    EXPECT_EQ(findOccurrence(text, QStringLiteral("ABC"), 4, CaseMode::IgnoreCase), 4) << "the term just fits";
    EXPECT_EQ(findOccurrence(text, QStringLiteral("ABC"), 5, CaseMode::IgnoreCase), 0) << "no room left for it";
}

struct CaseFoldCase {
    QString text;
    QString term;
    int ignoringCase;  // position found when case is ignored
    int matchingCase;  // position found when case counts
};

TEST(FindOccurrence, IgnoresCaseBySimpleFoldingOfEachCodePoint)
{
    const CaseFoldCase cases[] = {
        {QStringLiteral("VISIO"), QStringLiteral("visio"), 1, 0},
        {QStringLiteral("Café ÉTÉ"), QStringLiteral("été"), 6, 0},
        {QStringLiteral("ΟΔΥΣΣΕΥΣ"), QStringLiteral("οδυσσευς"), 1, 0},  // Σ, σ and ς all match
        {QStringLiteral("odysseus ς"), QStringLiteral("Σ"), 10, 0},
        {QStringLiteral("Straße"), QStringLiteral("STRASSE"), 0, 0},    // ß is not ss
        {QStringLiteral("STRAẞE"), QStringLiteral("straße"), 1, 0},      // capital sharp s folds to ß
        {QStringLiteral("𐐀𐐁 x"), QStringLiteral("𐐨𐐩"), 1, 0},          // Deseret, outside the BMP
        {QStringLiteral("İstanbul"), QStringLiteral("i̇stanbul"), 0, 0},  // İ has no simple folding to i
        {QStringLiteral("K for Kelvin"), QStringLiteral("k"), 1, 0},     // KELVIN SIGN folds to k
        {QStringLiteral("exact"), QStringLiteral("exact"), 1, 1},
        // text of ASCII characters only, searched without a folded copy
        {QStringLiteral("aAB-ab"), QStringLiteral("Ab"), 2, 0},
        {QStringLiteral("[Z]@`{"), QStringLiteral("[z]@`{"), 1, 0},  // only letters fold
        {QStringLiteral("CAFE"), QStringLiteral("café"), 0, 0},
        {QStringLiteral("AB"), QStringLiteral("abc"), 0, 0},           // a term longer than the text
    };
    for (const CaseFoldCase &c : cases) {
        EXPECT_EQ(findOccurrence(c.text, c.term, 1, CaseMode::IgnoreCase), c.ignoringCase) << c.text.toStdString();
        EXPECT_EQ(findOccurrence(c.text, c.term, 1, CaseMode::Exact), c.matchingCase) << c.text.toStdString();
    }
}

TEST(Matcher, StepsThroughOneTextWithEveryTermAndEachTextAlone)
{
    // The folded form belongs to the text it was made of: one matcher steps
    // through several texts, each term finding its own occurrences.
    const Matcher matcher({QStringLiteral("cd"), QStringLiteral("AB"), QString()}, CaseMode::IgnoreCase);
    QString first = QStringLiteral("ABCD");
    SearchedText searchedFirst(first);
    EXPECT_EQ(matcher.find(searchedFirst, 0, 1), 3);
    EXPECT_EQ(matcher.find(searchedFirst, 1, 1), 1);
    EXPECT_EQ(matcher.find(searchedFirst, 1, 2), 0);
    EXPECT_EQ(matcher.find(searchedFirst, 2, 1), 0) << "an empty term finds nothing";
    SearchedText other(QStringLiteral("WXcd"));
    EXPECT_EQ(matcher.find(other, 0, 1), 3);
    EXPECT_EQ(matcher.find(other, 1, 1), 0);
    first[2] = u'X';
    SearchedText changed(first);
    EXPECT_EQ(matcher.find(changed, 0, 1), 0);
}

TEST(Matcher, FoldsItsTermsOnceAndKeepsThemAsGiven)
{
    const Matcher ignoring({QStringLiteral("ΣΟΦΟς"), QStringLiteral("Pump")}, CaseMode::IgnoreCase);
    EXPECT_EQ(ignoring.terms(), (QStringList{QStringLiteral("ΣΟΦΟς"), QStringLiteral("Pump")}));
    EXPECT_EQ(ignoring.caseMode(), CaseMode::IgnoreCase);
    SearchedText greek(QStringLiteral("σοφος"));
    EXPECT_EQ(ignoring.find(greek, 0, 1), 1);

    const Matcher exact({QStringLiteral("Pump")}, CaseMode::Exact);
    SearchedText pumps(QStringLiteral("pump Pump"));
    EXPECT_EQ(exact.find(pumps, 0, 1), 6);
}

TEST(ForEachOccurrence, GivesEveryOccurrenceWithItsExcerptAndCanStop)
{
    std::vector<std::pair<int, QString>> seen;
    const Matcher pump({QStringLiteral("pump")}, CaseMode::IgnoreCase);
    EXPECT_TRUE(pump.forEach(QStringLiteral("Pump, pump, PUMP and the pumphouse"),
                             [&](qsizetype, int position, const QString &excerpt) {
                                 seen.emplace_back(position, excerpt);
                                 return true;
                             }));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(1, QStringLiteral("Pump, pump, PUMP and the...")));
    EXPECT_EQ(seen[2].first, 13);
    EXPECT_EQ(seen[3], std::make_pair(26, QStringLiteral("...P and the pumphouse")));

    int calls = 0;
    EXPECT_FALSE(Matcher({QStringLiteral("x")}, CaseMode::Exact).forEach(QStringLiteral("xxxx"), [&](qsizetype, int, const QString &) {
        return ++calls < 2;
    }));
    EXPECT_EQ(calls, 2);

    EXPECT_TRUE(Matcher({QString()}, CaseMode::Exact).forEach(QStringLiteral("abc"), [&](qsizetype, int, const QString &) {
        ADD_FAILURE() << "an empty term must find nothing";
        return true;
    }));
}

TEST(ForEachOccurrence, WalksTermByTermInTheirOrderAndStopsAcrossTerms)
{
    // A term listed twice is searched twice; the rows of one text come term
    // by term, as the command line's sets do.
    const Matcher sets({QStringLiteral("beta"), QStringLiteral("alpha"), QStringLiteral("BETA")}, CaseMode::IgnoreCase);
    std::vector<std::pair<qsizetype, int>> seen;
    sets.forEach(QStringLiteral("beta alpha beta"), [&](qsizetype index, int position, const QString &) {
        seen.emplace_back(index, position);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::pair<qsizetype, int>>{{0, 1}, {0, 12}, {1, 6}, {2, 1}, {2, 12}}));

    seen.clear();
    EXPECT_FALSE(sets.forEach(QStringLiteral("beta alpha beta"), [&](qsizetype index, int position, const QString &) {
        seen.emplace_back(index, position);
        return index < 1;
    }));
    EXPECT_EQ(seen, (std::vector<std::pair<qsizetype, int>>{{0, 1}, {0, 12}, {1, 6}}));
}

// A text is passed over at one look when it holds no term's first
// character; what a character folds to still counts, and several terms each
// count.
TEST(ForEachOccurrence, OnlyATextWithoutAnyTermsFirstCharacterIsPassedOver)
{
    const struct {
        const char16_t *text;
        QStringList terms;
        CaseMode mode;
        std::vector<int> positions;
    } cases[] = {
        {u"no such letter here", {QStringLiteral("zzqx")}, CaseMode::IgnoreCase, {}},
        {u"ZZQX", {QStringLiteral("zzqx")}, CaseMode::IgnoreCase, {1}},
        {u"zzqx", {QStringLiteral("ZZQX")}, CaseMode::Exact, {}},
        {u"\u212A for it", {QStringLiteral("k for")}, CaseMode::IgnoreCase, {1}},  // KELVIN SIGN folds to k
        {u"alpha beta", {QStringLiteral("zeta"), QStringLiteral("beta")}, CaseMode::IgnoreCase, {7}},
        {u"Caf\u00E9 \u00C9T\u00C9", {QStringLiteral("\u00E9t\u00E9")}, CaseMode::IgnoreCase, {6}},  // a first letter beyond ASCII
        {u"\u00E9t\u00E9", {QStringLiteral("\u00E9t\u00E9")}, CaseMode::Exact, {1}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        std::vector<int> positions;
        Matcher(c.terms, c.mode).forEach(text, [&](qsizetype, int position, const QString &) {
            positions.push_back(position);
            return true;
        });
        EXPECT_EQ(positions, c.positions) << text.toStdString();
    }
}

struct WholeWordCase {
    const char16_t *text;
    const char16_t *term;
    CaseMode mode;
    std::vector<int> positions;  // every occurrence counted, in order
};

TEST(ForEachOccurrence, CountsWholeWordsOnlyWhenAsked)
{
    const WholeWordCase cases[] = {
        // at the start, in the middle, at the end, and the whole text
        {u"cat sat", u"cat", CaseMode::Exact, {1}},
        {u"a cat sat", u"cat", CaseMode::Exact, {3}},
        {u"the cat", u"cat", CaseMode::Exact, {5}},
        {u"cat", u"cat", CaseMode::Exact, {1}},
        // inside a word, on either side, and next to digits and underscores
        {u"concat cats scatter", u"cat", CaseMode::Exact, {}},
        {u"cat1 _cat cat_ 2cat", u"cat", CaseMode::Exact, {}},
        // punctuation and spaces of every kind end a word
        {u"(cat), cat. cat-cat\tcat\ncat", u"cat", CaseMode::Exact, {2, 8, 13, 17, 21, 25}},
        // a later occurrence counts when an earlier one sits inside a word
        {u"cats cat", u"cat", CaseMode::Exact, {6}},
        {u"aaa aa", u"aa", CaseMode::Exact, {5}},
        // letters beyond ASCII are letters; a pair of surrogates is one character
        {u"écat cat", u"cat", CaseMode::Exact, {6}},
        {u"\U0001D400cat \U0001F600cat", u"cat", CaseMode::Exact, {9}},
        // ignoring case
        {u"CAT Cat cAts", u"cat", CaseMode::IgnoreCase, {1, 5}},
        {u"CAT Cat", u"cat", CaseMode::Exact, {}},
        // a term of punctuation: the characters around it still decide
        {u"x, y - , -", u", ", CaseMode::Exact, {8}},
    };
    for (const WholeWordCase &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        std::vector<int> positions;
        Matcher({QString::fromUtf16(c.term)}, c.mode, WordMode::WholeWords)
            .forEach(text, [&](qsizetype, int position, const QString &) {
                positions.push_back(position);
                return true;
            });
        EXPECT_EQ(positions, c.positions) << text.toStdString();
    }
    // by default an occurrence inside a word counts
    std::vector<int> anywhere;
    Matcher({QStringLiteral("cat")}, CaseMode::Exact).forEach(QStringLiteral("concat cats"), [&](qsizetype, int position, const QString &) {
        anywhere.push_back(position);
        return true;
    });
    EXPECT_EQ(anywhere, (std::vector<int>{4, 8}));
}

}  // namespace
}  // namespace velmora::search
