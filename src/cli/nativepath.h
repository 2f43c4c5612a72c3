// File names as Linux holds them, bytes, and as the program holds them, text.
// A name need not be valid UTF-8; every byte that is not part of a valid
// UTF-8 sequence is held as the lone surrogate U+DC80 plus the byte, and
// turned back into that byte on the way to the system, so every name the
// system lists can be opened again and every name is shown.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::cli {

// The bytes of a path held as text.
QByteArray nativePath(const QString &path);

// A path's bytes as text; nativePath gives the same bytes back.
QString decodeNativePath(const QByteArray &bytes);
QString decodeNativePath(const char *bytes, qsizetype size);

}  // namespace velmora::cli
