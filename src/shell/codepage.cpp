/*
 * Converts between UTF-16 text and Windows-1252 bytes, one byte per character, with '?' for
 * characters the code page lacks.
 */
#include "shell/codepage.h"

#include "common/windows1252.h"

namespace velmora::codepage {

char16_t fromWindows1252(unsigned char code)
{
    return common::windows1252Character(code);
}

std::optional<unsigned char> toWindows1252(char16_t ch)
{
    return common::windows1252Code(ch);
}

void appendWindows1252(QByteArray &out, QStringView text)
{
    // One byte per unit at most, since a surrogate pair yields a single byte.
    out.reserve(out.size() + text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // A surrogate pair is one character, written as one replacement.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const auto code = toWindows1252(ch);
        out.append(code ? char(*code) : '?');
    }
}

QByteArray encodeWindows1252(QStringView text)
{
    QByteArray bytes;
    appendWindows1252(bytes, text);
    return bytes;
}

QString decodeWindows1252(const QByteArray &bytes)
{
    // Every byte decodes to exactly one UTF-16 unit, so the text is sized once and filled in
    // place.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(fromWindows1252(static_cast<unsigned char>(bytes[i])));
    return text;
}

}  // namespace velmora::codepage
