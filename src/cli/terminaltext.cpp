/*
 * Makes text fit to show on a terminal line: escapeControls rewrites control characters and
 * reordering marks as visible escapes, and quotePath returns a path unchanged when nothing in it
 * needs quoting, otherwise a shell-quoted form built from common/nativepath's octal and held-byte
 * helpers.
 */
#include "cli/terminaltext.h"

namespace velmora::cli {
namespace {

// Takes an index rather than a character because whether a unit in U+DC80..U+DCFF stands for a
// byte depends on the unit before it.
bool needsQuoting(QStringView path, qsizetype i)
{
    const char16_t c = path[i].unicode();
    return isControl(c) || isReorderingMark(c) || common::isEscapedByteAt(path, i);
}

}  // namespace

QString escapeControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!isControl(c) && !isReorderingMark(c)) {
            out += ch;
        } else if (c == u'\t') {
            out += QLatin1String("\\t");
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r') {
            out += QLatin1String("\\r");
        } else if (c < 0x80) {
            out += common::octalByte(c);
        } else {
            out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString quotePath(const QString &path)
{
    // A first pass only checks, so a plain path comes back as the same string.
    bool plain = true;
    for (qsizetype i = 0; i < path.size(); ++i)
        plain = plain && !needsQuoting(path, i);
    if (plain)
        return path;
    QString out;
    bool inQuotes = false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar ch = path[i];
        const char16_t c = ch.unicode();
        if (needsQuoting(path, i)) {
            if (inQuotes)
                out += u'\'';
            inQuotes = false;
            out += QLatin1String("$'");
            // A held byte is written as itself, U+DCFF as \377; anything else as its UTF-8 bytes,
            // U+202E as $'\342\200\256'.
            if (common::isEscapedByte(c)) {
                out += common::octalByte(c - 0xdc00);
            } else {
                for (const char byte : QString(ch).toUtf8())
                    out += common::octalByte(static_cast<unsigned char>(byte));
            }
            out += u'\'';
            continue;
        }
        if (!inQuotes)
            out += u'\'';
        inQuotes = true;
        // Inside single quotes a quote cannot be escaped: the run is closed, \' written, and the
        // run reopened.
        if (c == u'\'')
            out += QLatin1String("'\\''");
        else
            out += ch;
    }
    if (inQuotes)
        out += u'\'';
    return out;
}

}  // namespace velmora::cli
