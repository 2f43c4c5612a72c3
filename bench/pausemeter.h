// The longest stretch a window went without handling its events, measured
// by a zero-interval timer that fires on every turn of the event loop. That
// stretch is what a user feels as a hang.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace velmora::bench {

class PauseMeter {
public:
    PauseMeter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.nsecsElapsed());
            clock_.restart();
        });
        clock_.start();
        timer_.start();
    }
    // Up to now, the stretch still running included.
    double longestMs() const { return double(std::max(longest_, clock_.nsecsElapsed())) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

}  // namespace velmora::bench
