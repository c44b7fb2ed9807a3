// Timed actions run on nodes, and the functions that build them.
//
// - Interval actions map their elapsed time to progress 0..1 and reach exactly 1 at their end; instant
//   actions act once when reached.
// - `step` advances an action and answers the part of dt left over after it finished (0 while it runs),
//   so sequences and repeats hand the rest of a frame to what comes next.
// - Position actions stack: each frame they add only the change of their own displacement to wherever the
//   node is now; two overlapping moves add up, and setting a position does not stop a move.
// - Scale and rotation actions set their value absolutely from the value at their start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/line_slots.h"

namespace eng {

class Node;
class Scene;
struct Picture;
class TimedAction;
namespace detail {
struct PartStepping;
}

class Action {
public:
    virtual ~Action() = default;
    // Starts (or restarts) the action on its target; "to" actions capture their start here.
    virtual void start(Node* target);
    // Advances by dt; answers the time left over once the action is done (0 while it still runs).
    virtual double step(double dt) = 0;
    bool isDone() const { return done_; }
    virtual double duration() const = 0;
    Node* target() const { return target_; }
    // Given when a node runs it, never reused in a run (0: not run on a node itself); a handle that stays
    // safe to use after the action is gone.
    uint64_t id() const { return id_; }

protected:
    // With the vtable, the 24 bytes every step reads: a timed action's own fields follow.
    Node* target_ = nullptr;
    uint64_t done_ : 1 = false;

private:
    // The engine's own timed action a step of this one comes down to while it runs (itself, or the part
    // a composite hands the whole step to), or null. In a frame that does not finish that part, stepping
    // it alone is all the composites around it would do.
    virtual TimedAction* plainTimedPart() { return nullptr; }
    uint64_t id_ : 63 = 0;
    friend class ActionRunner;
    friend struct detail::PartStepping;
};

// An action with a duration whose effect is a function of its progress. Timed actions live in line slots:
// their fields and the first 24 bytes of their subclass's, what a frame's step reads and writes, are one
// cache line.
class alignas(line_slots::kLine) TimedAction : public Action, public InLineSlots {
public:
    explicit TimedAction(double duration) : duration_(duration > 0 ? duration : 0) {}
    void start(Node* target) override;
    double step(double dt) override;
    double duration() const override { return duration_; }
    // Applies progress p (0..1; easings may overshoot it).
    virtual void update(double p) = 0;

protected:
    double duration_;
    double elapsed_ = 0;

private:
    // Steps as `step` does when the step leaves it running, and answers true; answers false, doing
    // nothing, when the step would finish it.
    bool stepShortOfEnd(double dt);
    friend struct detail::PartStepping;
};

using ActionPtr = std::unique_ptr<Action>;
using TimedPtr = std::unique_ptr<TimedAction>;

// Moves.
TimedPtr moveBy(double duration, Point delta);
TimedPtr moveTo(double duration, Point target);
// Parabolic hops of the given height (negative: downwards), `jumps` of them spread over the duration.
TimedPtr jumpBy(double duration, Point delta, double height, int jumps);
TimedPtr jumpTo(double duration, Point target, double height, int jumps);
// Cubic Bezier: from the position at the start, control points c1 and c2, to the end point.
// "by": all three relative to the start; "to": all three absolute.
TimedPtr bezierBy(double duration, Point c1, Point c2, Point end);
TimedPtr bezierTo(double duration, Point c1, Point c2, Point end);

// Scale and rotation.
TimedPtr scaleTo(double duration, double s);
TimedPtr scaleTo(double duration, double sx, double sy);
// Turns by the target minus the start reduced into [-180, 180].
TimedPtr rotateTo(double duration, double degrees);
TimedPtr rotateBy(double duration, double degrees);

// Waiting and frame animation.
TimedPtr wait(double duration);
// Shows the pictures in order, each for `delay`, the first at once; the last stays when it ends.
TimedPtr flipbook(const std::vector<std::string>& pictures, double delay);

// Instant actions.
ActionPtr show();
ActionPtr hide();
ActionPtr place(Point p);
ActionPtr call(std::function<void()> fn);

// Composition.
ActionPtr sequenceOf(std::vector<ActionPtr> parts);
ActionPtr togetherOf(std::vector<ActionPtr> parts);
ActionPtr repeat(ActionPtr inner, unsigned times);
ActionPtr forever(ActionPtr inner);

template <class... A>
ActionPtr sequence(A&&... parts) {
    std::vector<ActionPtr> v;
    v.reserve(sizeof...(parts));
    (v.push_back(std::forward<A>(parts)), ...);
    return sequenceOf(std::move(v));
}
template <class... A>
ActionPtr together(A&&... parts) {
    std::vector<ActionPtr> v;
    v.reserve(sizeof...(parts));
    (v.push_back(std::forward<A>(parts)), ...);
    return togetherOf(std::move(v));
}

// Easings: overshoot 1.70158 (back-out) and 1.70158 x 1.525 (back-in-out).
TimedPtr overshoot(TimedPtr inner);
TimedPtr overshootBoth(TimedPtr inner);

// The per-node action lists, advanced in step 2 of every frame.
class ActionRunner {
public:
    // Whether a callback stopped every action of the node being stepped: composite actions then go no
    // further in that frame.
    bool stoppedWhileStepping() const { return steppingStopped_; }
    // The scene of the node whose actions are being stepped now, or null outside action stepping. A scene
    // being replaced may finish its animations there, but not change what the next scene starts with.
    const Scene* steppingScene() const;
    Action* add(Node* target, ActionPtr action);
    void removeAll(Node* target);
    // Stops the action with this id if it still runs on the node; anything else is left alone.
    void remove(const Node* target, uint64_t id);
    size_t count(const Node* target) const;
    // Nodes whose `tick` runs with the actions (particle effects).
    void addTicker(Node* target);
    void removeTicker(Node* target);
    // Advances every action and ticker of running nodes; actions run during this frame wait for the next.
    void update(double dt, uint64_t frame);
    void clear();

private:
    struct Running {
        ActionPtr action;
        // The timed part its steps come down to now (Action::plainTimedPart), or null: kept here so that
        // a frame that does not finish the part steps it without reading the composites around it.
        TimedAction* part;
        uint32_t addedInFrame;  // the frame's number modulo 2^32 (see addedThisFrameOrLater)
        bool stopped;           // stopped or finished; destroyed after the frame's stepping
    };
    // A node's actions in the order they were run. Most nodes run one at a time: the first is kept in the
    // entry itself, so stepping it reads no other block of memory; the others follow in a vector of
    // their own, made for the first node that runs two, so that the entries stay small (40 bytes).
    class ActionList {
    public:
        size_t size() const { return first_.action ? 1 + (rest_ ? rest_->size() : 0) : 0; }
        bool empty() const { return !first_.action; }
        Running& operator[](size_t k) { return k == 0 ? first_ : (*rest_)[k - 1]; }
        const Running& operator[](size_t k) const { return k == 0 ? first_ : (*rest_)[k - 1]; }
        void push_back(Running r) {
            if (empty()) {
                first_ = std::move(r);
                return;
            }
            if (!rest_) rest_ = std::make_unique<std::vector<Running>>();
            rest_->push_back(std::move(r));
        }
        // Keeps the first n, whose actions are all there; the vector keeps its room.
        void shrinkTo(size_t n) {
            if (n == 0) first_ = Running{};
            if (rest_)
                rest_->erase(rest_->begin() + static_cast<std::ptrdiff_t>(n == 0 ? 0 : n - 1), rest_->end());
        }

    private:
        Running first_{};  // no action: the list is empty
        std::unique_ptr<std::vector<Running>> rest_;
    };
    struct Target {
        Node* node;  // null once all its actions were removed: the entry goes at the next clean-up
        ActionList actions;
    };
    // A node's entry in targets_ is found through the place it keeps in the node (Node::actionSlot_).
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    struct Ticker {
        Node* node;  // null once removed
        uint64_t addedInFrame;
    };
    static void readAhead(const Target& t);
    Target* find(const Node* node);
    const Target* find(const Node* node) const;
    void compact();

    std::vector<Target> targets_;  // in the order the nodes got their first action
    std::vector<Ticker> tickers_;
    std::vector<ActionPtr> finished_;  // reused between frames
    uint64_t currentFrame_ = 0;
    uint64_t lastId_ = 0;
    const Node* stepping_ = nullptr;  // the node whose actions are being stepped
    bool steppingStopped_ = false;    // a callback stopped them all meanwhile
    bool updating_ = false;
    bool dirty_ = false;
};

}  // namespace eng
