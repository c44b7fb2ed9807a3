/*
 * Turns touches into button presses and callback runs. A row listens for touches, looks for the
 * button under each one, and holds it as its selection while the touch lasts. Each change of
 * selection goes through select(), which pairs press with unpress and keep with letGo. When the
 * touch ends, the selection is cleared first, then the button fires if the touch is still on it.
 */
#include "engine/scene/button.h"

#include "engine/input/input_router.h"
#include "engine/scene/director.h"

namespace eng {

void Button::fire() {
    if (!enabled_ || !callback_) return;
    // The callback may remove the item (or the whole screen): keep it alive until it returns.
    keep();
    // Runs a copy, so the function being executed survives if callback_ is replaced during the
    // call.
    ButtonCallback cb = callback_;
    cb(this);
    letGo();
}

ImageButton* newImageButton(Engine& engine, const std::string& normal, const std::string& pressed,
                            ButtonCallback cb) {
    return makeNode<ImageButton>(engine, normal, pressed, std::move(cb));
}

bool ImageButton::init(const std::string& normal, const std::string& pressed, ButtonCallback cb) {
    callback_ = std::move(cb);
    setNormalSprite(newSprite(engine(), normal));
    setPressedSprite(newSprite(engine(), pressed));
    return true;
}

void ImageButton::setNormalSprite(Sprite* image) {
    // Setting the current sprite again must stop here, or it would be removed from the tree before
    // being added back. Null leaves the old picture in place.
    if (!image || image == normal_) return;
    if (normal_) remove(normal_);
    normal_ = image;
    image->setAnchor({0, 0});
    image->setPosition(0, 0);
    add(image);
    setSize(image->size());
    // Reapplies the current state, so a picture swapped in the middle of a press doesn't show the
    // wrong one.
    showPressed(selected_);
}

void ImageButton::setPressedSprite(Sprite* image) {
    if (!image || image == pressed_) return;
    if (pressed_) remove(pressed_);
    pressed_ = image;
    image->setAnchor({0, 0});
    image->setPosition(0, 0);
    add(image);
    showPressed(selected_);
}

void ImageButton::press() {
    Button::press();
    showPressed(true);
}

void ImageButton::unpress() {
    Button::unpress();
    showPressed(false);
}

void ImageButton::showPressed(bool pressed) {
    // Without a pressed picture the normal one stays visible during a press, so the button doesn't
    // vanish.
    if (normal_) normal_->setVisible(!pressed || !pressed_);
    if (pressed_) pressed_->setVisible(pressed);
}

ButtonRow* newButtonRow(Engine& engine) {
    return makeNode<ButtonRow>(engine);
}

ButtonRow* newButtonRow(Engine& engine, Button* item) {
    return newButtonRow(engine, std::vector<Button*>{item});
}

ButtonRow* newButtonRow(Engine& engine, const std::vector<Button*>& items) {
    ButtonRow* menu = newButtonRow(engine);
    if (!menu) return nullptr;
    for (Button* item : items)
        menu->add(item);
    return menu;
}

bool ButtonRow::init() {
    setPlacedByCorner(true);
    setAnchor({0.5, 0.5});
    setSize(engine().director().windowSize());
    // Items are placed in the menu's own coordinates: an item at (0, 0) sits on the menu's position.
    auto listener = std::make_unique<TouchListener>();
    listener->setSwallowing(true);
    listener->touchDown = [this](Touch* t) { return touchBegan(t); };
    listener->touchMove = [this](Touch* t) { touchMoved(t); };
    listener->touchUp = [this](Touch* t) { touchEnded(t); };
    listener->touchCancel = [this](Touch* t) { touchCancelled(t); };
    listener->touchForgotten = [this] { select(nullptr); };
    engine().input().listen(std::move(listener), this);
    return true;
}

bool ButtonRow::takesTouches() const {
    if (!enabled_) return false;
    for (const Node* n = this; n; n = n->parent())
        if (!n->visible()) return false;
    return true;
}

Button* ButtonRow::itemForTouch(const Touch* touch) const {
    // The menu's own space puts (0, 0) at its position, where its items are laid out.
    const Point local = worldToLocal(touch->point());
    const auto& items = children();
    // Goes from last child to first, so where buttons overlap the later one in the list wins.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* item = dynamic_cast<Button*>(*it);
        if (!item || !item->visible() || !item->enabled()) continue;
        // An item with no area (its picture is missing) claims nothing, not even at its exact position.
        const Box rect = item->rect();
        if (!rect.isEmpty() && rect.contains(local)) return item;
    }
    return nullptr;
}

ButtonRow::~ButtonRow() {
    // Gives back the hold select() took; the button isn't unpressed here.
    if (selected_) selected_->letGo();
}

void ButtonRow::select(Button* item) {
    // Moves within one button end here, so it is neither pressed again nor held twice.
    if (item == selected_) return;
    Button* old = selected_;
    selected_ = item;
    if (item) {
        item->keep();
        item->press();
    }
    if (old) {
        old->unpress();
        old->letGo();
    }
}

bool ButtonRow::touchBegan(Touch* touch) {
    // Every touch starts afresh: a touch whose end never arrived leaves nothing selected.
    select(nullptr);
    if (!takesTouches()) return false;
    select(itemForTouch(touch));
    return selected_ != nullptr;
}

// The selection follows the touch: begin on A, slide to B and lift there, and A is unpressed while
// B fires. Sliding off every button selects none.
void ButtonRow::touchMoved(Touch* touch) {
    select(itemForTouch(touch));
}

void ButtonRow::touchEnded(Touch* touch) {
    Button* item = selected_;
    if (!item) return;
    // select(nullptr) drops the row's hold, so this one keeps the button alive through the hit
    // test and fire().
    item->keep();
    select(nullptr);
    // Tests again where the touch ended; a button hidden or disabled meanwhile isn't found and
    // doesn't fire.
    if (itemForTouch(touch) == item) item->fire();
    item->letGo();
}

void ButtonRow::touchCancelled(Touch*) {
    select(nullptr);
}

}  // namespace eng
