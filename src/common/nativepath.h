// File names as Linux holds them, bytes, and as the program holds them, text.
// A name need not be valid UTF-8; every byte that is not part of a valid
// UTF-8 sequence is held as the lone surrogate U+DC80 plus the byte, and
// turned back into that byte on the way to the system, so every name the
// system lists can be opened again and every name is shown. The window's
// lists, the search run and velmora-search all hold paths this way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace velmora::common {

// The bytes of a path held as text.
QByteArray nativePath(const QString &path);

// A path's bytes as text; nativePath gives the same bytes back.
QString decodeNativePath(const QByteArray &bytes);
QString decodeNativePath(const char *bytes, qsizetype size);

// Whether c stands for a byte of a file name that is not valid UTF-8.
inline bool isEscapedByte(char16_t c)
{
    return c >= 0xdc80 && c <= 0xdcff;
}

// Whether the character at i of text stands for such a byte: the second
// half of a character beyond U+FFFF may fall in the same range (📐 is
// U+D83D U+DCD0) and stands for no byte.
inline bool isEscapedByteAt(QStringView text, qsizetype i)
{
    return isEscapedByte(text[i].unicode()) && !(i > 0 && text[i - 1].isHighSurrogate());
}

// Whether text holds a character that stands for a byte.
bool hasEscapedBytes(QStringView text);

// A byte as a backslash and three octal digits: 0xFF as "\377".
QString octalByte(unsigned byte);

// Text with every character that stands for a byte written as that byte in
// three octal digits after a backslash ("\377"), as `ls -b` shows such
// bytes. Everything else is kept as it is.
QString escapeBytes(QStringView text);

// A path as lists, boxes and exported texts show it: escapeBytes, and the
// same text, not a copy, when it holds no such byte.
QString displayPath(const QString &path);

}  // namespace velmora::common
