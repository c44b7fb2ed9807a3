/*
 * Lays a backdrop, a panel picture, a title and two buttons over the screen below and turns a tap
 * on either button into an answer. Both answers end alike: the visible nodes are moved far outside
 * the window and stopListening() drops the popup's listeners, while the popup itself stays in the
 * scene. Rating also records the value 2 and waits a second before hiding; closing hides at once
 * and records nothing.
 */
#include "screens/rate_us_popup.h"

#include "app/admob_helper.h"
#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"

namespace {

void playTap(eng::Engine& engine) {
    engine.audio().play("Tap.mp3", false, 1.0f, 0.0f, 1.0f);
}

}  // namespace

bool Rate_Us_Popup_screen::init() {
    if (!Layer::init()) return false;
    engine().input().setEnabled(true);
    setKeySwitch(true);

    win_size = engine().director().windowSize();
    const float W = static_cast<float>(win_size.width);
    const float H = static_cast<float>(win_size.height);
    // Sizes use these landscape factors, while positions go through at() with its portrait ones;
    // the two must not be mixed.
    x_scale = W / 1024;
    y_scale = H / 768;
    // The panel's layout was drawn on a portrait canvas: width over 768, height over 1024. The factors
    // are single precision, the constants double; each product is kept as a float. The store goes
    // through a volatile float: GCC 12 at -O2 otherwise hands the unrounded double product on.
    auto at = [W, H](double x, double y) {
        // In a 1024 x 768 window, at(384, 512) gives (512, 384), the middle: x is stretched by a
        // third and y shrunk by a quarter.
        volatile float px = W / 768 * x;
        volatile float py = H / 1024 * y;
        return eng::Point{px, py};
    };
    auto button = [this](const char* picture, void (Rate_Us_Popup_screen::*callback)(eng::Counted*)) {
        return eng::newImageButton(engine(), picture, picture,
                                   [this, callback](eng::Counted* s) { (this->*callback)(s); });
    };

    // Added before the other pieces, which share its z-order of 0, and it should stay first.
    rate_bg_item = button("black_bg.png", &Rate_Us_Popup_screen::Button_TouchMethod);
    rate_bg_item->setScale(x_scale, y_scale);
    rate_bg_item->setTag(1000);
    rate_bg_menu = eng::newButtonRow(engine(), rate_bg_item);
    rate_bg_menu->setPosition(at(384, 512));
    add(rate_bg_menu, 0);

    rate_popup_sprite = eng::newSprite(engine(), "rate_popup.png");
    rate_popup_sprite->setPosition(at(384, 512));
    rate_popup_sprite->setScale(x_scale, y_scale);
    add(rate_popup_sprite, 0);

    rate_title_sprite = eng::newSprite(engine(), "rate_title.png");
    rate_title_sprite->setPosition(at(384.997955, 598.857361));
    rate_title_sprite->setScale(x_scale, y_scale);
    add(rate_title_sprite, 0);

    rate_item = button("rateus_button.png", &Rate_Us_Popup_screen::rate_TouchMethod);
    rate_item->setScale(0.9 * x_scale, 0.9 * y_scale);
    // The 0.9 above is only the starting size: the first step shrinks the button to 0.7, and from
    // then on it swings between 0.7 and 0.75.
    rate_item->run(eng::forever(eng::sequence(eng::scaleTo(0.8, 0.7 * x_scale, 0.7 * y_scale),
                                              eng::scaleTo(0.8, 0.75 * x_scale, 0.75 * y_scale))));
    rate_item->setTag(2000);
    rate_menu = eng::newButtonRow(engine(), rate_item);
    rate_menu->setPosition(at(293.14389, 391.198425));
    add(rate_menu, 0);

    rate_close_item = button("PopUp_Close.png", &Rate_Us_Popup_screen::cancel_TouchMethod);
    rate_close_item->setScale(0.7 * x_scale, 0.7 * y_scale);
    rate_close_item->setTag(3000);
    rate_close_menu = eng::newButtonRow(engine(), rate_close_item);
    rate_close_menu->setPosition(at(481.835602, 391.198425));
    rate_close_menu->setScale(x_scale, y_scale);
    add(rate_close_menu, 0);

    listenToTouchesLoggingEnds();
    addIdleKeyListener();
    return true;
}

void Rate_Us_Popup_screen::Button_TouchMethod(eng::Counted*) {}

void Rate_Us_Popup_screen::rate_TouchMethod(eng::Counted*) {
    playTap(engine());
    AdmobHelper::rateUs();
    // The answer counts from the tap itself: nothing waits to learn whether the player really
    // rated. The value is written both to the store and to the shared variable, so the two agree
    // at once.
    storeInteger(kKeyRated, 2);
    get_rateus_item = 2;
    eng::Node* shown[] = {rate_bg_menu, rate_popup_sprite, rate_title_sprite, rate_item, rate_close_item};
    // The move takes no time, so after the wait each node jumps away in one step.
    for (eng::Node* node : shown)
        node->run(eng::sequence(eng::wait(1), eng::moveTo(0, {3000, 3000})));
    // Waits the same second as the nodes, so the back key and the touch log last exactly as long
    // as the popup can be seen.
    run(eng::sequence(eng::wait(1), eng::call([this] { stopListening(); })));
}

// Leaves kKeyRated and get_rateus_item untouched, which is what keeps the gate shut.
void Rate_Us_Popup_screen::cancel_TouchMethod(eng::Counted*) {
    playTap(engine());
    eng::Node* shown[] = {rate_bg_menu, rate_popup_sprite, rate_title_sprite, rate_item, rate_close_item};
    for (eng::Node* node : shown)
        node->setPosition(2000, 2000);
    stopListening();
}

void Rate_Us_Popup_screen::stopListening() {
    // A hidden popup stays a child of the Level screen, but its back key and touch log are done.
    engine().input().unlistenNode(this);
}
