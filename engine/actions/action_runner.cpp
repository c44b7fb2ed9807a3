// The per-node action lists and the tickers, advanced in step 2 of every frame.
//
// Nothing is destroyed while actions are being stepped: a callback may stop every action of its node, or
// have the node removed or destroyed, so stepping keeps the node and removal only marks the entries;
// they go once the frame's stepping is over. Steady frames allocate nothing.
#include <algorithm>

#include "engine/actions/action.h"
#include "engine/actions/action_internal.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"

namespace eng {

// A node keeps the place of its entry while it has one; the entry's node is checked all the same.
ActionRunner::Target* ActionRunner::find(const Node* node) {
    const uint32_t slot = node->actionSlot_;
    return slot < targets_.size() && targets_[slot].node == node ? &targets_[slot] : nullptr;
}

const ActionRunner::Target* ActionRunner::find(const Node* node) const {
    const uint32_t slot = node->actionSlot_;
    return slot < targets_.size() && targets_[slot].node == node ? &targets_[slot] : nullptr;
}

Action* ActionRunner::add(Node* target, ActionPtr action) {
    if (!target || !action) return nullptr;
    Action* raw = action.get();
    raw->id_ = ++lastId_;
    const uint64_t frame = updating_ ? currentFrame_ : target->engine().director().frames();
    Target* t = find(target);
    if (!t) {
        target->actionSlot_ = static_cast<uint32_t>(targets_.size());
        t = &targets_.emplace_back(Target{target, {}});
    }
    t->actions.push_back(Running{std::move(action), nullptr, static_cast<uint32_t>(frame), false});
    raw->start(target);  // its part is found at its first step
    return raw;
}

const Scene* ActionRunner::steppingScene() const {
    return stepping_ ? stepping_->owningScene() : nullptr;
}

void ActionRunner::remove(const Node* target, uint64_t id) {
    Target* t = find(target);
    if (!t || id == 0) return;
    for (size_t k = 0; k < t->actions.size(); ++k) {
        Running& r = t->actions[k];
        if (!r.stopped && r.action->id() == id) {
            r.stopped = true;  // destroyed at the next clean-up, as a finished one
            dirty_ = true;
        }
    }
}

void ActionRunner::removeAll(Node* target) {
    Target* found = find(target);
    if (!found) return;
    Target& t = *found;
    target->actionSlot_ = kNoSlot;
    t.node = nullptr;
    dirty_ = true;
    if (target == stepping_) steppingStopped_ = true;
    if (updating_) {
        for (size_t k = 0; k < t.actions.size(); ++k)
            t.actions[k].stopped = true;
        return;
    }
    // Destroyed after the bookkeeping: their destructors may reach back here.
    ActionList doomed = std::move(t.actions);
    t.actions = ActionList{};
}

size_t ActionRunner::count(const Node* target) const {
    const Target* t = find(target);
    if (!t) return 0;
    size_t running = 0;
    for (size_t k = 0; k < t->actions.size(); ++k)
        if (!t->actions[k].stopped && !t->actions[k].action->isDone()) ++running;
    return running;
}

void ActionRunner::addTicker(Node* target) {
    if (!target) return;
    for (const Ticker& t : tickers_)
        if (t.node == target) return;
    tickers_.push_back(Ticker{target, updating_ ? currentFrame_ : target->engine().director().frames()});
}

void ActionRunner::removeTicker(Node* target) {
    for (Ticker& t : tickers_)
        if (t.node == target) t.node = nullptr;
    if (!updating_) std::erase_if(tickers_, [](const Ticker& t) { return !t.node; });
}

namespace {

// Whether an entry added in frame `added` (modulo 2^32) waits in frame `frame`: it was added in this frame or
// a later one. Frames are compared by their difference, which holds across the wrap of 2^32 frames (two
// years at 60 a second) for entries up to 2^31 frames old.
bool addedThisFrameOrLater(uint32_t added, uint64_t frame) {
    return static_cast<int32_t>(static_cast<uint32_t>(frame) - added) <= 0;
}

// How many entries ahead of the one being stepped the runner asks for the memory of: a big scene's nodes
// and actions come from main memory, and asking early overlaps the waits.
constexpr size_t kReadAhead = 16;

// The cache line at `at` (a node or a timed action, which start a line in their line slots), which the
// step will write.
void prefetchLine(const void* at) {
    __builtin_prefetch(at, 1);
}

}  // namespace

// The node's fields a step reads and writes (its count of owners, its flags, position and scale: its first
// cache line), and its first action's running part (the timed action's fields and the move's, scale's or
// flipbook's after them: the part's first cache line).
void ActionRunner::readAhead(const Target& t) {
    if (t.node) prefetchLine(t.node);
    if (!t.actions.empty() && t.actions[0].part) prefetchLine(t.actions[0].part);
}

void ActionRunner::update(double dt, uint64_t frame) {
    currentFrame_ = frame;
    updating_ = true;
    // Entries added by callbacks are appended and wait for the next frame; the vectors may grow meanwhile,
    // so everything is reached by index.
    const size_t nodes = targets_.size();
    for (size_t i = 0; i < nodes; ++i) {
        if (i + kReadAhead < nodes) readAhead(targets_[i + kReadAhead]);
        Node* node = targets_[i].node;
        if (!node || !node->isLive()) continue;
        node->keep();
        stepping_ = node;
        steppingStopped_ = false;
        const size_t actions = targets_[i].actions.size();
        for (size_t k = 0; k < actions; ++k) {
            const Running& r = targets_[i].actions[k];
            if (r.stopped || addedThisFrameOrLater(r.addedInFrame, frame)) continue;
            TimedAction* part = r.part;
            if (part && detail::PartStepping::stepShortOfEnd(*part, dt)) {
                // Still running, as the composites around it are.
                if (steppingStopped_) break;
                if (!node->isLive()) break;
                continue;
            }
            Action* action = r.action.get();
            action->step(dt);
            if (steppingStopped_) break;
            Running& after = targets_[i].actions[k];
            if (action->isDone()) {
                after.stopped = true;
                after.part = nullptr;
                dirty_ = true;
            } else {
                after.part = detail::PartStepping::plainTimedPart(*action);
            }
            if (!node->isLive()) break;
        }
        stepping_ = nullptr;
        steppingStopped_ = false;
        node->letGo();  // may destroy it, which only marks its entries
    }

    const size_t tickers = tickers_.size();
    for (size_t i = 0; i < tickers; ++i) {
        Node* node = tickers_[i].node;
        if (!node || tickers_[i].addedInFrame >= frame || !node->isLive()) continue;
        node->keep();
        node->tick(dt);
        node->letGo();
    }
    updating_ = false;
    std::erase_if(tickers_, [](const Ticker& t) { return !t.node; });
    if (dirty_) compact();
}

void ActionRunner::compact() {
    dirty_ = false;
    size_t kept = 0;
    for (size_t i = 0; i < targets_.size(); ++i) {
        Target& t = targets_[i];
        ActionList& actions = t.actions;
        // Counted first: moving the first action out empties the list's count.
        const size_t total = actions.size();
        size_t live = 0;
        for (size_t k = 0; k < total; ++k) {
            if (actions[k].stopped) {
                finished_.push_back(std::move(actions[k].action));
            } else {
                if (live != k) actions[live] = std::move(actions[k]);
                ++live;
            }
        }
        actions.shrinkTo(live);
        if (!t.node || actions.empty()) {
            if (t.node) t.node->actionSlot_ = kNoSlot;
            continue;
        }
        if (kept != i) {
            targets_[kept] = std::move(t);
            targets_[kept].node->actionSlot_ = static_cast<uint32_t>(kept);
        }
        ++kept;
    }
    targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(kept), targets_.end());
    // Destroyed last, keeping the vector's room for the next frame.
    std::vector<ActionPtr> doomed;
    doomed.swap(finished_);
    doomed.clear();
    if (finished_.empty()) finished_.swap(doomed);
}

void ActionRunner::clear() {
    if (stepping_) steppingStopped_ = true;
    for (Target& t : targets_)
        if (t.node) t.node->actionSlot_ = kNoSlot;
    for (Ticker& t : tickers_)
        t.node = nullptr;
    if (updating_) {
        for (Target& t : targets_) {
            t.node = nullptr;
            for (size_t k = 0; k < t.actions.size(); ++k)
                t.actions[k].stopped = true;
        }
        dirty_ = true;
        return;
    }
    tickers_.clear();
    dirty_ = false;
    std::vector<Target> doomed;
    doomed.swap(targets_);
}

}  // namespace eng
