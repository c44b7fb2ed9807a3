// The scene-graph node: transform, children, actions and timers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/geometry.h"
#include "engine/ref.h"
#include "engine/scheduler.h"

namespace eng {

class Scene;
class Renderer;
class Touch;

// The tag of a node that was never given one.
constexpr int kNoTag = -1;

class Node : public Ref {
public:
    static Node* create();
    virtual bool init() { return true; }

    // Children. A child is owned by its parent from `addChild` on; equal z-orders draw in the order added.
    void addChild(Node* child);
    void addChild(Node* child, int zOrder);
    void addChild(Node* child, int zOrder, int tag);
    void removeChild(Node* child);
    void removeFromParent();
    void removeAllChildren();
    Node* getChildByTag(int tag) const;
    const std::vector<Node*>& getChildren() const { return children_; }
    Node* getParent() const { return parent_; }
    int getLocalZOrder() const { return zOrder_; }
    void setLocalZOrder(int z);
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Transform. The position is where the anchor point lies, unless the node ignores its anchor for
    // positioning (scenes, layers, menus), whose position is their bottom-left corner.
    void setPosition(Vec2 p);
    void setPosition(double x, double y) { setPosition({x, y}); }
    Vec2 getPosition() const { return position_; }
    double getPositionX() const { return position_.x; }
    double getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s);
    Size getContentSize() const { return contentSize_; }
    void setScale(double s) { setScale(s, s); }
    void setScale(double sx, double sy);
    void setScaleX(double sx) { setScale(sx, scaleY_); }
    void setScaleY(double sy) { setScale(scaleX_, sy); }
    double getScaleX() const { return scaleX_; }
    double getScaleY() const { return scaleY_; }
    double getScale() const { return scaleX_; }
    // Degrees, positive clockwise.
    void setRotation(double degrees);
    double getRotation() const { return rotation_; }
    void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    const Affine& nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    // The axis-aligned box of the content rectangle, in the parent's coordinates.
    Rect getBoundingBox() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    Vec2 convertTouchToNodeSpace(const Touch* touch) const;

    // Actions, advanced every frame while the node is in the running scene.
    Action* runAction(ActionPtr action);
    void stopAllActions();
    size_t getNumberOfRunningActions() const;

    // Timers on member functions of this node, run while the node is in the running scene.
    template <class T>
    void schedule(void (T::*fn)(float)) {
        scheduleTimer(TimerKey::of(fn), bindTimer(fn), 0, false);
    }
    template <class T>
    void scheduleOnce(void (T::*fn)(float), double delay) {
        scheduleTimer(TimerKey::of(fn), bindTimer(fn), delay, true);
    }
    template <class T>
    void unschedule(void (T::*fn)(float)) {
        Scheduler::instance().unschedule(this, TimerKey::of(fn));
    }
    template <class T>
    bool isScheduled(void (T::*fn)(float)) const {
        return Scheduler::instance().isScheduled(this, TimerKey::of(fn));
    }
    void unscheduleAllCallbacks();

    // Lifecycle: a node is running while it is part of the running scene (or of a scene in transition).
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // The scene this node belongs to, or null when it is not in one.
    Scene* getScene() const;

    // A per-frame hook for nodes that simulate something (particle effects); see setTicking.
    virtual void tick(double /*dt*/) {}
    // While ticking is on and the node runs, `tick` is called every frame with the actions.
    void setTicking(bool on);
    bool isTicking() const { return ticking_; }

    // Drawing: the node's own content; children are visited by the renderer.
    virtual void draw(Renderer& /*renderer*/, const Affine& /*world*/) const {}
    // The class name of the screen, for the trace; screens override it.
    virtual const char* className() const { return "Node"; }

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

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    std::string name_;
    Vec2 position_;
    Vec2 anchor_{0.5, 0.5};
    Size contentSize_;
    double scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    int zOrder_ = 0;
    int tag_ = kNoTag;
    uint32_t orderOfArrival_ = 0;
    uint32_t eventOrder_ = 0;  // position in drawing order, set by the dispatcher for each touch
    uint8_t opacity_ = 255;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    bool running_ = false;
    bool ticking_ = false;
    mutable bool transformDirty_ = true;
    mutable Affine toParent_;

    friend class ActionManager;
    friend class EventDispatcher;
    friend class Renderer;
};

// Creates a node of class T the way every engine class is created: allocated, init() run, handed to the
// release pool. Answers null when init() fails.
template <class T, class... Args>
T* makeNode(Args&&... args) {
    T* node = new (std::nothrow) T();
    if (!node) return nullptr;
    if (!node->init(std::forward<Args>(args)...)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

}  // namespace eng
