#include "cli/terminaltext.h"

#include <algorithm>

namespace velmora::cli {
namespace {

QString octal(unsigned byte)
{
    QString out(4, u'\\');
    out[1] = QChar(u'0' + ((byte >> 6) & 7));
    out[2] = QChar(u'0' + ((byte >> 3) & 7));
    out[3] = QChar(u'0' + (byte & 7));
    return out;
}

bool needsQuoting(char16_t c)
{
    return isControl(c) || isReorderingMark(c) || isEscapedByte(c);
}

}  // namespace

bool hasEscapedBytes(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isEscapedByte(c.unicode()); });
}

QString escapeBytes(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (isEscapedByte(ch.unicode()))
            out += octal(ch.unicode() - 0xdc00);
        else
            out += ch;
    }
    return out;
}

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
            out += octal(c);
        } else {
            out += QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString quotePath(const QString &path)
{
    bool plain = true;
    for (const QChar ch : path)
        plain = plain && !needsQuoting(ch.unicode());
    if (plain)
        return path;
    QString out;
    bool inQuotes = false;
    for (const QChar ch : path) {
        const char16_t c = ch.unicode();
        if (needsQuoting(c)) {
            if (inQuotes)
                out += u'\'';
            inQuotes = false;
            out += QLatin1String("$'");
            if (isEscapedByte(c)) {
                out += octal(c - 0xdc00);
            } else {
                for (const char byte : QString(ch).toUtf8())
                    out += octal(static_cast<unsigned char>(byte));
            }
            out += u'\'';
            continue;
        }
        if (!inQuotes)
            out += u'\'';
        inQuotes = true;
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
