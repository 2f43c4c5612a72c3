#pragma once

#include <QIcon>

namespace velmora {

// The application icon: a magnifying glass over a small diagram, drawn at
// the sizes a desktop asks for.
QIcon applicationIcon();

}  // namespace velmora
