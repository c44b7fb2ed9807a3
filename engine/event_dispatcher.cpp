/*
 * Keeps the registered listeners and passes a touch or key release to those whose nodes are in the
 * running scene. A dispatch goes through the input gate, takes a new count, collects and sorts the
 * listeners, then calls handlers from a copied list. Handlers may add or remove listeners
 * meanwhile: while depth_ is above zero a removal only marks the listener, and purge() frees the
 * marked ones after the outermost dispatch. A claim made at Began is kept in the listener, where
 * the later phases look for it.
 */
#include "engine/event_dispatcher.h"

#include <algorithm>

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/node.h"

namespace eng {

EventDispatcher& EventDispatcher::instance() {
    static EventDispatcher dispatcher;
    return dispatcher;
}

EventListener* EventDispatcher::addEventListenerWithSceneGraphPriority(
    std::unique_ptr<EventListener> listener, Node* node) {
    if (!listener || !node) return nullptr;
    listener->node_ = node;
    // A listener added by a handler during dispatch 7 is stamped 7, so that dispatch skips it and
    // dispatch 8 is the first that can ask it.
    listener->addedAt_ = dispatchCount_;
    EventListener* raw = listener.get();
    listeners_.push_back(std::move(listener));
    return raw;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;
    // The mark stops a dispatch that has already listed this listener from calling it. Outside a
    // dispatch, purge() frees it before this call returns, so the caller's pointer is dead
    // afterwards.
    listener->removed_ = true;
    listener->node_ = nullptr;
    purge();
}

void EventDispatcher::removeEventListenersForNode(const Node* node) {
    bool any = false;
    for (auto& l : listeners_) {
        if (l->node_ == node) {
            l->removed_ = true;
            l->node_ = nullptr;
            any = true;
        }
    }
    // Purging waits for the loop to finish, since erasing inside it would invalidate the
    // iteration.
    if (any) purge();
}

size_t EventDispatcher::listenerCount() const {
    return std::count_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return !l->removed_; });
}

void EventDispatcher::purge() {
    if (depth_ > 0) return;  // listeners being asked stay allocated until the event is done
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return l->removed_; }),
        listeners_.end());
}

namespace {
// Numbers the nodes of a tree in drawing order: children below z-order 0, the node, the other children.
void numberInDrawOrder(Node* node, std::vector<Node*>& order) {
    const auto& children = node->getChildren();
    size_t i = 0;
    // Relies on the children being sorted by z-order, because the loop stops at the first one not
    // below 0. Children at -1, 0 and 2 give the order: child -1, node, child 0, child 2.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        numberInDrawOrder(children[i], order);
    order.push_back(node);
    for (; i < children.size(); ++i)
        numberInDrawOrder(children[i], order);
}
}  // namespace

void EventDispatcher::collectInOrder(std::vector<EventListener*>& out, bool touch) {
    out.clear();
    Scene* scene = Director::instance().getRunningScene();
    if (!scene) return;
    // Zero stands for "not in the running scene" and wipes numbers left from an earlier event. The
    // nodes are dereferenced here, so a node's listeners must be removed before it is destroyed.
    for (auto& l : listeners_)
        if (l->node_) l->node_->eventOrder_ = 0;
    drawOrder_.clear();
    numberInDrawOrder(scene, drawOrder_);
    for (size_t i = 0; i < drawOrder_.size(); ++i)
        drawOrder_[i]->eventOrder_ = static_cast<uint32_t>(i + 1);
    for (auto& l : listeners_) {
        if (l->removed_ || !l->node_ || l->node_->eventOrder_ == 0 || !l->node_->isRunning()) continue;
        // The static_casts in the two dispatch methods rest on this split.
        const bool isTouch = dynamic_cast<EventListenerTouchOneByOne*>(l.get()) != nullptr;
        if (isTouch == touch) out.push_back(l.get());
    }
    // The node drawn last is asked first; listeners of one node in the order they were added.
    std::stable_sort(out.begin(), out.end(), [](const EventListener* a, const EventListener* b) {
        return a->node_->eventOrder_ > b->node_->eventOrder_;
    });
}

bool EventDispatcher::acceptsInput() const {
    if (!enabled_ || blocked_) return false;
    // A screen whose replacement has been asked for is done: input later in the same frame would start
    // play (and input locks whose timers no longer run) on a screen that is about to go.
    const Scene* scene = Director::instance().getRunningScene();
    return !scene || !scene->isLeaving();
}

void EventDispatcher::forgetTouch() {
    ++depth_;
    // Callbacks run in a second pass because one that adds a listener may reallocate listeners_
    // under the first loop. The raised depth_ keeps the collected pointers valid.
    std::vector<EventListenerTouchOneByOne*> holders;
    for (auto& l : listeners_) {
        auto* t = dynamic_cast<EventListenerTouchOneByOne*>(l.get());
        if (!t || !t->claimed_) continue;
        t->claimed_ = false;
        if (!t->removed_ && t->onTouchForgotten) holders.push_back(t);
    }
    for (EventListenerTouchOneByOne* t : holders)
        if (!t->removed_) t->onTouchForgotten();
    touchActive_ = false;
    --depth_;
    purge();
}

bool EventDispatcher::dispatchTouch(TouchPhase phase, const Touch& touch) {
    // One touch at a time: a new touch forgets whoever claimed the previous one, even when it is dropped.
    if (phase == TouchPhase::Began) forgetTouch();
    if (!acceptsInput()) return false;
    const uint64_t current = ++dispatchCount_;
    ++depth_;
    current_ = touch;
    if (phase == TouchPhase::Began) touchActive_ = true;
    collectInOrder(ordered_, true);
    // A handler may dispatch another event, which refills ordered_; the copy keeps this loop's
    // list intact.
    std::vector<EventListener*> asked = ordered_;
    for (EventListener* base : asked) {
        auto* l = static_cast<EventListenerTouchOneByOne*>(base);
        if (l->removed_ || l->addedAt_ >= current) continue;
        if (phase == TouchPhase::Began) {
            if (l->onTouchBegan && l->onTouchBegan(&current_, nullptr)) {
                l->claimed_ = true;
                // Listeners further down are never asked, so they hold no claim and later phases
                // pass them by too.
                if (l->swallow_) break;
            }
            continue;
        }
        if (!l->claimed_) continue;
        if (phase == TouchPhase::Moved && l->onTouchMoved) l->onTouchMoved(&current_, nullptr);
        if (phase == TouchPhase::Ended && l->onTouchEnded) l->onTouchEnded(&current_, nullptr);
        if (phase == TouchPhase::Cancelled && l->onTouchCancelled) l->onTouchCancelled(&current_, nullptr);
        // The claim ends with the touch even when no handler is set for the phase.
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) l->claimed_ = false;
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touchActive_ = false;
    --depth_;
    purge();
    return true;
}

bool EventDispatcher::dispatchKeyReleased(KeyCode code) {
    if (!acceptsInput()) return false;
    const uint64_t current = ++dispatchCount_;
    ++depth_;
    collectInOrder(ordered_, false);
    std::vector<EventListener*> asked = ordered_;
    for (EventListener* base : asked) {
        auto* l = static_cast<EventListenerKeyboard*>(base);
        if (l->removed_ || l->addedAt_ >= current) continue;
        if (l->onKeyReleased) l->onKeyReleased(code, nullptr);
    }
    --depth_;
    purge();
    return true;
}

void EventDispatcher::clear() {
    listeners_.clear();
    ordered_.clear();
    drawOrder_.clear();
    enabled_ = true;
    blocked_ = false;
    touchActive_ = false;
    depth_ = 0;
}

}  // namespace eng
