// Loads a Windows pointer file, a cursor (.cur) or an icon (.ico): its image
// and its hot spot (an icon points with its middle).
#pragma once

#include <QCursor>
#include <QString>

namespace velmora {

// Throws AppError when the file cannot be read or holds no cursor image.
QCursor loadCursorFile(const QString &path);

}  // namespace velmora
