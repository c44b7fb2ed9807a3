// Scenes, layers and colour layers: nodes the size of the window, positioned by their bottom-left corner.
#pragma once

#include "engine/input/input_router.h"
#include "engine/scene/node.h"

namespace eng {

class Scene : public Node {
public:
    bool init() override;
    // True from the moment a replace of this scene was asked for: its timers stop, its replies are dropped.
    bool isLeaving() const { return leaving_; }
    void setLeaving() { leaving_ = true; }
    // The class name of the screen it holds (its first child), for the trace and the summary.
    const char* typeName() const override;

private:
    bool leaving_ = false;
};

class Layer : public Node {
public:
    bool init() override;

    // The built-in key switch (keypad and keyboard are one switch): one key listener calling keyUp.
    // Switching it on again changes nothing.
    void setKeySwitch(bool on);
    bool keySwitch() const;
    // The built-in touch switch: one single-touch listener calling the touch handlers below.
    void setTouchSwitch(bool on);
    bool touchSwitch() const;

    virtual void keyUp(KeyCode /*code*/) {}
    virtual bool touchDown(Touch* /*touch*/) { return false; }
    virtual void touchMove(Touch* /*touch*/) {}
    virtual void touchUp(Touch* /*touch*/) {}
    virtual void touchCancel(Touch* /*touch*/) {}

    const char* typeName() const override { return "Layer"; }

private:
    // Ids, not pointers: whoever removes the node's listeners (the router's unlistenNode) frees them.
    uint64_t keyListener_ = 0;
    uint64_t touchListener_ = 0;
};

class ColourLayer : public Layer {
public:
    using Layer::init;
    bool init(Colour color, double width, double height);
    Colour colour() const { return color_; }

    void draw(Renderer& renderer, const Transform& world) const override;
    const char* typeName() const override { return "ColourLayer"; }

private:
    Colour color_;
};

Scene* newScene(Engine& engine);
Layer* newLayer(Engine& engine);
// A layer filled with `colour`, of the given size or the window's.
ColourLayer* newColourLayer(Engine& engine, Colour colour, double width, double height);
ColourLayer* newColourLayer(Engine& engine, Colour colour);

}  // namespace eng
