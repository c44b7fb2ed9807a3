#include "engine/input/input_router.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"

namespace eng {

InputRouter::InputRouter(Engine& engine) : engine_(engine) {}

void InputRouter::setEnabled(bool on) {
    const Scene* stepping = engine_.actions().steppingScene();
    if (!on && enabled_ && stepping && stepping->isLeaving()) {
        logAt(kLogWarn, "input", "a screen being replaced cannot switch input off");
        return;
    }
    enabled_ = on;
}

Listener* InputRouter::listen(std::unique_ptr<Listener> listener, Node* node) {
    if (!listener || !node) return nullptr;
    listener->node_ = node;
    listener->addedAt_ = dispatchCount_;
    listener->id_ = ++lastId_;
    Listener* raw = listener.get();
    listeners_.push_back(std::move(listener));
    return raw;
}

void InputRouter::unlisten(Listener* listener) {
    if (!listener) return;
    listener->removed_ = true;
    listener->node_ = nullptr;
    purge();
}

void InputRouter::unlistenNode(const Node* node) {
    bool any = false;
    for (auto& l : listeners_) {
        if (l->node_ == node) {
            l->removed_ = true;
            l->node_ = nullptr;
            any = true;
        }
    }
    if (any) purge();
}

size_t InputRouter::listenerCount() const {
    return std::count_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return !l->removed_; });
}

Listener* InputRouter::listener(uint64_t id) const {
    if (id == 0) return nullptr;
    for (const auto& l : listeners_)
        if (l->id_ == id) return l->removed_ ? nullptr : l.get();
    return nullptr;
}

void InputRouter::purge() {
    if (depth_ > 0) return;  // listeners being asked stay allocated until the event is done
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return l->removed_; }),
        listeners_.end());
}

namespace {
// Numbers the nodes of a tree in drawing order: children below z-order 0, the node, the other children.
void numberInDrawOrder(Node* node, std::vector<Node*>& order) {
    const auto& children = node->children();
    size_t i = 0;
    for (; i < children.size() && children[i]->zOrder() < 0; ++i)
        numberInDrawOrder(children[i], order);
    order.push_back(node);
    for (; i < children.size(); ++i)
        numberInDrawOrder(children[i], order);
}
}  // namespace

void InputRouter::collectInOrder(std::vector<Listener*>& out, bool touch) {
    out.clear();
    Scene* scene = engine_.director().currentScene();
    if (!scene) return;
    for (auto& l : listeners_)
        if (l->node_) l->node_->eventOrder_ = 0;
    drawOrder_.clear();
    numberInDrawOrder(scene, drawOrder_);
    for (size_t i = 0; i < drawOrder_.size(); ++i)
        drawOrder_[i]->eventOrder_ = static_cast<uint32_t>(i + 1);
    for (auto& l : listeners_) {
        if (l->removed_ || !l->node_ || l->node_->eventOrder_ == 0 || !l->node_->isLive()) continue;
        const bool isTouch = dynamic_cast<TouchListener*>(l.get()) != nullptr;
        if (isTouch == touch) out.push_back(l.get());
    }
    // The node drawn last is asked first; listeners of one node in the order they were added. An
    // insertion sort: stable without a buffer (a stable sort allocates one per event), and the lists are
    // short and mostly in order already.
    for (size_t i = 1; i < out.size(); ++i) {
        Listener* l = out[i];
        size_t j = i;
        for (; j > 0 && out[j - 1]->node_->eventOrder_ < l->node_->eventOrder_; --j)
            out[j] = out[j - 1];
        out[j] = l;
    }
}

std::vector<Listener*>& InputRouter::askingList() {
    while (asking_.size() < static_cast<size_t>(depth_))
        asking_.emplace_back();
    return asking_[static_cast<size_t>(depth_) - 1];
}

bool InputRouter::acceptsInput() const {
    // A running transition takes no input: neither scene is there to be touched yet.
    if (!enabled_ || engine_.director().inTransition()) return false;
    // A screen whose replacement has been asked for is done: input later in the same frame would start
    // play (and input locks whose timers no longer run) on a screen that is about to go.
    const Scene* scene = engine_.director().currentScene();
    return !scene || !scene->isLeaving();
}

void InputRouter::forgetTouch() {
    ++depth_;
    std::vector<TouchListener*> holders;
    for (auto& l : listeners_) {
        auto* t = dynamic_cast<TouchListener*>(l.get());
        if (!t || !t->claimed_) continue;
        t->claimed_ = false;
        if (!t->removed_ && t->touchForgotten) holders.push_back(t);
    }
    for (TouchListener* t : holders)
        if (!t->removed_) t->touchForgotten();
    touchActive_ = false;
    --depth_;
    purge();
}

bool InputRouter::sendTouch(TouchPhase phase, const Touch& touch) {
    // One touch at a time: a new touch forgets whoever claimed the previous one, even when it is dropped.
    if (phase == TouchPhase::Began) forgetTouch();
    if (!acceptsInput()) return false;
    const uint64_t current = ++dispatchCount_;
    ++depth_;
    current_ = touch;
    if (phase == TouchPhase::Began) touchActive_ = true;
    std::vector<Listener*>& asked = askingList();
    collectInOrder(asked, true);
    for (Listener* base : asked) {
        auto* l = static_cast<TouchListener*>(base);
        if (l->removed_ || l->addedAt_ >= current) continue;
        if (phase == TouchPhase::Began) {
            if (l->touchDown && l->touchDown(&current_)) {
                l->claimed_ = true;
                if (l->swallow_) break;
            }
            continue;
        }
        if (!l->claimed_) continue;
        if (phase == TouchPhase::Moved && l->touchMove) l->touchMove(&current_);
        if (phase == TouchPhase::Ended && l->touchUp) l->touchUp(&current_);
        if (phase == TouchPhase::Cancelled && l->touchCancel) l->touchCancel(&current_);
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) l->claimed_ = false;
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touchActive_ = false;
    --depth_;
    purge();
    return true;
}

bool InputRouter::sendKey(KeyCode code) {
    if (!acceptsInput()) return false;
    const uint64_t current = ++dispatchCount_;
    ++depth_;
    std::vector<Listener*>& asked = askingList();
    collectInOrder(asked, false);
    for (Listener* base : asked) {
        auto* l = static_cast<KeyListener*>(base);
        if (l->removed_ || l->addedAt_ >= current) continue;
        if (l->keyUp) l->keyUp(code);
    }
    --depth_;
    purge();
    return true;
}

void InputRouter::clear() {
    listeners_.clear();
    drawOrder_.clear();
    enabled_ = true;
    touchActive_ = false;
    depth_ = 0;
}

}  // namespace eng
