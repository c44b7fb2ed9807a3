#include "engine/scheduler.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/node.h"

namespace eng {
namespace {
// Accumulated frame times are sums of binary fractions; a delay reached up to this much counts as reached.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

Scheduler& Scheduler::instance() {
    static Scheduler scheduler;
    return scheduler;
}

void Scheduler::schedule(Node* target, TimerKey key, std::function<void(float)> fn, double delay, bool once) {
    if (!target) return;
    if (isScheduled(target, key)) return;  // a pending entry keeps its run and its time
    entries_.push_back(std::make_unique<Entry>(
        Entry{target, key, std::move(fn), delay, 0.0, Director::instance().frames(), once, false}));
}

void Scheduler::unschedule(const Node* target, TimerKey key) {
    for (auto& e : entries_)
        if (!e->dead && e->target == target && e->key == key) e->dead = true;
}

void Scheduler::unscheduleAll(const Node* target) {
    for (auto& e : entries_)
        if (e->target == target) e->dead = true;
}

bool Scheduler::isScheduled(const Node* target, TimerKey key) const {
    for (const auto& e : entries_)
        if (!e->dead && e->target == target && e->key == key) return true;
    return false;
}

void Scheduler::targetEntered(const Node* target) {
    const uint64_t frame = Director::instance().frames();
    for (auto& e : entries_)
        if (!e->dead && e->target == target) e->addedInFrame = std::max(e->addedInFrame, frame);
}

size_t Scheduler::count() const {
    return std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; });
}

void Scheduler::update(double dt, uint64_t frame) {
    currentFrame_ = frame;
    updating_ = true;
    // Entries scheduled by the callbacks below are appended and wait for the next frame.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry* e = entries_[i].get();
        if (e->dead || e->addedInFrame >= frame || !e->target->isRunning()) continue;
        const Scene* scene = e->target->getScene();
        if (scene && scene->isLeaving()) {
            e->dead = true;
            continue;
        }
        e->elapsed += dt;
        if (e->once) {
            if (e->elapsed + kTimeEpsilon < e->delay) continue;
            e->dead = true;  // gone before it runs, so the callback may schedule it again
        }
        e->fn(static_cast<float>(dt));
    }
    updating_ = false;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->dead; }),
                   entries_.end());
}

void Scheduler::clear() {
    entries_.clear();
}

}  // namespace eng
