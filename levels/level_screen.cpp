/*
 * Builds the stage-choosing screen and turns touches on it into page turns, scene changes or a
 * popup. The stage buttons, their name plates and the lock sit on a wide strip, while the hosts,
 * navigation and promotion buttons sit on the layer itself, so a page turn slides only the stages.
 * Opacity doubles as state: init sets it from the stored progress, turnPage updates it at both
 * ends of the strip, and touchDown ignores a faded stage or page button. Touches are tested in
 * layer coordinates first, then converted by layerToStrip for the stage buttons.
 */
#include "levels/level_screen.h"

#include "app/admob_helper.h"
#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "screens/main_screen.h"
#include "screens/rate_us_popup.h"
#include "stages/cooking/cooking_view.h"
#include "stages/cutting/cutting_view.h"
#include "stages/serving/dress_up.h"
#include "stages/shopping/shopping_view.h"

namespace {

// One page of the strip is one window wide.
constexpr double kPageWidth = 1024;
constexpr int kLastPage = 3;

// Strip coordinates, indexed by stage number, so slot 0 is a filler. Stage k stands on page k - 1
// at x = 670 + 1024 * (k - 1), which gives 2718 for stage 3.
constexpr eng::Point kButtonAt[5] = {{}, {670, 382}, {1694, 382}, {2718, 372}, {3742, 372}};
constexpr eng::Point kLabelAt[5] = {{}, {682, 225}, {1706, 225}, {2730, 225}, {3754, 225}};
// Layer coordinates, unlike the two tables above: the hosts stay put while the pages slide.
constexpr eng::Point kHostAt[5] = {{}, {165, 365}, {196, 457}, {206, 400}, {208, 397}};
// The stage buttons bounce at this height.
constexpr double kButtonRestY = 382;

// touchDown compares with this exact value, so a button at any other opacity, even partway through
// a fade, would not react.
constexpr uint8_t kActive = 255;
constexpr uint8_t kInactive = 150;

// A press: down to `to` in 0.5 s, then back to `back` in 0.5 s.
eng::ActionPtr press(double to, double back) {
    return eng::sequence(eng::scaleTo(0.5, to), eng::scaleTo(0.5, back));
}

}  // namespace

bool LevelScreen::init() {
    if (!Layer::init()) return false;
    Enable_Keyback();
    AdmobHelper::showAdFullScreen();
    listenToTouches();
    setAnchor({0.5, 1.0});
    engine().input().setEnabled(true);

    const eng::Size win = engine().director().windowSize();
    const double wx = win.width / 1024;
    const double hy = win.height / 768;

    level_bg = eng::newSprite(engine(), "Level_Screen_bg.jpg");
    level_bg->setPosition(512, 384);
    add(level_bg, 0);

    home_btn = eng::newSprite(engine(), "Setting_Home.png");
    home_btn->setPosition(81, 698);
    add(home_btn, 100);

    level_strip = eng::newColourLayer(engine(), eng::Colour{0, 0, 0, 0}, 6 * kPageWidth, 768);
    level_strip->setPosition(0, 0);
    add(level_strip, 0);

    for (int k = 1; k <= 4; ++k) {
        level_btn[k] = eng::newSprite(engine(), eng::format("Level_%d.png", k));
        level_btn[k]->setOpacity(kInactive);
        // The stored value is the highest open stage: with 2, buttons 1 and 2 become active while
        // 3 and 4 stay faded and deaf to touches.
        if (storedInteger(kKeyUnlockedStage) >= k) level_btn[k]->setOpacity(kActive);
        level_strip->add(level_btn[k], 0);
        level_label[k] = eng::newSprite(engine(), eng::format("level_lable_%d.png", k));
        level_strip->add(level_label[k], 0);
    }
    for (int k = 1; k <= 4; ++k) {
        // Buttons 3 and 4 start lower and rise to the common height with their first bounce.
        level_btn[k]->setPosition(kButtonAt[k]);
        // The landing point is absolute, so the endless repeat cannot drift away from the button's
        // place.
        level_btn[k]->run(eng::forever(eng::jumpTo(1, {kButtonAt[k].x, kButtonRestY}, 5, 1)));
    }
    for (int k = 1; k <= 4; ++k) {
        level_label[k]->setPosition(kLabelAt[k]);
        level_label[k]->run(eng::forever(eng::jumpTo(1, kLabelAt[k], 5, 1)));
    }

    for (int k = 1; k <= 4; ++k) {
        level_char[k] = eng::newSprite(engine(), eng::format("level_char_%d.png", k));
        level_char[k]->setPosition(kHostAt[k]);
        add(level_char[k], 0);
    }
    level_char[2]->setVisible(false);
    // Starts hidden because the wait comes before the show: 2 s unseen, then 0.5 s seen, over and
    // over. Host 4 below works alike, seen for 0.7 s of each 2.4 s round.
    level_char[2]->run(eng::forever(eng::sequence(eng::wait(2), eng::show(), eng::wait(0.5), eng::hide())));
    level_char[4]->setVisible(false);
    level_char[4]->run(
        eng::forever(eng::sequence(eng::wait(0.7), eng::show(), eng::wait(0.7), eng::hide(), eng::wait(1))));

    // The promotion buttons, 120 points apart along the bottom.
    const double itemScale = (wx + hy) / 2;
    // Addresses of the separately named fields, so that one loop can fill all four pairs.
    eng::ImageButton** items[4] = {&game_item_1, &game_item_2, &game_item_3, &game_item_4};
    eng::ButtonRow** menus[4] = {&game_menu_1, &game_menu_2, &game_menu_3, &game_menu_4};
    void (LevelScreen::*callbacks[4])(eng::Counted*) = {
        &LevelScreen::Game1_clicked, &LevelScreen::Game2_clicked, &LevelScreen::Game3_clicked,
        &LevelScreen::Game4_clicked};
    double menuX = wx * 470;
    for (int i = 0; i < 4; ++i) {
        const std::string picture = eng::format("Game_%d.png", i + 1);
        // The lambda keeps its own copy of the member pointer, since the callbacks array is gone
        // once init returns and the buttons are pressed later.
        auto callback = callbacks[i];
        eng::ImageButton* item =
            eng::newImageButton(engine(), picture, picture,
                                [this, callback](eng::Counted* sender) { (this->*callback)(sender); });
        item->setScale(itemScale);
        eng::ButtonRow* menu = eng::newButtonRow(engine(), item);
        if (i > 0) menuX = wx * menuX + 120;
        menu->setPosition(menuX, hy * 90);
        add(menu, 500);
        *items[i] = item;
        *menus[i] = menu;
    }

    // The last page begins at strip x 3072, so the lock stands 600 points into it, near the
    // serving button, and its order of 100 draws it above that button.
    lock_sprite = eng::newSprite(engine(), "Level_lock.png");
    lock_sprite->setPosition(3672, 400);
    lock_sprite->setScale(2 * wx, 2 * hy);
    level_strip->add(lock_sprite, 100);

    next_btn = eng::newSprite(engine(), "Next-Button.png");
    next_btn->setPosition(956, 75);
    next_btn->setOpacity(kActive);
    add(next_btn, 0);

    previous_btn = eng::newSprite(engine(), "Previous-Button.png");
    previous_btn->setPosition(350, 75);
    previous_btn->setOpacity(kInactive);
    add(previous_btn, 0);

    callAfter(0, &LevelScreen::lockopen);
    startViewScaleAdaptation();
    return true;
}

// Any stored value but 2 leaves both the lock and get_rateus_item untouched. With 2, touchDown
// finds the gate open, and the lock goes to a height of 2000, far above the 768-point strip.
void LevelScreen::lockopen(float) {
    if (storedInteger(kKeyRated) != 2) return;
    eng::logDebug("5");
    get_rateus_item = 2;
    lock_sprite->setPosition(2000, 2000);
}

void LevelScreen::Game1_clicked(eng::Counted*) {
    AdmobHelper::Game_1_clicked();
}
void LevelScreen::Game2_clicked(eng::Counted*) {
    AdmobHelper::Game_2_clicked();
}
void LevelScreen::Game3_clicked(eng::Counted*) {
    AdmobHelper::Game_3_clicked();
}
void LevelScreen::Game4_clicked(eng::Counted*) {
    AdmobHelper::Game_4_clicked();
}

// Undoes the strip's own offset. After one page forward the strip stands at x -1024, so a touch at
// 670 becomes 1694, the place of button 2.
eng::Point LevelScreen::layerToStrip(eng::Point p) const {
    return level_strip->toParent().inverse().apply(p);
}

// Does not check the range itself: page_no stays within 0 to 3 only because touchDown calls this
// for an active button, and the button is faded here on reaching its end. Input goes off first, so
// no second press arrives during the slide.
void LevelScreen::turnPage(int direction) {
    engine().input().setEnabled(false);
    playEffect("Tap.mp3");
    eng::Sprite* pressed = direction > 0 ? next_btn : previous_btn;
    pressed->run(press(0.9, 1.0));
    // Going forward moves the strip left, hence the minus sign.
    level_strip->run(eng::moveBy(1, {-direction * kPageWidth, 0}));
    page_no += direction;
    if (direction > 0) {
        previous_btn->setOpacity(kActive);
        if (page_no == kLastPage) next_btn->setOpacity(kInactive);
    } else {
        next_btn->setOpacity(kActive);
        if (page_no == 0) previous_btn->setOpacity(kInactive);
    }
    // The delay matches the 1 s slide above; change both together.
    callAfter(1, &ScreenLayer::touch_on);
}

// Needs a stage from 1 to 4, as slot 0 of level_btn is null. The stage number is stored before the
// next scene is created.
void LevelScreen::enterStage(int stage) {
    panipuri_levels = stage;
    level_btn[stage]->run(eng::sequence(eng::scaleTo(0.5, 0.8), eng::scaleTo(0.5, 0.7)));
    playEffect("Particle_sound.mp3");
    eng::Scene* next = nullptr;
    switch (stage) {
        case kStageShopping:
            next = Shopping_view::createScene(engine());
            break;
        case kStageCutting:
            next = Cutting_view::createScene(engine());
            break;
        case kStageCooking:
            next = cooking_view::createScene(engine());
            break;
        default:
            next = dress_up::createScene(engine());
            break;
    }
    engine().director().switchTo(next, eng::TransitionKind::ThroughBlack, 1);
    level_particle = eng::newParticleEffect(engine(), "ToolComParti.plist");
    level_particle->setPosition(512, 384);
    add(level_particle, 100);
}

bool LevelScreen::touchDown(eng::Touch* touch) {
    touch_point = touchInLayer(touch);

    // The opacity test comes first, so a faded button lets the touch fall through to the next
    // branch.
    if (next_btn->opacity() == kActive && next_btn->box().contains(touch_point)) {
        turnPage(+1);
    } else if (previous_btn->opacity() == kActive && previous_btn->box().contains(touch_point)) {
        turnPage(-1);
    } else if (home_btn->box().contains(touch_point)) {
        playEffect("done.mp3");
        engine().director().switchTo(MainScreen::createScene(engine()), eng::TransitionKind::GrowFromCentre,
                                     1);
        home_btn->run(press(0.8, 1.0));
    }

    // The stage buttons live on the strip: test them in its coordinates. The other pages' buttons stand
    // beside the picture, out of reach.
    touch_point = layerToStrip(touch_point);
    if (!onPicture(touch)) return true;
    for (int k = 1; k <= 4; ++k) {
        if (level_btn[k]->opacity() != kActive || !level_btn[k]->box().contains(touch_point)) continue;
        if (k != kStageServing) {
            enterStage(k);
            return true;
        }
        // Set here too, because the popup path below never reaches enterStage.
        panipuri_levels = kStageServing;
        if (get_rateus_item == 2) {
            enterStage(k);
            return true;
        }
        playEffect("Tap.mp3");
        // If the popup cannot be created, the press ends with the tap sound alone. Order 10000
        // puts the popup above the promotion buttons at 500.
        if (Rate_Us_Popup_screen* popup = Rate_Us_Popup_screen::create(engine())) add(popup, 10000);
        return true;
    }
    return true;
}

// Leaves touch_point in strip coordinates, whereas touchUp leaves it in layer coordinates, so its
// meaning depends on the last handler that ran.
void LevelScreen::touchMove(eng::Touch* touch) {
    touch_point = layerToStrip(touchInLayer(touch));
}

void LevelScreen::touchUp(eng::Touch* touch) {
    touch_point = touchInLayer(touch);
    eng::logDebug("X=%3.0f y=%3.0f", touch_point.x, touch_point.y);
}

void LevelScreen::touchCancel(eng::Touch*) {
    eng::logDebug("touch cancelled");
}
