// Reference counting and the release pool that holds new objects until the end of the frame.
//
// A new object starts with one reference. `autorelease` hands that reference to the release pool, which
// drops it at the end of the frame: an object that nothing else retained by then (a node that was never
// added to a parent) is destroyed.
#pragma once

#include <memory>
#include <vector>

namespace eng {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++refs_; }
    void release();
    Ref* autorelease();
    int referenceCount() const { return refs_; }

    // A token that expires when this object is destroyed: lets callbacks queued elsewhere (an HTTP
    // reply) find out that their target has gone.
    std::weak_ptr<void> aliveToken();

protected:
    Ref() = default;
    virtual ~Ref();

private:
    int refs_ = 1;
    std::shared_ptr<void> alive_;
};

// The frame's release pool: one per process, drained by the director at the end of every frame.
class ReleasePool {
public:
    static ReleasePool& instance();
    void add(Ref* object) { objects_.push_back(object); }
    void drain();
    bool contains(const Ref* object) const;

private:
    std::vector<Ref*> objects_;
    std::vector<Ref*> draining_;
};

}  // namespace eng
