// The scene-graph node: transform, children, actions and timers.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/base/geometry.h"
#include "engine/engine.h"
#include "engine/scene/counted.h"
#include "engine/scene/timers.h"

namespace eng {

class Engine;
class Scene;
class DrawTarget;
class Renderer;
class Touch;

// The tag of a node that was never given one.
constexpr int kNoTag = -1;

class Node : public Counted {
public:
    virtual bool init() { return true; }
    // The engine this node was made for (set by makeNode before init runs): every service it uses is
    // that engine's.
    Engine& engine() const { return *engine_; }
    // Hands the new node's ownership to the engine's nursery until the end of the frame.
    void keepForFrame();

    // Children. A child is owned by its parent from `add` on; equal z-orders draw in the order added.
    void add(Node* child);
    void add(Node* child, int zOrder);
    void add(Node* child, int zOrder, int tag);
    void remove(Node* child);
    void detach();
    void removeChildren();
    const std::vector<Node*>& children() const { return children_; }
    Node* parent() const { return parent_; }
    int zOrder() const { return zOrder_; }
    void setZOrder(int z);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Transform. The position is where the anchor point lies, unless the node ignores its anchor for
    // positioning (scenes, layers, menus), whose position is their bottom-left corner.
    void setPosition(Point p);
    void setPosition(double x, double y) { setPosition({x, y}); }
    Point position() const { return position_; }
    double x() const { return position_.x; }
    double y() const { return position_.y; }
    void setAnchor(Point a);
    Point anchor() const { return anchor_; }
    virtual void setSize(Size s);
    Size size() const { return contentSize_; }
    void setScale(double s) { setScale(s, s); }
    void setScale(double sx, double sy);
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    double scale() const { return scaleX_; }
    // Degrees, positive clockwise.
    void setRotation(double degrees);
    double rotation() const { return rotation_; }
    void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t opacity() const { return opacity_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool visible() const { return visible_; }
    void setPlacedByCorner(bool ignore);
    bool placedByCorner() const { return ignoreAnchor_; }

    const Transform& toParent() const;
    Transform toWorld() const;
    Transform fromWorld() const { return toWorld().inverse(); }
    // The axis-aligned box of the content rectangle, in the parent's coordinates.
    Box box() const;
    Point worldToLocal(Point worldPoint) const;
    Point localToWorld(Point nodePoint) const;
    Point touchToLocal(const Touch* touch) const;

    // Actions, advanced every frame while the node is in the running scene.
    Action* run(ActionPtr action);
    void stopActions();
    // Stops one action, by the id it was given when run; an action already finished is no matter.
    void stopAction(uint64_t actionId);
    size_t actionCount() const;

    // Timers on member functions of this node, run while the node is in the running scene.
    template <class T>
    void callEveryFrame(void (T::*fn)(float)) {
        scheduleTimer(TimerKey::of(fn), bindTimer(fn), 0, false);
    }
    template <class T>
    void callAfter(double delay, void (T::*fn)(float)) {
        scheduleTimer(TimerKey::of(fn), bindTimer(fn), delay, true);
    }
    template <class T>
    void cancel(void (T::*fn)(float)) {
        engine().timers().cancel(this, TimerKey::of(fn));
    }
    template <class T>
    bool isPending(void (T::*fn)(float)) const {
        return engine().timers().isPending(this, TimerKey::of(fn));
    }
    void cancelAll();

    // Lifecycle: a node is running while it is part of the running scene (or of a scene in transition).
    virtual void didEnter();
    virtual void willExit();
    bool isLive() const { return running_; }
    // The scene this node belongs to, or null when it is not in one.
    Scene* owningScene() const;

    // A per-frame hook for nodes that simulate something (particle effects); see setTicking.
    virtual void tick(double /*dt*/) {}
    // While ticking is on and the node runs, `tick` is called every frame with the actions.
    void setTicking(bool on);
    bool isTicking() const { return ticking_; }

    // Drawing: the node's own content; children are visited by the renderer.
    virtual void draw(DrawTarget& /*target*/, const Transform& /*world*/) const {}
    // Whether the node's opacity also fades what its children draw (an image button's pictures). Only
    // drawing follows it: touches go by visibility.
    virtual bool opacityReachesChildren() const { return false; }
    // The class name of the screen, for the trace; screens override it.
    virtual const char* typeName() const { return "Node"; }

    Node() = default;

protected:
    ~Node() override;

private:
    template <class T>
    std::function<void(float)> bindTimer(void (T::*fn)(float)) {
        T* self = static_cast<T*>(this);
        return [self, fn](float dt) { (self->*fn)(dt); };
    }
    void scheduleTimer(TimerKey key, std::function<void(float)> fn, double delay, bool once);
    void insertChild(Node* child, int zOrder);
    void markDirty() { transformDirty_ = true; }

    // What every frame reads and writes of a node comes first, in the order of use: what its actions
    // write (the flags, the position and the scale: with the counted object's fields in front, the first
    // 64 bytes), then what the drawing reads (its size, the transform and its cache, the children,
    // its place among them); what is used now and then follows.
    bool running_ = false;
    bool visible_ = true;
    mutable bool transformDirty_ = true;
    bool ignoreAnchor_ = false;
    bool ticking_ = false;
    uint8_t opacity_ = 255;
    Point position_;
    double scaleX_ = 1, scaleY_ = 1;
    Size contentSize_;
    double rotation_ = 0;
    Point anchor_{0.5, 0.5};
    mutable Transform toParent_;
    std::vector<Node*> children_;
    int zOrder_ = 0;
    uint32_t actionSlot_ = UINT32_MAX;  // the place of its entry in the engine's action runner, if it has one
    Engine* engine_ = nullptr;
    Node* parent_ = nullptr;
    int tag_ = kNoTag;
    uint32_t orderOfArrival_ = 0;
    uint32_t eventOrder_ = 0;  // position in drawing order, set by the dispatcher for each touch

    friend class ActionRunner;
    friend class InputRouter;
    friend class Renderer;
    template <class T, class... Args>
    friend T* makeNode(Engine& engine, Args&&... args);
};

// Creates a node of class T for `engine` the way every engine class is created: allocated, given its
// engine, init() run, handed to the engine's nursery. Answers null when init() fails.
template <class T, class... Args>
T* makeNode(Engine& engine, Args&&... args) {
    T* node = nullptr;
    try {
        node = new T();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    static_cast<Node*>(node)->engine_ = &engine;
    if (!node->init(std::forward<Args>(args)...)) {
        node->letGo();
        return nullptr;
    }
    node->keepForFrame();
    return node;
}

// A plain node, for grouping others.
Node* newNode(Engine& engine);

}  // namespace eng
