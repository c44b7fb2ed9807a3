// The global event dispatcher: single-touch and keyboard listeners attached to nodes.
//
// - One switch for everything: while it is off, touches and keys are dropped, not queued. It is tested
//   for each event, so once a handler switches it off the rest of that frame's input is dropped.
// - Listeners are asked in scene-graph order, the node drawn last first, and only those of nodes in the
//   running scene; no input reaches any scene while a transition runs, nor a scene whose replacement has
//   been asked for (the event being delivered still reaches all its listeners).
// - A touch "began" answers whether the listener claims the touch; later phases go only to the
//   listeners that claimed it. A swallowing listener that claims hides the touch from lower ones.
// - One touch at a time: every new touch starts afresh, so a touch whose end was dropped blocks nothing.
// - Keyboard listeners get every key release in priority order, without swallowing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class Node;

// Key codes of key releases; the back key is 6 (Escape on a desktop keyboard).
enum class KeyCode : int { Back = 6, Other = 0 };
inline KeyCode keyFromCode(int code) {
    return static_cast<KeyCode>(code);
}

class Touch {
public:
    // Design points, origin bottom left.
    Vec2 getLocation() const { return location_; }
    // Window pixels, origin top left, as the view delivered them.
    Vec2 getLocationInView() const { return locationInView_; }
    Vec2 getStartLocation() const { return start_; }
    int getId() const { return id_; }

    void set(int id, Vec2 inView, Vec2 location) {
        id_ = id;
        locationInView_ = inView;
        location_ = location;
    }
    void setStart(Vec2 start) { start_ = start; }

private:
    int id_ = 0;
    Vec2 location_, locationInView_, start_;
};

class Event {};

class EventListener {
public:
    virtual ~EventListener() = default;
    Node* node() const { return node_; }
    bool isRegistered() const { return node_ != nullptr; }

protected:
    Node* node_ = nullptr;
    uint64_t addedAt_ = 0;  // dispatch count when registered
    bool removed_ = false;
    friend class EventDispatcher;
};

class EventListenerTouchOneByOne : public EventListener {
public:
    static std::unique_ptr<EventListenerTouchOneByOne> create() {
        return std::make_unique<EventListenerTouchOneByOne>();
    }
    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;
    // Called instead of any later phase when a new touch begins while this listener still holds a touch
    // whose end never reached it (the touch is forgotten).
    std::function<void()> onTouchForgotten;

private:
    bool swallow_ = false;
    bool claimed_ = false;
    friend class EventDispatcher;
};

class EventListenerKeyboard : public EventListener {
public:
    static std::unique_ptr<EventListenerKeyboard> create() {
        return std::make_unique<EventListenerKeyboard>();
    }
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher {
public:
    static EventDispatcher& instance();

    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // The dispatcher owns the listener; it goes with its node. Answers the listener for reference.
    EventListener* addEventListenerWithSceneGraphPriority(std::unique_ptr<EventListener> listener,
                                                          Node* node);
    void removeEventListener(EventListener* listener);
    void removeEventListenersForNode(const Node* node);
    size_t listenerCount() const;

    // Delivers one event now; answers whether any listener was asked (false: dropped).
    bool dispatchTouch(TouchPhase phase, const Touch& touch);
    bool dispatchKeyReleased(KeyCode code);
    // A new touch begins, delivered or not: whoever claimed the previous one lets it go.
    void forgetTouch();

    // Transitions close the scenes to input without touching the switch.
    void setBlocked(bool blocked) { blocked_ = blocked; }
    bool isBlocked() const { return blocked_; }
    void clear();

private:
    bool acceptsInput() const;
    void collectInOrder(std::vector<EventListener*>& out, bool touch);
    void purge();

    std::vector<std::unique_ptr<EventListener>> listeners_;
    std::vector<EventListener*> ordered_;
    std::vector<Node*> drawOrder_;
    Touch current_;
    uint64_t dispatchCount_ = 0;
    int depth_ = 0;
    bool enabled_ = true;
    bool blocked_ = false;
    bool touchActive_ = false;
};

}  // namespace eng
