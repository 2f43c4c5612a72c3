/*
 * Converts file names between raw bytes and QString in both directions: decodeNativePath keeps
 * valid UTF-8 as characters and turns every other byte b into the unit U+DC00 plus b, and
 * nativePath turns units in U+DC80..U+DCFF back into those bytes. The octal helpers show such
 * units as \ooo for display.
 */
#include "common/nativepath.h"

namespace velmora::common {
namespace {

// The length of the valid UTF-8 sequence at s (at most `left` bytes), or 0
// when the byte there starts none: overlong forms, encoded surrogates and
// code points past U+10FFFF are not valid.
int sequenceLength(const unsigned char *s, qsizetype left, char32_t &code)
{
    const unsigned char b = s[0];
    int length = 0;
    char32_t lowest = 0;
    // Continuation bytes, 0xC0, 0xC1 and lead bytes from 0xF5 up fall outside these ranges and
    // start no valid sequence.
    if (b >= 0xc2 && b <= 0xdf) {
        length = 2, code = b & 0x1f, lowest = 0x80;
    } else if (b >= 0xe0 && b <= 0xef) {
        length = 3, code = b & 0x0f, lowest = 0x800;
    } else if (b >= 0xf0 && b <= 0xf4) {
        length = 4, code = b & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((s[i] & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (s[i] & 0x3f);
    }
    // lowest rejects overlong forms the lead byte let through: E0 80 80 decodes to 0, below 0x800.
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

}  // namespace

QByteArray nativePath(const QString &path)
{
    QByteArray out;
    out.reserve(path.size());
    const qsizetype size = path.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = path[i].unicode();
        if (c < 0x80) {
            out += char(c);
        } else if (isEscapedByte(c)) {
            // A held byte goes back as itself: U+DCFF gives 0xFF.
            out += char(c - 0xdc00);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(path[i + 1].unicode())) {
            out += QStringView(path).sliced(i, 2).toUtf8();
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out += '?';  // no byte stands behind it
        } else {
            out += QStringView(path).sliced(i, 1).toUtf8();
        }
    }
    return out;
}

QString decodeNativePath(const char *bytes, qsizetype size)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype ascii = 0;
    // All-ASCII names, the common case, are decoded at once without the per-byte loop.
    while (ascii < size && s[ascii] < 0x80)
        ++ascii;
    if (ascii == size)
        return QString::fromLatin1(bytes, size);
    QString out = QString::fromLatin1(bytes, ascii);
    out.reserve(size);
    for (qsizetype i = ascii; i < size;) {
        if (s[i] < 0x80) {
            out += QChar(s[i++]);
            continue;
        }
        char32_t code = 0;
        const int length = sequenceLength(s + i, size - i, code);
        if (length == 0) {
            // Only bytes from 0x80 up get here, so the unit lies in U+DC80..U+DCFF: a stray 0xE9
            // becomes U+DCE9.
            out += QChar(char16_t(0xdc00 + s[i++]));
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(char16_t(code));
        }
        i += length;
    }
    return out;
}

QString decodeNativePath(const QByteArray &bytes)
{
    return decodeNativePath(bytes.constData(), bytes.size());
}

QString octalByte(unsigned byte)
{
    // Starts as four backslashes and overwrites the last three; only the low nine bits of byte
    // count, so 0x1B gives \033.
    QString out(4, u'\\');
    out[1] = QChar(u'0' + ((byte >> 6) & 7));
    out[2] = QChar(u'0' + ((byte >> 3) & 7));
    out[3] = QChar(u'0' + (byte & 7));
    return out;
}

bool hasEscapedBytes(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapedByteAt(text, i))
            return true;
    }
    return false;
}

QString escapeBytes(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isEscapedByteAt(text, i))
            out += octalByte(text[i].unicode() - 0xdc00);
        else
            out += text[i];
    }
    return out;
}

QString displayPath(const QString &path)
{
    // Returns the same QString when nothing needs escaping, so no new string is built for ordinary
    // paths.
    return hasEscapedBytes(path) ? escapeBytes(path) : path;
}

}  // namespace velmora::common
