// Text from drawings and file names on its way to a terminal or into a
// one-line message. A terminal takes control characters as commands (ESC
// starts sequences that can move the cursor, rewrite the title or the
// screen), so text a drawing holds is shown there in a visible form instead.
#pragma once

#include "common/nativepath.h"

#include <QString>
#include <QStringView>

namespace velmora::cli {

// Whether c is a control character: U+0000 to U+001F, U+007F to U+009F.
inline bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Whether c is one of the marks that make a terminal lay out what follows in
// another direction than it is stored (the embeddings, overrides and
// isolates of the bidirectional algorithm): a line could read otherwise
// than it is. The plain direction marks only nudge neutral characters and
// stay.
inline bool isReorderingMark(char16_t c)
{
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Text with every control character written as a C escape, as `ls -b`
// shows names: \t, \n and \r by name, other codes below 0x80 as three octal
// digits (ESC as \033), codes 0x80 to 0x9f as \u0080 to \u009f, and the
// reordering marks as \u202e and the like. Everything else, backslashes
// too, is kept as it is.
QString escapeControls(QStringView text);

// A path as one-line messages show it: as it is when it holds no control
// character, no reordering mark and no escaped byte; otherwise quoted for a
// shell, the plain runs in single quotes and each such character as
// $'\ooo' (its bytes in UTF-8, or the byte it stands for), as GNU tools
// quote names. A quote in such a path becomes '\''.
QString quotePath(const QString &path);

}  // namespace velmora::cli
