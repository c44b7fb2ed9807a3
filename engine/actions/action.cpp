// The action base classes, waiting, and the instant actions.
#include "engine/actions/action.h"

#include <algorithm>

#include "engine/actions/action_internal.h"
#include "engine/scene/node.h"

namespace eng {

void Action::start(Node* target) {
    target_ = target;
    // Cleared so that a finished action can be started again from the beginning.
    done_ = false;
}

void TimedAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
}

double TimedAction::step(double dt) {
    // False means either already done or ending in this step; the next line tells the two apart.
    if (stepShortOfEnd(dt)) return 0;
    if (done_) return dt;
    elapsed_ += dt;
    // The end applies exactly 1 rather than elapsed over duration, which could overshoot. With
    // duration 1, elapsed 0.9 and dt 0.25, the answer is 0.15 left over.
    done_ = true;
    update(1.0);
    // An end accepted within the rounding tolerance can leave this difference slightly negative,
    // hence the floor at 0.
    return std::max(0.0, elapsed_ - duration_);
}

// A step that leaves the action running: `step` itself takes it first, so the two agree on where the end
// is.
bool TimedAction::stepShortOfEnd(double dt) {
    const double elapsed = elapsed_ + dt;
    // A zero duration always ends here for dt of 0 or more, so the division below never sees it.
    if (done_ || elapsed + detail::kTimeEpsilon >= duration_) return false;
    elapsed_ = elapsed;
    update(elapsed_ / duration_);
    return true;
}

namespace {

class Delay final : public detail::PlainTimedAction {
public:
    using PlainTimedAction::PlainTimedAction;
    void update(double) override {}
};

// Acts once when reached and hands the whole frame on.
class Instant : public Action {
public:
    double step(double dt) override {
        if (!done_) {
            // Set before acting, so a nested step from the callback cannot act twice.
            done_ = true;
            act();
        }
        return dt;
    }
    double duration() const override { return 0; }

protected:
    virtual void act() = 0;
};

class Visibility final : public Instant {
public:
    explicit Visibility(bool visible) : visible_(visible) {}

private:
    void act() override { target_->setVisible(visible_); }
    bool visible_;
};

class Place final : public Instant {
public:
    explicit Place(Point p) : p_(p) {}

private:
    void act() override { target_->setPosition(p_); }
    Point p_;
};

class FunctionCall final : public Instant {
public:
    explicit FunctionCall(std::function<void()> fn) : fn_(std::move(fn)) {}

private:
    void act() override {
        // The callback may stop its own node's actions: the runner only marks them while stepping,
        // so fn_ outlives the call.
        if (fn_) fn_();
    }
    std::function<void()> fn_;
};

}  // namespace

TimedPtr wait(double duration) {
    return std::make_unique<Delay>(duration);
}
ActionPtr show() {
    return std::make_unique<Visibility>(true);
}
ActionPtr hide() {
    return std::make_unique<Visibility>(false);
}
ActionPtr place(Point p) {
    return std::make_unique<Place>(p);
}
ActionPtr call(std::function<void()> fn) {
    return std::make_unique<FunctionCall>(std::move(fn));
}

}  // namespace eng
