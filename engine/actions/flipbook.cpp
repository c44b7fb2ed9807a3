// Frame animation: pictures shown in order, each for its delay; the last one stays.
#include <algorithm>
#include <cmath>

#include "engine/actions/action.h"
#include "engine/actions/action_internal.h"
#include "engine/assets/pictures.h"
#include "engine/engine.h"
#include "engine/scene/sprite.h"

namespace eng {
namespace {

class Flipbook final : public TimedAction {
public:
    Flipbook(std::vector<std::string> names, double delay)
        : TimedAction(delay * static_cast<double>(names.size())), names_(std::move(names)) {}
    void start(Node* target) override {
        TimedAction::start(target);
        sprite_ = dynamic_cast<Sprite*>(target);
        // The pictures are looked up once, in the target's engine, the first time the flipbook starts on a
        // sprite; their names are not needed after that, and their memory goes then.
        if (sprite_ && frames_.empty() && !names_.empty()) {
            frames_.reserve(names_.size());
            for (const std::string& name : names_)
                frames_.push_back(sprite_->engine().pictures().get(name));
            std::vector<std::string>().swap(names_);
        }
        if (sprite_ && !frames_.empty()) sprite_->usePicture(frames_.front());
    }
    void update(double p) override {
        if (!sprite_ || frames_.empty()) return;
        // Frame k shows from k delays on; a boundary reached up to rounding counts as reached.
        const double at = std::floor(p * static_cast<double>(frames_.size()) + detail::kTimeEpsilon);
        const size_t k = at <= 0 ? 0 : std::min(static_cast<size_t>(at), frames_.size() - 1);
        sprite_->usePicture(frames_[k]);
    }

private:
    std::vector<const Picture*> frames_;  // interned once, so a frame of the animation allocates nothing
    Sprite* sprite_ = nullptr;
    std::vector<std::string> names_;  // until the pictures are looked up
};

}  // namespace

TimedPtr flipbook(const std::vector<std::string>& pictures, double delay) {
    return std::make_unique<Flipbook>(pictures, std::max(delay, 0.0));
}

}  // namespace eng
