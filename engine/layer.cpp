/*
 * Sets up window-sized scenes and layers, and connects a layer to the event dispatcher on request.
 * Each input switch registers one listener that forwards to the layer's virtual handlers. The
 * stored listener pointer serves both as the on/off state and as the handle for removal. A colour
 * layer adds a filled rectangle of its own size.
 */
#include "engine/layer.h"

#include "engine/director.h"
#include "engine/renderer.h"

namespace eng {

Scene* Scene::create() {
    return makeNode<Scene>();
}

bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setContentSize(Director::instance().getWinSize());
    return true;
}

const char* Scene::className() const {
    // The first child answers for the scene, so the order in which children are added matters; an
    // empty scene uses its own name.
    return getChildren().empty() ? "Scene" : getChildren().front()->className();
}

Layer* Layer::create() {
    return makeNode<Layer>();
}

bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setContentSize(Director::instance().getWinSize());
    return true;
}

void Layer::setKeyboardEnabled(bool on) {
    auto& dispatcher = EventDispatcher::instance();
    // Asking for the state already in force matches neither branch, so a second listener is never
    // registered.
    if (on && !keyListener_) {
        auto listener = EventListenerKeyboard::create();
        // The call is virtual, so a subclass's override receives the key.
        listener->onKeyReleased = [this](KeyCode code, Event* event) { onKeyReleased(code, event); };
        keyListener_ = dispatcher.addEventListenerWithSceneGraphPriority(std::move(listener), this);
    } else if (!on && keyListener_) {
        dispatcher.removeEventListener(keyListener_);
        keyListener_ = nullptr;
    }
}

void Layer::setTouchEnabled(bool on) {
    auto& dispatcher = EventDispatcher::instance();
    if (on && !touchListener_) {
        auto listener = EventListenerTouchOneByOne::create();
        // The handler's answer is passed back to the dispatcher; the base version returns false.
        listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        touchListener_ = dispatcher.addEventListenerWithSceneGraphPriority(std::move(listener), this);
    } else if (!on && touchListener_) {
        dispatcher.removeEventListener(touchListener_);
        touchListener_ = nullptr;
    }
}

LayerColor* LayerColor::create(Color4B color, double width, double height) {
    return makeNode<LayerColor>(color, width, height);
}

LayerColor* LayerColor::create(Color4B color) {
    const Size win = Director::instance().getWinSize();
    return create(color, win.width, win.height);
}

bool LayerColor::init(Color4B color, double width, double height) {
    // This sets the window's size, so it must run before the requested size is applied below.
    Layer::init();
    color_ = color;
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer& renderer, const Affine& world) const {
    // A fully transparent colour would show nothing, so the draw call is skipped.
    if (color_.a) renderer.drawRect(world, getContentSize(), color_);
}

}  // namespace eng
