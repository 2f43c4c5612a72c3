// Yielding to the message loop, as long operations do at fixed points so the
// window repaints and further clicks are handled there.
#pragma once

#include "shell/errortrap.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace velmora {

inline void yieldToEvents()
{
    if (!QCoreApplication::instance())
        return;
    // What runs here was not called by the step that yields.
    const ErrorTrap::OutsideSteps outside;
    QCoreApplication::processEvents();
}

// Yields as yieldToEvents does, passing over a yield that would come less
// than a millisecond after its last one: loops that could yield tens of
// thousands of times a second keep the window alive at a fraction of that.
class ThrottledYield {
public:
    void operator()()
    {
        if (since_.isValid() && since_.nsecsElapsed() < 1'000'000)
            return;
        yieldToEvents();
        since_.start();
    }

private:
    QElapsedTimer since_;
};

}  // namespace velmora
