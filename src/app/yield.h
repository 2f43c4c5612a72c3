// Yielding to the message loop, as long operations do at fixed points so the
// window repaints and further clicks are handled there.
#pragma once

#include <QCoreApplication>

namespace velmora {

inline void yieldToEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

}  // namespace velmora
