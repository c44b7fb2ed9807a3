#include "engine/scene/counted.h"

#include <algorithm>
#include <cassert>

namespace eng {

Counted::~Counted() = default;

void Counted::letGo() {
    assert(refs_ > 0);
    if (--refs_ == 0) delete this;
}

std::weak_ptr<void> Counted::lifeToken() {
    if (!alive_) alive_ = std::make_unique<std::shared_ptr<void>>(std::make_shared<char>(0));
    return *alive_;
}

void Nursery::sweep() {
    // Letting go may destroy objects whose destructors create and hand over others: keep sweeping until
    // the nursery stays empty.
    while (!objects_.empty()) {
        draining_.swap(objects_);
        for (Counted* object : draining_)
            object->letGo();
        draining_.clear();
    }
}

bool Nursery::contains(const Counted* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace eng
