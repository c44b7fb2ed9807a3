#include "engine/ref.h"

#include <algorithm>
#include <cassert>

namespace eng {

Ref::~Ref() = default;

void Ref::release() {
    assert(refs_ > 0);
    if (--refs_ == 0) delete this;
}

Ref* Ref::autorelease() {
    ReleasePool::instance().add(this);
    return this;
}

std::weak_ptr<void> Ref::aliveToken() {
    if (!alive_) alive_ = std::make_shared<char>(0);
    return alive_;
}

ReleasePool& ReleasePool::instance() {
    static ReleasePool pool;
    return pool;
}

void ReleasePool::drain() {
    // Releasing may destroy objects whose destructors create and autorelease others: keep draining
    // until the pool stays empty.
    while (!objects_.empty()) {
        draining_.swap(objects_);
        for (Ref* object : draining_)
            object->release();
        draining_.clear();
    }
}

bool ReleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace eng
