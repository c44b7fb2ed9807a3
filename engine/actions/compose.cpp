// Sequences, actions run together and repeats: each hands the time left over by a finished part to what comes
// next.
#include <algorithm>
#include <limits>

#include "engine/actions/action.h"
#include "engine/actions/action_internal.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

std::vector<ActionPtr> withoutNulls(std::vector<ActionPtr> parts) {
    std::erase_if(parts, [](const ActionPtr& a) { return !a; });
    return parts;
}

// Parts one after another; a part starts when it is reached, and an instant part at the end fires in the
// frame the part before it ends.
class Sequence final : public Action {
public:
    explicit Sequence(std::vector<ActionPtr> parts) : parts_(withoutNulls(std::move(parts))) {
        for (const ActionPtr& a : parts_)
            duration_ += a->duration();
    }
    void start(Node* target) override {
        Action::start(target);
        index_ = 0;
        current_ = parts_.empty() ? nullptr : parts_.front().get();
        if (current_) current_->start(target);
    }
    double step(double dt) override {
        if (done_) return dt;
        while (current_) {
            dt = current_->step(dt);
            if (target_->engine().actions().stoppedWhileStepping()) return 0;
            if (!current_->isDone()) return 0;
            current_ = ++index_ < parts_.size() ? parts_[index_].get() : nullptr;
            if (current_) current_->start(target_);
        }
        done_ = true;
        return dt;
    }
    double duration() const override { return duration_; }

private:
    TimedAction* plainTimedPart() override {
        return current_ && !done_ ? detail::PartStepping::plainTimedPart(*current_) : nullptr;
    }

    std::vector<ActionPtr> parts_;
    // The part running now (null past the last), held here so that a frame steps it without reading the
    // list of parts.
    Action* current_ = nullptr;
    size_t index_ = 0;
    double duration_ = 0;
};

// Parts together; done when the longest is.
class Together final : public Action {
public:
    explicit Together(std::vector<ActionPtr> parts) : parts_(withoutNulls(std::move(parts))) {
        for (const ActionPtr& a : parts_)
            duration_ = std::max(duration_, a->duration());
    }
    void start(Node* target) override {
        Action::start(target);
        for (ActionPtr& a : parts_)
            a->start(target);
    }
    double step(double dt) override {
        if (done_) return dt;
        double left = dt;  // what the part that ends last leaves over
        bool all = true;
        for (ActionPtr& a : parts_) {
            if (a->isDone()) continue;
            const double l = a->step(dt);
            if (target_->engine().actions().stoppedWhileStepping()) return 0;
            if (a->isDone())
                left = std::min(left, l);
            else
                all = false;
        }
        if (!all) return 0;
        done_ = true;
        return left;
    }
    double duration() const override { return duration_; }

private:
    std::vector<ActionPtr> parts_;
    double duration_ = 0;
};

// Rounds of the inner action; each round starts afresh (capturing its "to" values again) with the time
// the previous round left over.
class Repeat final : public Action {
public:
    Repeat(ActionPtr inner, unsigned times) : inner_(std::move(inner)), times_(times) {}
    void start(Node* target) override {
        Action::start(target);
        round_ = 0;
        if (times_ > 0) inner_->start(target);
    }
    double step(double dt) override {
        if (done_) return dt;
        if (times_ == 0) {
            done_ = true;
            return dt;
        }
        for (;;) {
            dt = inner_->step(dt);
            if (target_->engine().actions().stoppedWhileStepping()) return 0;
            if (!inner_->isDone()) return 0;
            if (++round_ >= times_) {
                done_ = true;
                return dt;
            }
            inner_->start(target_);
        }
    }
    double duration() const override { return times_ == 0 ? 0 : inner_->duration() * times_; }

private:
    TimedAction* plainTimedPart() override {
        return times_ > 0 && !done_ ? detail::PartStepping::plainTimedPart(*inner_) : nullptr;
    }

    ActionPtr inner_;
    unsigned times_;
    unsigned round_ = 0;
};

class Endless final : public Action {
public:
    explicit Endless(ActionPtr inner) : inner_(std::move(inner)) {}
    void start(Node* target) override {
        Action::start(target);
        inner_->start(target);
    }
    double step(double dt) override {
        for (;;) {
            dt = inner_->step(dt);
            if (target_->engine().actions().stoppedWhileStepping()) return 0;
            if (!inner_->isDone()) return 0;
            inner_->start(target_);
            // A round that takes no time would never use the frame up: one such round a frame.
            if (inner_->duration() <= detail::kTimeEpsilon) return 0;
        }
    }
    double duration() const override { return std::numeric_limits<double>::infinity(); }

private:
    TimedAction* plainTimedPart() override { return detail::PartStepping::plainTimedPart(*inner_); }

    ActionPtr inner_;
};

}  // namespace

ActionPtr sequenceOf(std::vector<ActionPtr> parts) {
    return std::make_unique<Sequence>(std::move(parts));
}
ActionPtr togetherOf(std::vector<ActionPtr> parts) {
    return std::make_unique<Together>(std::move(parts));
}

ActionPtr repeat(ActionPtr inner, unsigned times) {
    if (!inner) return nullptr;
    return std::make_unique<Repeat>(std::move(inner), times);
}

ActionPtr forever(ActionPtr inner) {
    if (!inner) return nullptr;
    return std::make_unique<Endless>(std::move(inner));
}

}  // namespace eng
