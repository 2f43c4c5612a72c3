// Loads a Windows cursor file (.cur): its image and its hot spot.
#pragma once

#include <QCursor>
#include <QString>

namespace velmora {

// Throws AppError when the file cannot be read or holds no cursor image.
QCursor loadCursorFile(const QString &path);

}  // namespace velmora
