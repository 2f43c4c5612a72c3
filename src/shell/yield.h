// Yielding to the message loop, as long operations do at fixed points so the
// window repaints and further clicks are handled there.
#pragma once

#include "shell/errortrap.h"

#include <QCoreApplication>

namespace velmora {

inline void yieldToEvents()
{
    if (!QCoreApplication::instance())
        return;
    // What runs here was not called by the step that yields.
    const ErrorTrap::OutsideSteps outside;
    QCoreApplication::processEvents();
}

}  // namespace velmora
