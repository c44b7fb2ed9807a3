// Frame animation: pictures shown in order, each for its delay; the last one stays.
#include <algorithm>
#include <cmath>

#include "engine/action.h"
#include "engine/action_internal.h"
#include "engine/picture.h"
#include "engine/sprite.h"

namespace eng {
namespace {

class Animate final : public IntervalAction {
public:
    Animate(std::vector<const Picture*> frames, double delay)
        : IntervalAction(delay * static_cast<double>(frames.size())), frames_(std::move(frames)) {}
    void start(Node* target) override {
        IntervalAction::start(target);
        sprite_ = dynamic_cast<Sprite*>(target);
        if (sprite_ && !frames_.empty()) sprite_->setPicture(frames_.front());
    }
    void update(double p) override {
        if (!sprite_ || frames_.empty()) return;
        // Frame k shows from k delays on; a boundary reached up to rounding counts as reached.
        const double at = std::floor(p * static_cast<double>(frames_.size()) + detail::kTimeEpsilon);
        const size_t k = at <= 0 ? 0 : std::min(static_cast<size_t>(at), frames_.size() - 1);
        sprite_->setPicture(frames_[k]);
    }

private:
    std::vector<const Picture*> frames_;  // interned once, so a frame of the animation allocates nothing
    Sprite* sprite_ = nullptr;
};

}  // namespace

IntervalPtr animate(const std::vector<std::string>& pictures, double delay) {
    std::vector<const Picture*> frames;
    frames.reserve(pictures.size());
    for (const std::string& name : pictures)
        frames.push_back(PictureCache::instance().get(name));
    return std::make_unique<Animate>(std::move(frames), std::max(delay, 0.0));
}

}  // namespace eng
