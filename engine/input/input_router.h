// The global event dispatcher: single-touch and keyboard listeners attached to nodes.
//
// - One switch for everything: while it is off, touches and keys are dropped, not queued. It is tested
//   for each event, so once a handler switches it off the rest of that frame's input is dropped.
// - Listeners are asked in scene-graph order, the node drawn last first, and only those of nodes in the
//   running scene; no input reaches any scene while a transition runs, nor a scene whose replacement has
//   been asked for (the event being delivered still reaches all its listeners).
// - A touch "began" answers whether the listener claims the touch; later phases go only to the
//   listeners that claimed it. A swallowing listener that claims hides the touch from lower ones.
// - The actions of a scene whose replacement was asked for cannot switch input off (logged, ignored).
// - One touch at a time: every new touch starts afresh, so a touch whose end was dropped blocks nothing.
// - Keyboard listeners get every key release in priority order, without swallowing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/geometry.h"

namespace eng {

class Engine;
class Node;

// Key codes of key releases; the back key is 6 (Escape on a desktop keyboard).
enum class KeyCode : int { Back = 6, Other = 0 };
inline KeyCode keyFromCode(int code) {
    return static_cast<KeyCode>(code);
}

class Touch {
public:
    // Design points, origin bottom left.
    Point point() const { return location_; }
    // Window pixels, origin top left, as the view delivered them.
    Point viewPoint() const { return locationInView_; }
    Point startPoint() const { return start_; }
    int id() const { return id_; }

    void set(int id, Point inView, Point location) {
        id_ = id;
        locationInView_ = inView;
        location_ = location;
    }
    void setStart(Point start) { start_ = start; }

private:
    int id_ = 0;
    Point location_, locationInView_, start_;
};

class Listener {
public:
    virtual ~Listener() = default;
    Node* node() const { return node_; }
    // Given at registration, never reused in a run: a handle that outlives the listener safely.
    uint64_t id() const { return id_; }

protected:
    Node* node_ = nullptr;
    uint64_t id_ = 0;
    uint64_t addedAt_ = 0;  // dispatch count when registered
    bool removed_ = false;
    friend class InputRouter;
};

class TouchListener : public Listener {
public:
    void setSwallowing(bool on) { swallow_ = on; }
    bool swallowing() const { return swallow_; }

    std::function<bool(Touch*)> touchDown;
    std::function<void(Touch*)> touchMove;
    std::function<void(Touch*)> touchUp;
    std::function<void(Touch*)> touchCancel;
    // Called instead of any later phase when a new touch begins while this listener still holds a touch
    // whose end never reached it (the touch is forgotten).
    std::function<void()> touchForgotten;

private:
    bool swallow_ = false;
    bool claimed_ = false;
    friend class InputRouter;
};

class KeyListener : public Listener {
public:
    std::function<void(KeyCode)> keyUp;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class InputRouter {
public:
    explicit InputRouter(Engine& engine);

    // Where the touch in progress began, in design points.
    void setTouchStart(Point p) { touchStart_ = p; }
    Point touchStart() const { return touchStart_; }

    // A scene being replaced cannot switch input off from its running actions: it has no timer left to
    // switch it on again, and the next scene would start with input off for good.
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    // The dispatcher owns the listener; it goes with its node. Answers the listener for reference.
    Listener* listen(std::unique_ptr<Listener> listener, Node* node);
    void unlisten(Listener* listener);
    void unlistenNode(const Node* node);
    size_t listenerCount() const;
    // The registered listener with this id, or null once it is gone (whoever removed it).
    Listener* listener(uint64_t id) const;

    // Delivers one event now; answers whether any listener was asked (false: dropped).
    bool sendTouch(TouchPhase phase, const Touch& touch);
    bool sendKey(KeyCode code);
    // A new touch begins, delivered or not: whoever claimed the previous one lets it go.
    void forgetTouch();

    // A running transition closes the scenes to input without touching the switch (acceptsInput).
    void clear();

private:
    bool acceptsInput() const;
    void collectInOrder(std::vector<Listener*>& out, bool touch);
    void purge();

    Engine& engine_;
    Point touchStart_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    // The listeners asked for the event being dispatched, one list per nesting depth (a handler may send
    // another event); a deque keeps each list in place, and each keeps its room from event to event.
    std::deque<std::vector<Listener*>> asking_;
    std::vector<Listener*>& askingList();
    std::vector<Node*> drawOrder_;
    Touch current_;
    uint64_t dispatchCount_ = 0;
    uint64_t lastId_ = 0;
    int depth_ = 0;
    bool enabled_ = true;
    bool touchActive_ = false;
};

}  // namespace eng
