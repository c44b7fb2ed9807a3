// Counted ownership, and the nursery that holds new objects until the end of the frame.
//
// A new object starts with one owner. `Node::keepForFrame` hands that ownership to the engine's nursery,
// which lets go of it at the end of the frame: an object that nothing else kept by then (a node that was
// never added to a parent) is destroyed.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/line_slots.h"

namespace eng {

// What every frame touches of a counted object comes first: its count of owners, beside the flags a node
// keeps right after it. The life token is asked for now and then (an HTTP request's node), so it is made
// and kept out of line, and costs an object 8 bytes until then. Counted objects live in line slots: a
// node's first 64 bytes are one cache line.
class Counted : public InLineSlots {
public:
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

    void keep() { ++refs_; }
    void letGo();
    int owners() const { return refs_; }

    // A token that expires when this object is destroyed: lets callbacks queued elsewhere (an HTTP
    // reply) find out that their target has gone.
    std::weak_ptr<void> lifeToken();

protected:
    Counted() = default;
    virtual ~Counted();

private:
    std::unique_ptr<std::shared_ptr<void>> alive_;
    int refs_ = 1;
};

// The frame's nursery: one per engine, swept by the director at the end of every frame.
class Nursery {
public:
    ~Nursery() { sweep(); }
    void add(Counted* object) { objects_.push_back(object); }
    void sweep();
    bool contains(const Counted* object) const;

private:
    std::vector<Counted*> objects_;
    std::vector<Counted*> draining_;
};

}  // namespace eng
