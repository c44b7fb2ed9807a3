// Easings: an inner interval action driven by a reshaped progress.
#include "engine/actions/action.h"

namespace eng {
namespace {

constexpr double kBackOvershoot = 1.70158;
constexpr double kBackInOutOvershoot = 1.70158 * 1.525;

class Ease : public TimedAction {
public:
    // The base class reads the duration before the member takes `inner` over, so `inner` must not
    // be null; the factories below check that.
    explicit Ease(TimedPtr inner) : TimedAction(inner->duration()), inner_(std::move(inner)) {}
    void start(Node* target) override {
        TimedAction::start(target);
        inner_->start(target);
    }
    // The eased value can leave 0..1, so the inner action has to cope with progress such as -0.1
    // or 1.1.
    void update(double p) override { inner_->update(ease(p)); }

protected:
    virtual double ease(double p) const = 0;

private:
    TimedPtr inner_;
};

class EaseBackOut final : public Ease {
public:
    using Ease::Ease;

private:
    double ease(double p) const override {
        const double t = p - 1;
        // Runs from 0 at p = 0 to 1 at p = 1, peaking at about 1.1 near p = 0.58.
        return t * t * ((kBackOvershoot + 1) * t + kBackOvershoot) + 1;
    }
};

class EaseBackInOut final : public Ease {
public:
    using Ease::Ease;

private:
    double ease(double p) const override {
        const double s = kBackInOutOvershoot;
        double t = p * 2;
        // Both halves meet at 0.5 when p = 0.5; p = 0.25 gives about -0.1 and p = 0.75 about 1.1.
        if (t < 1) return 0.5 * (t * t * ((s + 1) * t - s));
        t -= 2;
        return 0.5 * (t * t * ((s + 1) * t + s) + 2);
    }
};

}  // namespace

TimedPtr overshoot(TimedPtr inner) {
    if (!inner) return nullptr;
    return std::make_unique<EaseBackOut>(std::move(inner));
}
TimedPtr overshootBoth(TimedPtr inner) {
    if (!inner) return nullptr;
    return std::make_unique<EaseBackInOut>(std::move(inner));
}

}  // namespace eng
