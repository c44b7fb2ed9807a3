#include "engine/scene/timers.h"

#include <algorithm>

#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {
namespace {
// Accumulated frame times are sums of binary fractions; a delay reached up to this much counts as reached.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

void Timers::add(Node* target, TimerKey key, std::function<void(float)> fn, double delay, bool once) {
    if (!target) return;
    if (isPending(target, key)) return;  // a pending entry keeps its run and its time
    entries_.push_back(std::make_unique<Entry>(
        Entry{target, key, std::move(fn), delay, 0.0, target->engine().director().frames(), once, false}));
}

void Timers::cancel(const Node* target, TimerKey key) {
    for (auto& e : entries_)
        if (!e->dead && e->target == target && e->key == key) e->dead = true;
}

void Timers::cancelAll(const Node* target) {
    for (auto& e : entries_)
        if (e->target == target) e->dead = true;
}

bool Timers::isPending(const Node* target, TimerKey key) const {
    for (const auto& e : entries_)
        if (!e->dead && e->target == target && e->key == key) return true;
    return false;
}

void Timers::targetEntered(const Node* target) {
    const uint64_t frame = target->engine().director().frames();
    for (auto& e : entries_)
        if (!e->dead && e->target == target) e->addedInFrame = std::max(e->addedInFrame, frame);
}

size_t Timers::count() const {
    return std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; });
}

void Timers::update(double dt, uint64_t frame) {
    currentFrame_ = frame;
    updating_ = true;
    // Entries scheduled by the callbacks below are appended and wait for the next frame.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry* e = entries_[i].get();
        if (e->dead || e->addedInFrame >= frame || !e->target->isLive()) continue;
        const Scene* scene = e->target->owningScene();
        if (scene && scene->isLeaving()) {
            e->dead = true;
            continue;
        }
        e->elapsed += dt;
        if (e->once) {
            if (e->elapsed + kTimeEpsilon < e->delay) continue;
            e->dead = true;  // gone before it runs, so the callback may schedule it again
        }
        // The callback is given the time since it was scheduled or last ran, not the frame's.
        const double since = e->elapsed;
        e->elapsed = 0;
        e->fn(static_cast<float>(since));
    }
    updating_ = false;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->dead; }),
                   entries_.end());
}

void Timers::clear() {
    entries_.clear();
}

}  // namespace eng
