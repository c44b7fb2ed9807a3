/*
 * Implements image buttons and the menu that turns touches into presses and callbacks. The menu
 * registers one touch listener; a touch's beginning and moves choose the item under it, and its
 * end activates that item if the touch is still on it. All changes of the pressed item go through
 * select, which keeps the reference count and the pressed look in step.
 */
#include "engine/menu.h"

#include "engine/director.h"
#include "engine/event_dispatcher.h"

namespace eng {

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove the item (or the whole screen): keep it alive until it returns.
    retain();
    // A copy is run, so the callback may replace the item's own callback while it is executing.
    MenuCallback cb = callback_;
    cb(this);
    release();
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& pressed, MenuCallback cb) {
    return makeNode<MenuItemImage>(normal, pressed, std::move(cb));
}

bool MenuItemImage::init(const std::string& normal, const std::string& pressed, MenuCallback cb) {
    callback_ = std::move(cb);
    setNormalImage(Sprite::create(normal));
    setSelectedImage(Sprite::create(pressed));
    return true;
}

void MenuItemImage::setNormalImage(Sprite* image) {
    // A null picture leaves the present one in place.
    if (!image || image == normal_) return;
    if (normal_) removeChild(normal_);
    normal_ = image;
    image->setAnchorPoint({0, 0});
    image->setPosition(0, 0);
    addChild(image);
    // Only the normal picture sets the item's size, and with it the area that takes touches.
    setContentSize(image->getContentSize());
    showPressed(selected_);
}

void MenuItemImage::setSelectedImage(Sprite* image) {
    if (!image || image == pressed_) return;
    if (pressed_) removeChild(pressed_);
    pressed_ = image;
    image->setAnchorPoint({0, 0});
    image->setPosition(0, 0);
    addChild(image);
    showPressed(selected_);
}

void MenuItemImage::selected() {
    MenuItem::selected();
    showPressed(true);
}

void MenuItemImage::unselected() {
    MenuItem::unselected();
    showPressed(false);
}

void MenuItemImage::showPressed(bool pressed) {
    // The normal picture stays visible during a press when there is no pressed picture, so the
    // button does not vanish.
    if (normal_) normal_->setVisible(!pressed || !pressed_);
    if (pressed_) pressed_->setVisible(pressed);
}

Menu* Menu::create() {
    return makeNode<Menu>();
}

Menu* Menu::createWithItem(MenuItem* item) {
    return createWithArray({item});
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
    Menu* menu = create();
    if (!menu) return nullptr;
    for (MenuItem* item : items)
        menu->addChild(item);
    return menu;
}

bool Menu::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5, 0.5});
    setContentSize(Director::instance().getWinSize());
    // Items are placed in the menu's own coordinates: an item at (0, 0) sits on the menu's position.
    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    listener->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    listener->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    listener->onTouchCancelled = [this](Touch* t, Event*) { touchCancelled(t); };
    listener->onTouchForgotten = [this] { select(nullptr); };
    EventDispatcher::instance().addEventListenerWithSceneGraphPriority(std::move(listener), this);
    return true;
}

bool Menu::takesTouches() const {
    if (!enabled_) return false;
    // A hidden ancestor does not change this menu's own flag, so the whole chain up to the root is
    // checked.
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

MenuItem* Menu::itemForTouch(const Touch* touch) const {
    // The menu's own space puts (0, 0) at its position, where its items are laid out.
    const Vec2 local = convertToNodeSpace(touch->getLocation());
    const auto& children = getChildren();
    // Searching from the back lets the later child win where items overlap; children that are not
    // menu items are passed over.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(local)) return item;
    }
    return nullptr;
}

Menu::~Menu() {
    if (selected_) selected_->release();
}

void Menu::select(MenuItem* item) {
    // Repeated moves over one item stop here, so it is retained only once per press.
    if (item == selected_) return;
    MenuItem* old = selected_;
    // The new item is stored and retained before the old one is let go, so selected_ never points
    // at a released item.
    selected_ = item;
    if (item) {
        item->retain();
        item->selected();
    }
    if (old) {
        old->unselected();
        old->release();
    }
}

bool Menu::touchBegan(Touch* touch) {
    // Every touch starts afresh: a touch whose end never arrived leaves nothing selected.
    select(nullptr);
    if (!takesTouches()) return false;
    select(itemForTouch(touch));
    return selected_ != nullptr;
}

void Menu::touchMoved(Touch* touch) {
    // Sliding off an item unpresses it, and sliding onto another presses that one.
    select(itemForTouch(touch));
}

void Menu::touchEnded(Touch* touch) {
    MenuItem* item = selected_;
    if (!item) return;
    // select(nullptr) drops the menu's own hold, so this one keeps the item alive through the test
    // and the callback.
    item->retain();
    select(nullptr);
    // The item is tested again because it may have been hidden, disabled or moved since the last
    // move. The callback may also destroy the menu, so no member is used after this.
    if (itemForTouch(touch) == item) item->activate();
    item->release();
}

void Menu::touchCancelled(Touch*) {
    select(nullptr);
}

}  // namespace eng
