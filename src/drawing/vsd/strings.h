// The texts a binary drawing's records hold, decoded one way for every
// reader of them: 8-bit text in the character set of its font, UTF-16 text
// by the engine's one rule, and zero-terminated texts cut at their end.
#pragma once

#include <QByteArrayView>
#include <QString>

namespace velmora::drawing::vsd {

// 8-bit text in the code page of a font's character set (as Windows
// numbers them; 0 for Windows-1252).
QString decode8(QByteArrayView bytes, unsigned charset);

// Zero-terminated UTF-16 text, by the engine's one rule (bytes.h).
QString decode16(QByteArrayView text);

// The bytes of a zero-terminated 8-bit text, without the terminator.
QByteArrayView untilNul(QByteArrayView text);

}  // namespace velmora::drawing::vsd
