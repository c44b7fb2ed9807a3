// Scale and rotation: set absolutely each frame from the value the node had when the action started.
#include <cmath>

#include "engine/actions/action.h"
#include "engine/actions/action_internal.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

// A scale from the node's scale where it starts.
class Scale : public detail::PlainTimedAction {
public:
    using PlainTimedAction::PlainTimedAction;
    void start(Node* target) override {
        TimedAction::start(target);
        sx0_ = target->scaleX();
        sy0_ = target->scaleY();
    }

protected:
    double sx0_ = 1, sy0_ = 1;
};

class ScaleTo final : public Scale {
public:
    ScaleTo(double duration, double sx, double sy) : Scale(duration), sx_(sx), sy_(sy) {}
    void update(double p) override { target_->setScale(std::lerp(sx0_, sx_, p), std::lerp(sy0_, sy_, p)); }

private:
    double sx_, sy_;  // the second falls in the action's second cache line
};

// A scale to one value for both axes: the same steps, in one cache line.
class EvenScaleTo final : public Scale {
public:
    EvenScaleTo(double duration, double s) : Scale(duration), s_(s) {}
    void update(double p) override { target_->setScale(std::lerp(sx0_, s_, p), std::lerp(sy0_, s_, p)); }

private:
    double s_;
};

class Rotate final : public detail::PlainTimedAction {
public:
    Rotate(double duration, double degrees, bool absolute)
        : PlainTimedAction(duration), degrees_(degrees), absolute_(absolute) {}
    void start(Node* target) override {
        TimedAction::start(target);
        from_ = target->rotation();
        turn_ = degrees_;
        if (absolute_) {
            // The short way round; a half turn either way is kept as it is.
            turn_ = std::fmod(degrees_ - from_, 360.0);
            if (turn_ > 180) turn_ -= 360;
            if (turn_ < -180) turn_ += 360;
        }
    }
    void update(double p) override { target_->setRotation(from_ + turn_ * p); }

private:
    double from_ = 0, turn_ = 0;  // what a frame reads
    double degrees_;
    bool absolute_;
};

}  // namespace

TimedPtr scaleTo(double duration, double s) {
    return std::make_unique<EvenScaleTo>(duration, s);
}
TimedPtr scaleTo(double duration, double sx, double sy) {
    return std::make_unique<ScaleTo>(duration, sx, sy);
}
TimedPtr rotateTo(double duration, double degrees) {
    return std::make_unique<Rotate>(duration, degrees, true);
}
TimedPtr rotateBy(double duration, double degrees) {
    return std::make_unique<Rotate>(duration, degrees, false);
}

}  // namespace eng
