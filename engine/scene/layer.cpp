/*
 * Builds window-sized scene-graph nodes and connects layers to the input router. Creation goes
 * through makeNode, whose init step sets corner placement and takes the director's window size. A
 * layer's switches register listeners whose callbacks forward to its virtual handlers, and a layer
 * remembers them by id, so a switch's state is whatever the router still finds under that id.
 */
#include "engine/scene/layer.h"

#include "engine/render/renderer.h"
#include "engine/scene/director.h"

namespace eng {

Scene* newScene(Engine& engine) {
    return makeNode<Scene>(engine);
}

bool Scene::init() {
    setPlacedByCorner(true);
    // The size is read once, at creation. Before the director has a view this is its 1024 x 768
    // fallback.
    setSize(engine().director().windowSize());
    return true;
}

const char* Scene::typeName() const {
    // Children are kept in drawing order, so the front one has the lowest z-order, and among
    // equals the earliest arrival.
    return children().empty() ? "Scene" : children().front()->typeName();
}

Layer* newLayer(Engine& engine) {
    return makeNode<Layer>(engine);
}

bool Layer::init() {
    setPlacedByCorner(true);
    setSize(engine().director().windowSize());
    return true;
}

bool Layer::keySwitch() const {
    return engine().input().listener(keyListener_) != nullptr;
}

bool Layer::touchSwitch() const {
    return engine().input().listener(touchListener_) != nullptr;
}

void Layer::setKeySwitch(bool on) {
    auto& dispatcher = engine().input();
    Listener* current = dispatcher.listener(keyListener_);
    if (on && !current) {
        auto listener = std::make_unique<KeyListener>();
        // The callback holds a raw `this`. Registering the listener under this node lets ~Node
        // drop it through unlistenNode.
        listener->keyUp = [this](KeyCode code) { keyUp(code); };
        keyListener_ = dispatcher.listen(std::move(listener), this)->id();
    } else if (!on) {
        if (current) dispatcher.unlisten(current);
        keyListener_ = 0;
    }
}

void Layer::setTouchSwitch(bool on) {
    auto& dispatcher = engine().input();
    Listener* current = dispatcher.listener(touchListener_);
    if (on && !current) {
        auto listener = std::make_unique<TouchListener>();
        listener->touchDown = [this](Touch* t) { return touchDown(t); };
        listener->touchMove = [this](Touch* t) { touchMove(t); };
        listener->touchUp = [this](Touch* t) { touchUp(t); };
        listener->touchCancel = [this](Touch* t) { touchCancel(t); };
        touchListener_ = dispatcher.listen(std::move(listener), this)->id();
    } else if (!on) {
        if (current) dispatcher.unlisten(current);
        touchListener_ = 0;
    }
}

ColourLayer* newColourLayer(Engine& engine, Colour color, double width, double height) {
    return makeNode<ColourLayer>(engine, color, width, height);
}

ColourLayer* newColourLayer(Engine& engine, Colour color) {
    const Size win = engine.director().windowSize();
    return newColourLayer(engine, color, win.width, win.height);
}

bool ColourLayer::init(Colour color, double width, double height) {
    // Layer::init sets corner placement and the window's size; the requested size must be set
    // after it to win.
    Layer::init();
    color_ = color;
    setSize(Size(width, height));
    return true;
}

void ColourLayer::draw(Renderer& renderer, const Transform& world) const {
    // The layer's opacity scales its colour's own alpha.
    Colour drawn = color_;
    // Adding 127 rounds to the nearest value: alpha 200 at opacity 200 gives 40127 / 255 = 157,
    // where plain division would give 156.
    drawn.a = static_cast<uint8_t>((color_.a * opacity() + 127) / 255);
    if (drawn.a) renderer.drawRect(world, size(), drawn);
}

}  // namespace eng
