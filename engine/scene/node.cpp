/*
 * Keeps the scene tree: ownership, drawing order, transforms, and the spread of entering and
 * exiting through it. A parent holds one count on each child, and its child list stays sorted so
 * that insertion can use a binary search. Setters mark the local transform dirty and toParent()
 * rebuilds it on demand, while world transforms are multiplied up the parent chain at each call.
 * Actions, timers and input live in the engine's services, keyed by node, so the destructor must
 * withdraw the node from them.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"

namespace eng {
namespace {
bool drawsBefore(const Node* a, const Node* b, uint32_t arrivalA, uint32_t arrivalB) {
    if (a->zOrder() != b->zOrder()) return a->zOrder() < b->zOrder();
    return arrivalA < arrivalB;
}
}  // namespace

Node* newNode(Engine& engine) {
    return makeNode<Node>(engine);
}

void Node::keepForFrame() {
    // No keep() here: the nursery takes over the count of 1 the object was born with.
    engine().nursery().add(this);
}

Node::~Node() {
    for (Node* child : children_) {
        // A child with another owner outlives this node, so its parent link is cleared before the
        // count is given up.
        child->parent_ = nullptr;
        child->letGo();
    }
    children_.clear();
    engine().actions().removeAll(this);
    engine().actions().removeTicker(this);
    engine().timers().cancelAll(this);
    engine().input().unlistenNode(this);
}

void Node::add(Node* child) {
    add(child, child ? child->zOrder_ : 0);
}

void Node::add(Node* child, int zOrder, int tag) {
    if (!child) return;
    child->tag_ = tag;
    add(child, zOrder);
}

void Node::add(Node* child, int zOrder) {
    // A child that already has a parent is ignored, not moved: detach it first, holding a count if
    // nothing else does.
    if (!child || child->parent_ || child == this) return;
    child->keep();
    child->parent_ = this;
    // The arrival number must be set before insertChild, which sorts by it.
    child->orderOfArrival_ = engine().nextArrival();
    insertChild(child, zOrder);
    if (running_) child->didEnter();
}

void Node::insertChild(Node* child, int zOrder) {
    child->zOrder_ = zOrder;
    // Equal z-orders fall back on arrival. With A (arrival 1) and B (arrival 2) both at z 0,
    // moving A to 1 and back to 0 puts it before B again, because setZOrder keeps the arrival
    // number.
    auto at = std::upper_bound(children_.begin(), children_.end(), child, [](const Node* a, const Node* b) {
        return drawsBefore(a, b, a->orderOfArrival_, b->orderOfArrival_);
    });
    children_.insert(at, child);
}

void Node::setZOrder(int z) {
    if (z == zOrder_) return;
    if (!parent_) {
        zOrder_ = z;
        return;
    }
    auto& siblings = parent_->children_;
    // Taken out before its z changes, since the search in insertChild needs a sorted list. The
    // parent's count on the node carries over untouched.
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_->insertChild(this, z);
}

void Node::remove(Node* child) {
    if (!child || child->parent_ != this) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    // While willExit runs below, the child still has its parent link but has left the list. A
    // detach() from there ends here, so the count is not given up twice.
    if (it == children_.end()) return;
    children_.erase(it);
    if (child->running_) child->willExit();
    child->parent_ = nullptr;
    child->letGo();
}

void Node::detach() {
    // This may drop the last count and destroy the node, so callers must not touch it afterwards
    // unless they hold one.
    if (parent_) parent_->remove(this);
}

void Node::removeChildren() {
    while (!children_.empty())
        remove(children_.back());
}

void Node::setPosition(Point p) {
    position_ = p;
    markDirty();
}

void Node::setAnchor(Point a) {
    anchor_ = a;
    markDirty();
}

void Node::setSize(Size s) {
    contentSize_ = s;
    markDirty();
}

void Node::setScale(double sx, double sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    markDirty();
}

void Node::setRotation(double degrees) {
    rotation_ = degrees;
    markDirty();
}

void Node::setPlacedByCorner(bool ignore) {
    ignoreAnchor_ = ignore;
    markDirty();
}

const Transform& Node::toParent() const {
    if (transformDirty_) {
        // Most nodes never turn: cos 0 and sin 0 are exactly 1 and 0, so they are not worked out.
        double cs = 1, sn = 0;
        if (rotation_ != 0) {
            const double rad = rotation_ * std::numbers::pi / 180.0;
            cs = std::cos(rad);
            sn = std::sin(rad);
        }
        const double ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
        // Rotation is clockwise in a y-up space: (x, y) -> (x cos + y sin, -x sin + y cos).
        Transform t;
        t.a = cs * scaleX_;
        t.b = -sn * scaleX_;
        t.c = sn * scaleY_;
        t.d = cs * scaleY_;
        // The anchor is the pivot of scale and rotation in both modes. Size 100 x 50, anchor 0.5,
        // 0.5, scale 2, position (200, 100): ax is 50 and tx = 200 - 2 * 50 = 100. Placed by
        // corner, px becomes 250 and tx 150; at scale 1 tx would be 200, the position itself.
        const double px = position_.x + (ignoreAnchor_ ? ax : 0);
        const double py = position_.y + (ignoreAnchor_ ? ay : 0);
        t.tx = px - (t.a * ax + t.c * ay);
        t.ty = py - (t.b * ax + t.d * ay);
        toParent_ = t;
        transformDirty_ = false;
    }
    return toParent_;
}

Transform Node::toWorld() const {
    Transform t = toParent();
    // Each ancestor multiplies from the left, so the node's own transform applies first: x 10
    // inside a parent at 100 with scale 2 lands at 120.
    for (const Node* p = parent_; p; p = p->parent_)
        t = p->toParent() * t;
    return t;
}

Box Node::box() const {
    if (scaleX_ == 0 || scaleY_ == 0) return Box::null();
    return toParent().mapBox(Box(0, 0, contentSize_.width, contentSize_.height));
}

Point Node::worldToLocal(Point worldPoint) const {
    return fromWorld().apply(worldPoint);
}

Point Node::localToWorld(Point nodePoint) const {
    return toWorld().apply(nodePoint);
}

Point Node::touchToLocal(const Touch* touch) const {
    return worldToLocal(touch->point());
}

Action* Node::run(ActionPtr action) {
    if (!action) return nullptr;
    return engine().actions().add(this, std::move(action));
}

void Node::stopActions() {
    engine().actions().removeAll(this);
}

void Node::stopAction(uint64_t actionId) {
    engine().actions().remove(this, actionId);
}

size_t Node::actionCount() const {
    return engine().actions().count(this);
}

void Node::scheduleTimer(TimerKey key, std::function<void(float)> fn, double delay, bool once) {
    engine().timers().add(this, key, std::move(fn), delay, once);
}

void Node::cancelAll() {
    engine().timers().cancelAll(this);
}

// Children may be added or removed (and destroyed) by the ones entering or exiting before them: walk a
// copy that holds them until the walk is over.
void Node::didEnter() {
    // Set before the walk, so a child added during it is entered by add() although the copy lacks
    // it. The running_ test below then keeps a child from entering twice.
    running_ = true;
    engine().timers().targetEntered(this);
    std::vector<Node*> children = children_;
    for (Node* child : children)
        child->keep();
    for (Node* child : children)
        if (child->parent_ == this && !child->running_) child->didEnter();
    for (Node* child : children)
        child->letGo();
}

void Node::willExit() {
    // Cleared first, so a child added during the walk is not entered. One removed meanwhile has
    // lost its parent link and is skipped.
    running_ = false;
    std::vector<Node*> children = children_;
    for (Node* child : children)
        child->keep();
    for (Node* child : children)
        if (child->parent_ == this && child->running_) child->willExit();
    for (Node* child : children)
        child->letGo();
}

Scene* Node::owningScene() const {
    const Node* n = this;
    while (n->parent_)
        n = n->parent_;
    // The topmost ancestor may be a plain node in a detached subtree; the cast then gives null.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setTicking(bool on) {
    // Repeating the same setting returns early, so a node is not added as a ticker twice.
    if (on == ticking_) return;
    ticking_ = on;
    if (on)
        engine().actions().addTicker(this);
    else
        engine().actions().removeTicker(this);
}

}  // namespace eng
