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

class Flipbook final : public detail::PlainTimedAction {
public:
    Flipbook(std::vector<std::string> names, double delay)
        : PlainTimedAction(delay * static_cast<double>(names.size())), names_(std::move(names)) {}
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
        count_ = static_cast<uint32_t>(frames_.size());
        shownIndex_ = 0;
        shown_ = frames_.empty() ? nullptr : frames_.front();
        if (sprite_ && shown_) sprite_->usePicture(shown_);
    }
    void update(double p) override {
        if (!sprite_ || !shown_) return;
        // Frame k shows from k delays on; a boundary reached up to rounding counts as reached.
        const double at = std::floor(p * static_cast<double>(count_) + detail::kTimeEpsilon);
        const uint32_t k = at <= 0 ? 0 : static_cast<uint32_t>(std::min(at, static_cast<double>(count_ - 1)));
        if (k != shownIndex_) {
            shownIndex_ = k;
            shown_ = frames_[k];
        }
        sprite_->usePicture(shown_);
    }

private:
    // What a frame reads, beside the timed action's fields: the sprite, the picture shown now and its
    // place, and the count of pictures, so most frames do not read the list of pictures.
    Sprite* sprite_ = nullptr;
    const Picture* shown_ = nullptr;
    uint32_t shownIndex_ = 0;
    uint32_t count_ = 0;
    std::vector<const Picture*> frames_;  // interned once, so a frame of the animation allocates nothing
    std::vector<std::string> names_;      // until the pictures are looked up
};

}  // namespace

TimedPtr flipbook(const std::vector<std::string>& pictures, double delay) {
    return std::make_unique<Flipbook>(pictures, std::max(delay, 0.0));
}

}  // namespace eng
