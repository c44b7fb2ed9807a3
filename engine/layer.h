// Scenes, layers and colour layers: nodes the size of the window, positioned by their bottom-left corner.
#pragma once

#include "engine/event_dispatcher.h"
#include "engine/node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    // True from the moment a replace of this scene was asked for: its timers stop, its replies are dropped.
    bool isLeaving() const { return leaving_; }
    void setLeaving() { leaving_ = true; }
    // The class name of the screen it holds (its first child), for the trace and the summary.
    const char* className() const override;

private:
    bool leaving_ = false;
};

class Layer : public Node {
public:
    static Layer* create();
    bool init() override;

    // The built-in key switch (keypad and keyboard are one switch): one keyboard listener calling
    // onKeyReleased. Switching it on again changes nothing.
    void setKeypadEnabled(bool on) { setKeyboardEnabled(on); }
    void setKeyboardEnabled(bool on);
    bool isKeyboardEnabled() const { return keyListener_ != nullptr; }
    // The built-in touch switch: one single-touch listener calling the touch handlers below.
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchListener_ != nullptr; }

    virtual void onKeyReleased(KeyCode /*code*/, Event* /*event*/) {}
    virtual bool onTouchBegan(Touch* /*touch*/, Event* /*event*/) { return false; }
    virtual void onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
    virtual void onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
    virtual void onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}

    const char* className() const override { return "Layer"; }

private:
    EventListener* keyListener_ = nullptr;
    EventListener* touchListener_ = nullptr;
};

class LayerColor : public Layer {
public:
    using Layer::init;
    static LayerColor* create(Color4B color, double width, double height);
    static LayerColor* create(Color4B color);
    bool init(Color4B color, double width, double height);
    Color4B getColor() const { return color_; }

    void draw(Renderer& renderer, const Affine& world) const override;
    const char* className() const override { return "LayerColor"; }

private:
    Color4B color_;
};

}  // namespace eng
