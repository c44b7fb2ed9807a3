// Timers: a member function of a node run every frame, or once after a delay.
//
// - A timer scheduled during a frame first runs in the next frame; a one-shot fires in the first frame in
//   which its accumulated time reaches its delay (delay 0: the next frame).
// - Time accumulates only while the target node is running, so a delay set during creation counts from
//   the moment the node's scene enters; a node that enters during a frame starts counting in the next
//   one, as a timer scheduled then would.
// - A callback is given the time its timer has counted since it was scheduled or last ran (a 2 s one-shot
//   gets about 2 s; one run every frame gets the frame's interval).
// - Scheduling a function that is still pending on the same target keeps the pending entry untouched.
// - Timers due in one frame run in the order they were scheduled; unscheduling from inside a callback,
//   or scheduling others, is safe.
// - A target's timers go when the node is destroyed, and stop when a replace of its scene is asked for.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Node;

// Identifies a member function independently of the object it is bound to.
struct TimerKey {
    uintptr_t words[2] = {0, 0};

    template <class T>
    static TimerKey of(void (T::*fn)(float)) {
        static_assert(sizeof(fn) <= sizeof(words), "member function pointer too large");
        TimerKey key;
        std::memcpy(key.words, &fn, sizeof(fn));
        return key;
    }
    bool operator==(const TimerKey&) const = default;
};

class Timers {
public:
    // interval 0 with once = false: every frame. once = true: a single run after `delay`.
    void add(Node* target, TimerKey key, std::function<void(float)> fn, double delay, bool once);
    void cancel(const Node* target, TimerKey key);
    void cancelAll(const Node* target);
    bool isPending(const Node* target, TimerKey key) const;
    // The target has just entered the running scene: like a timer scheduled now, its timers start
    // counting in the next frame.
    void targetEntered(const Node* target);
    size_t count() const;

    // Runs the timers due in this frame (step 3 of the frame).
    void update(double dt, uint64_t frame);
    void clear();

private:
    struct Entry {
        Node* target;
        TimerKey key;
        std::function<void(float)> fn;
        double delay;
        double elapsed;
        uint64_t addedInFrame;
        bool once;
        bool dead;
    };
    // Entries are boxed so that a callback scheduling another timer cannot move the running one.
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t currentFrame_ = 0;
    bool updating_ = false;
};

}  // namespace eng
