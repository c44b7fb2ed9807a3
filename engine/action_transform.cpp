// Scale and rotation: set absolutely each frame from the value the node had when the action started.
#include <cmath>

#include "engine/action.h"
#include "engine/node.h"

namespace eng {
namespace {

// Each action reads its starting value from the node in start, and update works out the result
// from that value and the progress alone, so uneven frame times build up no error. start must
// therefore run before update, and running it again takes a fresh starting value. The builders at
// the end choose the class and, for rotation, whether the angle is a target or a turn.
class ScaleTo final : public IntervalAction {
public:
    ScaleTo(double duration, double sx, double sy) : IntervalAction(duration), sx_(sx), sy_(sy) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        sx0_ = target->getScaleX();
        sy0_ = target->getScaleY();
    }
    void update(double p) override { target_->setScale(std::lerp(sx0_, sx_, p), std::lerp(sy0_, sy_, p)); }

private:
    double sx_, sy_;
    double sx0_ = 1, sy0_ = 1;
};

class Rotate final : public IntervalAction {
public:
    Rotate(double duration, double degrees, bool absolute)
        : IntervalAction(duration), degrees_(degrees), absolute_(absolute) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        from_ = target->getRotation();
        turn_ = degrees_;
        if (absolute_) {
            // The short way round; a half turn either way is kept as it is.
            turn_ = std::fmod(degrees_ - from_, 360.0);
            // fmod leaves a value strictly between -360 and 360, so one correction is enough. From
            // 350 to 10 the difference is -340, which becomes 20, and the rotation ends at 370
            // rather than 10.
            if (turn_ > 180) turn_ -= 360;
            if (turn_ < -180) turn_ += 360;
        }
    }
    void update(double p) override { target_->setRotation(from_ + turn_ * p); }

private:
    double degrees_;
    bool absolute_;
    double from_ = 0, turn_ = 0;
};

}  // namespace

IntervalPtr scaleTo(double duration, double s) {
    return std::make_unique<ScaleTo>(duration, s, s);
}
IntervalPtr scaleTo(double duration, double sx, double sy) {
    return std::make_unique<ScaleTo>(duration, sx, sy);
}
IntervalPtr rotateTo(double duration, double degrees) {
    return std::make_unique<Rotate>(duration, degrees, true);
}
IntervalPtr rotateBy(double duration, double degrees) {
    return std::make_unique<Rotate>(duration, degrees, false);
}

}  // namespace eng
