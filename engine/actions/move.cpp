// Moves, jumps and Bezier curves. Each frame they add only the change of their own displacement to the
// node's current position, so overlapping moves add up and a set position does not stop them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/actions/action.h"
#include "engine/actions/action_internal.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

// A displacement that grows with progress from (0, 0); `to` variants fix it when they start (jumps and
// curves).
class Displacement : public detail::PlainTimedAction {
public:
    using PlainTimedAction::PlainTimedAction;
    void start(Node* target) override {
        TimedAction::start(target);
        applied_ = {};
    }
    void update(double p) override {
        const Point d = displacement(p);
        target_->setPosition(target_->position() + (d - applied_));
        applied_ = d;
    }

protected:
    virtual Point displacement(double p) const = 0;

private:
    Point applied_;
};

// A straight move by a fixed distance. It keeps the progress it last applied rather than the
// displacement, so that the whole action is one cache line; the displacement it takes back is worked out
// again by the same product, to the same bits.
class MoveBy : public detail::PlainTimedAction {
public:
    MoveBy(double duration, Point delta) : PlainTimedAction(duration), delta_(delta) {}
    void start(Node* target) override {
        TimedAction::start(target);
        applied_ = kNothingApplied;
    }
    void update(double p) override {
        const Point d = delta_ * p;
        const Point applied = std::isnan(applied_) ? Point{} : delta_ * applied_;
        target_->setPosition(target_->position() + (d - applied));
        applied_ = p;
    }

protected:
    Point delta_;

private:
    static constexpr double kNothingApplied = std::numeric_limits<double>::quiet_NaN();
    double applied_ = kNothingApplied;  // the progress applied so far
};

// A straight move to a place: the distance to it is fixed where the move starts.
class MoveTo final : public MoveBy {
public:
    MoveTo(double duration, Point to) : MoveBy(duration, {}), to_(to) {}
    void start(Node* target) override {
        MoveBy::start(target);
        delta_ = to_ - target->position();
    }

private:
    Point to_;
};

class Jump final : public Displacement {
public:
    Jump(double duration, Point v, double height, int jumps, bool absolute)
        : Displacement(duration), v_(v), height_(height), jumps_(std::max(jumps, 0)), absolute_(absolute) {}
    void start(Node* target) override {
        Displacement::start(target);
        delta_ = absolute_ ? v_ - target->position() : v_;
    }

private:
    Point displacement(double p) const override {
        // Each hop is a parabola over its share of the time, peaking at `height` half-way.
        const double hop = std::fmod(p * jumps_, 1.0);
        const double arc = 4 * height_ * hop * (1 - hop);
        return {delta_.x * p, delta_.y * p + arc};
    }
    Point v_, delta_;
    double height_;
    int jumps_;
    bool absolute_;
};

class Bezier final : public Displacement {
public:
    Bezier(double duration, Point c1, Point c2, Point end, bool absolute)
        : Displacement(duration), c1_(c1), c2_(c2), end_(end), absolute_(absolute) {}
    void start(Node* target) override {
        Displacement::start(target);
        const Point origin = absolute_ ? target->position() : Point{};
        r1_ = c1_ - origin;
        r2_ = c2_ - origin;
        r3_ = end_ - origin;
    }

private:
    Point displacement(double p) const override {
        // Cubic with P0 at the start: the displacement from P0.
        const double q = 1 - p;
        return r1_ * (3 * q * q * p) + r2_ * (3 * q * p * p) + r3_ * (p * p * p);
    }
    Point c1_, c2_, end_;
    Point r1_, r2_, r3_;
    bool absolute_;
};

}  // namespace

TimedPtr moveBy(double duration, Point delta) {
    return std::make_unique<MoveBy>(duration, delta);
}
TimedPtr moveTo(double duration, Point target) {
    return std::make_unique<MoveTo>(duration, target);
}

TimedPtr jumpBy(double duration, Point delta, double height, int jumps) {
    return std::make_unique<Jump>(duration, delta, height, jumps, false);
}
TimedPtr jumpTo(double duration, Point target, double height, int jumps) {
    return std::make_unique<Jump>(duration, target, height, jumps, true);
}

TimedPtr bezierBy(double duration, Point c1, Point c2, Point end) {
    return std::make_unique<Bezier>(duration, c1, c2, end, false);
}
TimedPtr bezierTo(double duration, Point c1, Point c2, Point end) {
    return std::make_unique<Bezier>(duration, c1, c2, end, true);
}

}  // namespace eng
