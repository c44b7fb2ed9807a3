// Moves, jumps and Bezier curves. Each frame they add only the change of their own displacement to the
// node's current position, so overlapping moves add up and a set position does not stop them.
#include <algorithm>
#include <cmath>

#include "engine/action.h"
#include "engine/node.h"

namespace eng {
namespace {

// A displacement that grows with progress from (0, 0); `to` variants fix it when they start.
class Displacement : public IntervalAction {
public:
    using IntervalAction::IntervalAction;
    void start(Node* target) override {
        IntervalAction::start(target);
        applied_ = {};
    }
    void update(double p) override {
        const Vec2 d = displacement(p);
        target_->setPosition(target_->getPosition() + (d - applied_));
        applied_ = d;
    }

protected:
    virtual Vec2 displacement(double p) const = 0;

private:
    Vec2 applied_;
};

class Move final : public Displacement {
public:
    Move(double duration, Vec2 v, bool absolute) : Displacement(duration), v_(v), absolute_(absolute) {}
    void start(Node* target) override {
        Displacement::start(target);
        delta_ = absolute_ ? v_ - target->getPosition() : v_;
    }

private:
    Vec2 displacement(double p) const override { return delta_ * p; }
    Vec2 v_, delta_;
    bool absolute_;
};

class Jump final : public Displacement {
public:
    Jump(double duration, Vec2 v, double height, int jumps, bool absolute)
        : Displacement(duration), v_(v), height_(height), jumps_(std::max(jumps, 0)), absolute_(absolute) {}
    void start(Node* target) override {
        Displacement::start(target);
        delta_ = absolute_ ? v_ - target->getPosition() : v_;
    }

private:
    Vec2 displacement(double p) const override {
        // Each hop is a parabola over its share of the time, peaking at `height` half-way.
        const double hop = std::fmod(p * jumps_, 1.0);
        const double arc = 4 * height_ * hop * (1 - hop);
        return {delta_.x * p, delta_.y * p + arc};
    }
    Vec2 v_, delta_;
    double height_;
    int jumps_;
    bool absolute_;
};

class Bezier final : public Displacement {
public:
    Bezier(double duration, Vec2 c1, Vec2 c2, Vec2 end, bool absolute)
        : Displacement(duration), c1_(c1), c2_(c2), end_(end), absolute_(absolute) {}
    void start(Node* target) override {
        Displacement::start(target);
        const Vec2 origin = absolute_ ? target->getPosition() : Vec2{};
        r1_ = c1_ - origin;
        r2_ = c2_ - origin;
        r3_ = end_ - origin;
    }

private:
    Vec2 displacement(double p) const override {
        // Cubic with P0 at the start: the displacement from P0.
        const double q = 1 - p;
        return r1_ * (3 * q * q * p) + r2_ * (3 * q * p * p) + r3_ * (p * p * p);
    }
    Vec2 c1_, c2_, end_;
    Vec2 r1_, r2_, r3_;
    bool absolute_;
};

}  // namespace

IntervalPtr moveBy(double duration, Vec2 delta) {
    return std::make_unique<Move>(duration, delta, false);
}
IntervalPtr moveTo(double duration, Vec2 target) {
    return std::make_unique<Move>(duration, target, true);
}

IntervalPtr jumpBy(double duration, Vec2 delta, double height, int jumps) {
    return std::make_unique<Jump>(duration, delta, height, jumps, false);
}
IntervalPtr jumpTo(double duration, Vec2 target, double height, int jumps) {
    return std::make_unique<Jump>(duration, target, height, jumps, true);
}

IntervalPtr bezierBy(double duration, Vec2 c1, Vec2 c2, Vec2 end) {
    return std::make_unique<Bezier>(duration, c1, c2, end, false);
}
IntervalPtr bezierTo(double duration, Vec2 c1, Vec2 c2, Vec2 end) {
    return std::make_unique<Bezier>(duration, c1, c2, end, true);
}

}  // namespace eng
