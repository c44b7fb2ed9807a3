// Image buttons and the menus that hold them.
//
// A menu claims and swallows a touch that begins on an enabled, visible item while the menu and all its
// ancestors are visible and the menu is enabled; the item's callback runs when the touch ends on it.
// Visibility is the flag, not the opacity: an item of opacity 0 still takes touches. A menu whose touch
// is forgotten (a new touch began before its end arrived) goes idle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/sprite.h"

namespace eng {

class Button;
using ButtonCallback = std::function<void(Counted* sender)>;

class Button : public Node {
public:
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    bool isPressed() const { return selected_; }
    virtual void press() { selected_ = true; }
    virtual void unpress() { selected_ = false; }
    // Runs the callback.
    virtual void fire();
    // The item's box in its parent's coordinates, through its full transform.
    Box rect() const { return box(); }
    const char* typeName() const override { return "Button"; }

protected:
    ButtonCallback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// A button with a normal and a pressed picture.
class ImageButton : public Button {
public:
    using Button::init;
    bool init(const std::string& normal, const std::string& pressed, ButtonCallback cb);

    // Replaces the pictures; the item takes the new normal picture's size.
    void setNormalSprite(Sprite* image);
    void setPressedSprite(Sprite* image);
    Sprite* normalSprite() const { return normal_; }
    Sprite* pressedSprite() const { return pressed_; }

    void press() override;
    void unpress() override;
    // The button's opacity is its pictures' (an invisible guard button draws nothing, and still takes
    // touches).
    bool opacityReachesChildren() const override { return true; }
    const char* typeName() const override { return "ImageButton"; }

private:
    void showPressed(bool pressed);
    Sprite* normal_ = nullptr;
    Sprite* pressed_ = nullptr;
};

class ButtonRow : public Node {
public:
    bool init() override;

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    const char* typeName() const override { return "ButtonRow"; }

protected:
    ~ButtonRow() override;

private:
    Button* itemForTouch(const class Touch* touch) const;
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled(Touch* touch);

    bool takesTouches() const;
    // Presses `item` (null: none), holding it while pressed, so that an item removed meanwhile is never
    // touched after it has gone.
    void select(Button* item);

    Button* selected_ = nullptr;
    bool enabled_ = true;
};

// An image button: `normal` shown, `pressed` while a touch holds it; `cb` runs when the touch ends on it.
ImageButton* newImageButton(Engine& engine, const std::string& normal, const std::string& pressed,
                            ButtonCallback cb);
// A row of buttons (empty, one, or several), each placed in the row's own coordinates.
ButtonRow* newButtonRow(Engine& engine);
ButtonRow* newButtonRow(Engine& engine, Button* item);
ButtonRow* newButtonRow(Engine& engine, const std::vector<Button*>& items);

}  // namespace eng
