// Overshoots: an inner timed action driven by a reshaped progress, which runs past the end and settles back.
#include "engine/actions/action.h"
#include "engine/actions/action_internal.h"

namespace eng {
namespace {

constexpr double kOvershoot = 1.70158;
// The wider constant of the two-sided curve, where each half covers only half the distance.
constexpr double kOvershootBoth = 1.70158 * 1.525;

class Reshaped : public detail::PlainTimedAction {
public:
    // The duration is read before the pointer is moved from, because the base is initialised ahead
    // of inner_.
    explicit Reshaped(TimedPtr inner) : PlainTimedAction(inner->duration()), inner_(std::move(inner)) {}
    void start(Node* target) override {
        TimedAction::start(target);
        inner_->start(target);
    }
    // The inner action is updated directly, not stepped, so its own clock plays no part; it has to
    // cope with progress below 0 or above 1.
    void update(double p) override { inner_->update(reshape(p)); }

protected:
    virtual double reshape(double p) const = 0;

private:
    TimedPtr inner_;
};

class Overshoot final : public Reshaped {
public:
    using Reshaped::Reshaped;

private:
    double reshape(double p) const override {
        // t runs from -1 to 0, giving 0 at the start and 1 at the end; the peak, about 1.10, comes
        // near p = 0.58.
        const double t = p - 1;
        return t * t * ((kOvershoot + 1) * t + kOvershoot) + 1;
    }
};

class OvershootBoth final : public Reshaped {
public:
    using Reshaped::Reshaped;

private:
    double reshape(double p) const override {
        const double s = kOvershootBoth;
        double t = p * 2;
        // The halves meet at 0.5 when p is 0.5; p = 0.25 gives about -0.1 and p = 0.75 about 1.1.
        if (t < 1) return 0.5 * (t * t * ((s + 1) * t - s));
        t -= 2;
        return 0.5 * (t * t * ((s + 1) * t + s) + 2);
    }
};

}  // namespace

TimedPtr overshoot(TimedPtr inner) {
    if (!inner) return nullptr;
    return std::make_unique<Overshoot>(std::move(inner));
}
TimedPtr overshootBoth(TimedPtr inner) {
    if (!inner) return nullptr;
    return std::make_unique<OvershootBoth>(std::move(inner));
}

}  // namespace eng
