/*
 * Runs the serving as a cycle of four taps for each puri: filling, topping, spatula, then the puri
 * itself. The opacity of a tap target doubles as its state, and the handlers pass the value 255
 * from one target to the next. A tap switches input off while its animations play, and a timed
 * call switches it on again; the spatula and the puri go through delay() and eat() on the way.
 * current_puri picks the puri, the points where things land on it and the girl who eats it, and
 * eat() moves it on until the fourth puri ends the stage.
 */
#include "stages/serving/dress_up.h"

#include <string>

#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/engine.h"
#include "engine/input/input_router.h"
#include "screens/setting_playarea.h"

namespace {

// hit() compares with exactly this value, so giving a tap target any other opacity, even for a
// fade, also makes it ignore taps.
constexpr uint8_t kArmed = 255;
// Both look like 255 on screen: the bowls of a step not yet reached, and the ones already used.
constexpr uint8_t kWaiting = 254;
constexpr uint8_t kUsed = 250;

// Layers, puris and hints are counted from 1, which is why the tables below have one entry more
// than the count and leave slot 0 empty.
constexpr int kGirlLayers = 5;
constexpr int kPuris = 4;
constexpr int kHints = 4;

// Girl layers 1 to 5: where each stands, girl 1 and girl 2.
constexpr eng::Point kGirl1At[kGirlLayers + 1] = {{},         {134, 330}, {158, 510},
                                                  {156, 666}, {156, 610}, {156, 610}};
constexpr eng::Point kGirl2At[kGirlLayers + 1] = {{},         {583, 285}, {562, 530},
                                                  {562, 616}, {562, 557}, {562, 557}};
constexpr int kEyesLayer = 3;
constexpr int kMouthLayer = 4;
// Has the same point as the mouth layer in both tables and is added after it, so that it covers
// the mouth while it is shown.
constexpr int kChewLayer = 5;

constexpr eng::Point kPuriAt[kPuris + 1] = {{}, {423, 283}, {533, 288}, {427, 228}, {533, 225}};
// A little up and to the right of each puri's own point: puri 1 stands at (423, 283) and its
// portions land at (432, 304).
constexpr eng::Point kDecoTargets[kPuris + 1] = {{}, {432, 304}, {542, 310}, {433, 247}, {541, 242}};
// Where the spatula pours its water over puri k.
constexpr eng::Point kPourAt[kPuris + 1] = {{}, {378, 427}, {491, 434}, {385, 371}, {490, 368}};

constexpr eng::Point kSavDecoHome{809, 229};
constexpr eng::Point kMixDecoHome{190, 337};
constexpr eng::Point kSpatulaHome{683, 393};
constexpr double kMixDecoScale = 0.7;

struct Hint {
    eng::Point at;
    double rotation;
    // The sign gives the direction of the hop: the upside-down hint below the topping bowl uses
    // -10 and hops down, away from the bowl.
    double jumpHeight;
};
// 1 above the mix bowl, 2 by the spatula, 3 upside down under the topping bowl, 4 above the puris.
constexpr Hint kHint[kHints + 1] = {
    {}, {{195, 443}, 0, 10}, {{755, 490}, 0, 10}, {{803, 60}, 180, -10}, {{481, 367}, 0, 10}};
constexpr int kHintMix = 1, kHintSpatula = 2, kHintTopping = 3, kHintPuri = 4;

void playClick(eng::Engine& engine) {
    engine.audio().play("click.mp3");
}

// Tests state and place together, so a tap on a target whose step is not due falls through to the
// next test in touchDown().
bool hit(const eng::Sprite* target, eng::Point p) {
    return target->opacity() == kArmed && target->box().contains(p);
}

// The chewing mouth: shown twice for 0.4 s, 0.4 s apart.
void chew(eng::Sprite* mouth) {
    // Takes 1.2 s in all and ends hidden, so it is over before eat() gives the input back at 1.5
    // s.
    mouth->run(eng::sequence(eng::show(), eng::wait(0.4), eng::hide(), eng::wait(0.4), eng::show(),
                             eng::wait(0.4), eng::hide()));
}

}  // namespace

bool dress_up::init() {
    if (!Layer::init()) return false;

    setting_panel_d = Setting_Playarea::addTo(this, {851, 580}, 1);  // unfolds downwards from the top right

    setAnchor({0.5, 1.0});
    Enable_Keyback();
    listenToTouches();

    background_sprite = eng::newSprite(engine(), "Dress_up_bg.jpg");
    background_sprite->setPosition(512, 384);
    background_sprite->setScale(1);
    add(background_sprite, 0);

    // Goes from 0 to 1: the first puri is in slot 1, and touchDown() uses this number as an index
    // on every tap.
    current_puri += 1;

    // Everything here is added at z-order 0, so the order of these calls decides the stacking: the
    // girls behind the table, the hints in front.
    buildGirls();
    buildTable();
    buildHints();
    // buildHints() leaves all hints at scale 0. This one shows at once because the mix bowl is the
    // only target armed at the start.
    hint_sprites[kHintMix]->setScale(1);

    for (int k = 1; k <= kPuris; ++k)
        deco_targets[k] = kDecoTargets[k];

    startViewScaleAdaptation();
    return true;
}

void dress_up::buildGirls() {
    for (int i = 1; i <= kGirlLayers; ++i) {
        girl1_parts[i] = eng::newSprite(engine(), eng::format("dress_up_girls_1_%d.png", i));
        add(girl1_parts[i], 0);
        girl2_parts[i] = eng::newSprite(engine(), eng::format("dress_up_girls_2_%d.png", i));
        add(girl2_parts[i], 0);
    }
    for (int i = 1; i <= kGirlLayers; ++i) {
        girl1_parts[i]->setPosition(kGirl1At[i]);
        girl2_parts[i]->setPosition(kGirl2At[i]);
    }
    // The heads stand on their bottom edge.
    girl1_parts[2]->setAnchor({0.5, 0});
    girl2_parts[2]->setAnchor({0.5, 0});
    for (eng::Sprite** girl : {girl1_parts, girl2_parts}) {
        girl[kEyesLayer]->setVisible(false);
        girl[kChewLayer]->setVisible(false);
    }

    // Each girl blinks with a pause of her own, drawn once for the visit: 0.5 s to 1.5 s.
    for (eng::Sprite** girl : {girl1_parts, girl2_parts}) {
        const double pause = 0.5 + engine().random().next() / 4294967295.0;
        // Both girls blink first after 1.5 s, then drift apart: a full cycle is 2 s plus the
        // pause, so 2.5 s to 3.5 s.
        girl[kEyesLayer]->run(eng::forever(
            eng::sequence(eng::wait(1.5), eng::show(), eng::wait(0.5), eng::hide(), eng::wait(pause))));
    }
}

// Adds the pieces from back to front. Among the tap targets only the mix bowl starts at 255; the
// other pieces with 255 are never passed to hit(), so for them it is plain opacity.
void dress_up::buildTable() {
    auto place = [this](const char* picture, eng::Point at, double scale, uint8_t opacity) {
        eng::Sprite* sprite = eng::newSprite(engine(), picture);
        sprite->setPosition(at);
        sprite->setScale(scale);
        sprite->setOpacity(opacity);
        add(sprite, 0);
        return sprite;
    };
    table_sprite = place("tabel_1.png", {507, 151}, 1, 255);
    water_sprite = place("water.png", {779, 327}, 1, 255);
    puri_plate_sprite = place("deco_plate.png", {492, 241}, 1, 255);
    mix_bowl_sprite = place("dress_up_mix.png", {194, 289}, 1, kArmed);
    // The topping sits between the back and the front of its bowl.
    sav_bowl[1] = place("dress_up_bowl_2.png", {792, 220}, 1, 255);
    sav_sprite = place("sav.png", {792, 226}, 1, kWaiting);
    sav_bowl[2] = place("dress_up_bowl_1.png", {791, 182}, 1, 255);
    for (int k = 1; k <= kPuris; ++k)
        puri_sprites[k] = place("empty_puri.png", kPuriAt[k], 1, kWaiting);
    sav_deco_sprite = place("sav_deco.png", kSavDecoHome, 1, 255);
    mix_deco_sprite = place("mix_deco.png", kMixDecoHome, kMixDecoScale, 255);
    spatula_sprite = place("spatula.png", kSpatulaHome, 1, kWaiting);
}

void dress_up::buildHints() {
    for (int k = 1; k <= kHints; ++k) {
        hint_sprites[k] = eng::newSprite(engine(), "WobbleAID_Hint.png");
        add(hint_sprites[k], 0);
        hint_sprites[k]->setScale(0);
    }
    for (int k = 1; k <= kHints; ++k) {
        hint_sprites[k]->setPosition(kHint[k].at);
        hint_sprites[k]->setRotation(kHint[k].rotation);
        // They keep hopping while hidden, so each pops up in step.
        hint_sprites[k]->run(eng::forever(eng::jumpTo(0.7, kHint[k].at, kHint[k].jumpHeight, 1)));
    }
}

// A hint pops up after `wait`; hiding it stops a pop-up still to come, so a tap in the frame the input
// comes back leaves no hint behind.
void dress_up::showHintAfter(int k, double wait) {
    // Only one id is kept per hint, so an earlier pop-up has to be stopped before its id is
    // overwritten; afterwards hideHint() could no longer reach it.
    hint_sprites[k]->stopAction(hint_shows[k]);
    hint_shows[k] = hint_sprites[k]->run(eng::sequence(eng::wait(wait), eng::scaleTo(0.01, 1)))->id();
}

void dress_up::hideHint(int k) {
    // Stopping by id leaves the endless hop running, which a stop of all actions would end.
    hint_sprites[k]->stopAction(hint_shows[k]);
    hint_sprites[k]->setScale(0);
}

// From the second puri on, the topping and the spatula report Used until their turn, since nothing
// sets them back to 254. Eaten puris keep 255 and still report Armed; they are out of play only
// because current_puri has moved on.
dress_up::TargetState dress_up::targetState(const eng::Sprite* target) const {
    switch (target->opacity()) {
        case kArmed:
            return TargetState::Armed;
        case kUsed:
            return TargetState::Used;
        default:
            return TargetState::Waiting;
    }
}

bool dress_up::touchDown(eng::Touch* touch) {
    touch_location = touchInLayer(touch);

    // These tests must stay one else-if chain: mixBowlTapped() arms the topping and
    // toppingTapped() arms the spatula, so with separate ifs one tap where boxes overlap could run
    // two steps.
    if (hit(mix_bowl_sprite, touch_location)) {
        mixBowlTapped();
    } else if (hit(sav_sprite, touch_location)) {
        toppingTapped();
    } else if (hit(spatula_sprite, touch_location)) {
        spatulaTapped();
    }
    // Only the puri being served ever reacts.
    if (hit(puri_sprites[current_puri], touch_location)) puriTapped();
    return true;
}

void dress_up::touchMove(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
}

void dress_up::touchUp(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
    eng::logDebug("X=%3.0f,%3.0f", touch_location.x, touch_location.y);
}

void dress_up::touchCancel(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
    eng::logDebug("touch cancelled");
}

void dress_up::mixBowlTapped() {
    inputOff();
    // From the second puri on, the portion is still at scale 0, where delay() left it.
    mix_deco_sprite->setScale(kMixDecoScale);
    playClick(engine());
    hideHint(kHintMix);
    mix_deco_sprite->run(eng::moveTo(1, deco_targets[current_puri]));
    sav_sprite->setOpacity(kArmed);
    mix_bowl_sprite->setOpacity(kUsed);
    showHintAfter(kHintTopping, 1.5);
    // The flight takes 1 s, so input and the next hint come back half a second after the filling
    // has landed.
    callAfter(1.5, &ScreenLayer::touch_on);
}

void dress_up::toppingTapped() {
    inputOff();
    sav_deco_sprite->setScale(1);
    playClick(engine());
    hideHint(kHintTopping);
    sav_deco_sprite->run(eng::moveTo(1, deco_targets[current_puri]));
    sav_sprite->setOpacity(kUsed);
    // Armed at once, but it cannot be tapped before input returns 1.5 s later.
    spatula_sprite->setOpacity(kArmed);
    showHintAfter(kHintSpatula, 1.5);
    callAfter(1.5, &ScreenLayer::touch_on);
}

// Counted from the tap: the spatula arrives at 1 s, pours from 1.5 s, delay() fills the puri at
// 2.5 s, input returns at 3.5 s, and the spatula is home at 4.5 s. The puri can thus be tapped
// while the spatula flies back, but the next round cannot start before it is home.
void dress_up::spatulaTapped() {
    inputOff();
    spatula_sprite->setPicture("spatula_2.png");
    hideHint(kHintSpatula);
    spatula_sprite->run(eng::moveTo(1, kPourAt[current_puri]));
    playClick(engine());
    spatula_sprite->run(eng::sequence(
        eng::wait(1.5), eng::flipbook({"spatula_anim_1.png", "spatula_anim_2.png", "spatula_anim_3.png",
                                       "spatula_anim_4.png", "spatula.png"},
                                      0.3)));
    run(eng::sequence(eng::wait(1.5), eng::call([this] { engine().audio().play("pani_pour.mp3"); })));
    callAfter(2.5, &dress_up::delay);
    spatula_sprite->run(eng::sequence(eng::wait(3.5), eng::moveTo(1, kSpatulaHome)));
    spatula_sprite->setOpacity(kUsed);
}

// Swaps in the filled puri, which replaces the two loose portions. They are hidden and put back
// home, ready for the next round, and stay unseen until their bowls are tapped again.
void dress_up::delay(float) {
    eng::Sprite* puri = puri_sprites[current_puri];
    puri->setPicture("water_puri.png");
    sav_deco_sprite->setScale(0);
    mix_deco_sprite->setScale(0);
    sav_deco_sprite->setPosition(kSavDecoHome);
    mix_deco_sprite->setPosition(kMixDecoHome);
    puri->setOpacity(kArmed);
    showHintAfter(kHintPuri, 0.5);
    callAfter(1, &ScreenLayer::touch_on);
}

// The puri keeps its armed opacity during the flight; only the switched-off input prevents a
// second tap until eat() takes over after 1 s.
void dress_up::puriTapped() {
    inputOff();
    eng::Sprite* puri = puri_sprites[current_puri];
    // Odd puris go to girl 2, even ones to girl 1.
    eng::Sprite** girl = current_puri % 2 == 1 ? girl2_parts : girl1_parts;
    const eng::Point mouth = girl[kMouthLayer]->position();
    puri->run(eng::together(eng::moveTo(1, mouth), eng::scaleTo(1, 0.3)));
    hideHint(kHintPuri);
    callAfter(1, &dress_up::eat);
}

void dress_up::eat(float) {
    // Kept in a local because current_puri moves on below, while the choice of girl and the test
    // for the last puri need the number of the one being eaten.
    const int k = current_puri;
    eng::Sprite* puri = puri_sprites[k];
    // The first bite crunches as her mouth opens on the puri; she hums "mmm" as it opens again.
    const float pitch = eng::repeatPitch(static_cast<unsigned>(k));
    run(eng::sequence(eng::call([this, pitch] { engine().audio().play("puri_crunch.mp3", false, pitch); }),
                      eng::wait(0.8),
                      eng::call([this, pitch] { engine().audio().play("girl_mmm.mp3", false, pitch); })));
    if (k % 2 == 1) {
        // Shrinks on from the 0.3 that puriTapped() left, so the puri vanishes in her mouth during
        // the chewing.
        puri->run(eng::scaleTo(1, 0));
        chew(girl2_parts[kChewLayer]);
        current_puri += 1;
        mix_bowl_sprite->setOpacity(kArmed);
        showHintAfter(kHintMix, 1);
        callAfter(1.5, &ScreenLayer::touch_on);
        return;
    }
    mix_bowl_sprite->setOpacity(kArmed);
    puri->run(eng::scaleTo(1, 0));
    chew(girl1_parts[kChewLayer]);
    if (k == kPuris) {
        // The last puri: nothing more to tap; back to the Level screen.
        inputOff();
        // No touch_on is scheduled on this path, so input stays off until the screen changes, and
        // current_puri stays at 4, a valid slot.
        callAfter(1, &ScreenLayer::goto_level);
        return;
    }
    current_puri += 1;
    showHintAfter(kHintMix, 1);
    callAfter(1.5, &ScreenLayer::touch_on);
}
