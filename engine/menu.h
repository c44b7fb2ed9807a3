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

#include "engine/node.h"
#include "engine/sprite.h"

namespace eng {

class MenuItem;
using MenuCallback = std::function<void(Ref* sender)>;

class MenuItem : public Node {
public:
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    // Runs the callback.
    virtual void activate();
    void setCallback(MenuCallback cb) { callback_ = std::move(cb); }
    // The item's box in its parent's coordinates, through its full transform.
    Rect rect() const { return getBoundingBox(); }
    const char* className() const override { return "MenuItem"; }

protected:
    MenuCallback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

// A button with a normal and a pressed picture.
class MenuItemImage : public MenuItem {
public:
    using MenuItem::init;
    static MenuItemImage* create(const std::string& normal, const std::string& pressed, MenuCallback cb);
    bool init(const std::string& normal, const std::string& pressed, MenuCallback cb);

    // Replaces the pictures; the item takes the new normal picture's size.
    void setNormalImage(Sprite* image);
    void setSelectedImage(Sprite* image);
    Sprite* getNormalImage() const { return normal_; }
    Sprite* getSelectedImage() const { return pressed_; }

    void selected() override;
    void unselected() override;
    const char* className() const override { return "MenuItemImage"; }

private:
    void showPressed(bool pressed);
    Sprite* normal_ = nullptr;
    Sprite* pressed_ = nullptr;
};

class Menu : public Node {
public:
    static Menu* create();
    static Menu* createWithItem(MenuItem* item);
    static Menu* createWithArray(const std::vector<MenuItem*>& items);
    bool init() override;

    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    const char* className() const override { return "Menu"; }

protected:
    ~Menu() override;

private:
    MenuItem* itemForTouch(const class Touch* touch) const;
    bool touchBegan(Touch* touch);
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled(Touch* touch);

    bool takesTouches() const;
    // Presses `item` (null: none), holding it while pressed, so that an item removed meanwhile is never
    // touched after it has gone.
    void select(MenuItem* item);

    MenuItem* selected_ = nullptr;
    bool enabled_ = true;
};

}  // namespace eng
