/*
 * Keeps a tree of reference-counted nodes, with a parent's children sorted by z-order and then by
 * arrival. Adding a child retains it, links it into its sorted place and enters it if the parent
 * runs; removal unlinks it, exits it and gives up that reference. Setters of position, scale and
 * the like store the value and mark the local transform stale; it is rebuilt when next asked for,
 * and world transforms are composed up the parent chain. Actions, timers and listeners live in
 * shared managers keyed by node, so the destructor clears them there.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/layer.h"

namespace eng {
namespace {
uint32_t nextArrival = 0;

bool drawsBefore(const Node* a, const Node* b, uint32_t arrivalA, uint32_t arrivalB) {
    if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
    return arrivalA < arrivalB;
}
}  // namespace

Node* Node::create() {
    return makeNode<Node>();
}

Node::~Node() {
    // A child may outlive this node if someone else holds it, so its parent pointer is cleared
    // before the release.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    ActionManager::instance().removeAll(this);
    ActionManager::instance().removeTicker(this);
    Scheduler::instance().unscheduleAll(this);
    EventDispatcher::instance().removeEventListenersForNode(this);
}

void Node::addChild(Node* child) {
    addChild(child, child ? child->zOrder_ : 0);
}

void Node::addChild(Node* child, int zOrder, int tag) {
    if (!child) return;
    child->tag_ = tag;
    addChild(child, zOrder);
}

void Node::addChild(Node* child, int zOrder) {
    // A child that already has a parent is ignored rather than moved: remove it first, holding a
    // reference if the parent's was the last.
    if (!child || child->parent_ || child == this) return;
    child->retain();
    child->parent_ = this;
    child->orderOfArrival_ = ++nextArrival;
    insertChild(child, zOrder);
    if (running_) child->onEnter();
}

void Node::insertChild(Node* child, int zOrder) {
    child->zOrder_ = zOrder;
    auto at = std::upper_bound(children_.begin(), children_.end(), child, [](const Node* a, const Node* b) {
        return drawsBefore(a, b, a->orderOfArrival_, b->orderOfArrival_);
    });
    children_.insert(at, child);
}

void Node::setLocalZOrder(int z) {
    if (z == zOrder_) return;
    if (!parent_) {
        zOrder_ = z;
        return;
    }
    // Moves the pointer without touching the reference count or the arrival number, so nothing
    // exits or enters and ties keep the order of adding: A and B, added in that order at 0, are A,
    // B again after A goes to 5 and back.
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    parent_->insertChild(this, z);
}

void Node::removeChild(Node* child) {
    if (!child || child->parent_ != this) return;
    auto it = std::find(children_.begin(), children_.end(), child);
    // An onExit that asks for its own removal arrives here again: parent_ is still set but the
    // child has left the list, so the second call stops and the release happens once.
    if (it == children_.end()) return;
    children_.erase(it);
    if (child->running_) child->onExit();
    child->parent_ = nullptr;
    child->release();
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeAllChildren() {
    while (!children_.empty())
        removeChild(children_.back());
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

void Node::setPosition(Vec2 p) {
    position_ = p;
    markDirty();
}

void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    markDirty();
}

void Node::setContentSize(Size s) {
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

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
    ignoreAnchor_ = ignore;
    markDirty();
}

const Affine& Node::nodeToParentTransform() const {
    if (transformDirty_) {
        const double rad = rotation_ * std::numbers::pi / 180.0;
        const double cs = std::cos(rad), sn = std::sin(rad);
        const double ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
        // Rotation is clockwise in a y-up space: (x, y) -> (x cos + y sin, -x sin + y cos).
        Affine t;
        t.a = cs * scaleX_;
        t.b = -sn * scaleX_;
        t.c = sn * scaleY_;
        t.d = cs * scaleY_;
        // The anchor is the pivot either way. A 100 by 50 node at x 10, anchor 0.5, scale 2,
        // unrotated, gets tx = 10 - 2 * 50 = -90. Ignoring the anchor adds 50 to px, giving -40,
        // or 10 at scale 1, where the corner lies exactly on the position.
        const double px = position_.x + (ignoreAnchor_ ? ax : 0);
        const double py = position_.y + (ignoreAnchor_ ? ay : 0);
        t.tx = px - (t.a * ax + t.c * ay);
        t.ty = py - (t.b * ax + t.d * ay);
        toParent_ = t;
        transformDirty_ = false;
    }
    return toParent_;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Parents multiply on the left, so a point goes through this node's transform first and the
    // root's last.
    for (const Node* p = parent_; p; p = p->parent_)
        t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    if (scaleX_ == 0 || scaleY_ == 0) return Rect::null();
    return nodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return worldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

Action* Node::runAction(ActionPtr action) {
    if (!action) return nullptr;
    return ActionManager::instance().add(this, std::move(action));
}

void Node::stopAllActions() {
    ActionManager::instance().removeAll(this);
}

size_t Node::getNumberOfRunningActions() const {
    return ActionManager::instance().count(this);
}

void Node::scheduleTimer(TimerKey key, std::function<void(float)> fn, double delay, bool once) {
    Scheduler::instance().schedule(this, key, std::move(fn), delay, once);
}

void Node::unscheduleAllCallbacks() {
    Scheduler::instance().unscheduleAll(this);
}

// Children may be added or removed (and destroyed) by the ones entering or exiting before them: walk a
// copy that holds them until the walk is over.
void Node::onEnter() {
    // Set before the walk, so a child added during it is entered by addChild at once; the running_
    // test below then keeps one that was removed and added back from entering twice.
    running_ = true;
    Scheduler::instance().targetEntered(this);
    std::vector<Node*> children = children_;
    for (Node* child : children)
        child->retain();
    for (Node* child : children)
        if (child->parent_ == this && !child->running_) child->onEnter();
    for (Node* child : children)
        child->release();
}

void Node::onExit() {
    // Cleared first, so a child added during the walk is not entered.
    running_ = false;
    std::vector<Node*> children = children_;
    for (Node* child : children)
        child->retain();
    for (Node* child : children)
        if (child->parent_ == this && child->running_) child->onExit();
    for (Node* child : children)
        child->release();
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_)
        n = n->parent_;
    // The top of the chain counts only if it is a Scene; a detached subtree gives null.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setTicking(bool on) {
    if (on == ticking_) return;
    ticking_ = on;
    if (on)
        ActionManager::instance().addTicker(this);
    else
        ActionManager::instance().removeTicker(this);
}

}  // namespace eng
