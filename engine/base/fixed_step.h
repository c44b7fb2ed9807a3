// The window's clock: real time accumulated and spent in whole frames of the animation interval, so the
// game advances exactly as it does headless. A slow display frame catches up by at most `maxSteps` frames;
// a longer stall (a dragged window, a debugger) is dropped rather than replayed in a burst.
#pragma once

#include <algorithm>
#include <cmath>

namespace eng {

class FixedStep {
public:
    explicit FixedStep(double interval = 1.0 / 60, int maxSteps = 5)
        : interval_(interval > 0 ? interval : 1.0 / 60), maxSteps_(std::max(1, maxSteps)) {}

    // Adds `seconds` of real time; answers how many whole frames to step now.
    int advance(double seconds) {
        if (seconds > 0 && std::isfinite(seconds)) pending_ += seconds;
        // A hair of tolerance, so an interval that is not exact in binary still counts as whole.
        int steps = static_cast<int>(std::floor(pending_ / interval_ + 1e-6));
        if (steps > maxSteps_) {
            pending_ = 0;
            return maxSteps_;
        }
        pending_ = std::max(0.0, pending_ - steps * interval_);
        return steps;
    }
    // Real time until the next frame is due.
    double untilNext() const { return std::max(0.0, interval_ - pending_); }
    double interval() const { return interval_; }

private:
    double interval_;
    int maxSteps_;
    double pending_ = 0;
};

}  // namespace eng
