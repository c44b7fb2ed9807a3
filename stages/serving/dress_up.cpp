#include "stages/serving/dress_up.h"

#include <string>

#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/event_dispatcher.h"
#include "engine/log.h"
#include "engine/random.h"
#include "screens/Setting_Playarea.h"

namespace {

constexpr uint8_t kArmed = 255;
// Both look like 255 on screen: the bowls of a step not yet reached, and the ones already used.
constexpr uint8_t kWaiting = 254;
constexpr uint8_t kUsed = 250;

constexpr int kGirlLayers = 5;
constexpr int kPuris = 4;
constexpr int kHints = 4;

// Girl layers 1 to 5: where each stands, girl 1 and girl 2.
constexpr eng::Vec2 kGirl1At[kGirlLayers + 1] = {{},         {134, 330}, {158, 510},
                                                 {156, 666}, {156, 610}, {156, 610}};
constexpr eng::Vec2 kGirl2At[kGirlLayers + 1] = {{},         {583, 285}, {562, 530},
                                                 {562, 616}, {562, 557}, {562, 557}};
constexpr int kEyesLayer = 3;
constexpr int kMouthLayer = 4;
constexpr int kChewLayer = 5;

constexpr eng::Vec2 kPuriAt[kPuris + 1] = {{}, {423, 283}, {533, 288}, {427, 228}, {533, 225}};
constexpr eng::Vec2 kDecoTargets[kPuris + 1] = {{}, {432, 304}, {542, 310}, {433, 247}, {541, 242}};
// Where the spatula pours its water over puri k.
constexpr eng::Vec2 kPourAt[kPuris + 1] = {{}, {378, 427}, {491, 434}, {385, 371}, {490, 368}};

constexpr eng::Vec2 kSavDecoHome{809, 229};
constexpr eng::Vec2 kMixDecoHome{190, 337};
constexpr eng::Vec2 kSpatulaHome{683, 393};
constexpr double kMixDecoScale = 0.7;

struct Hint {
    eng::Vec2 at;
    double rotation;
    double jumpHeight;
};
// 1 above the mix bowl, 2 by the spatula, 3 upside down under the topping bowl, 4 above the puris.
constexpr Hint kHint[kHints + 1] = {
    {}, {{195, 443}, 0, 10}, {{755, 490}, 0, 10}, {{803, 60}, 180, -10}, {{481, 367}, 0, 10}};
constexpr int kHintMix = 1, kHintSpatula = 2, kHintTopping = 3, kHintPuri = 4;

void playClick() {
    eng::AudioEngine::getInstance()->playEffect("click.mp3");
}

bool hit(const eng::Sprite* target, eng::Vec2 p) {
    return target->getOpacity() == kArmed && target->getBoundingBox().containsPoint(p);
}

// A hint pops up after `wait`.
void showHintAfter(eng::Sprite* hint, double wait) {
    hint->runAction(eng::sequence(eng::delayTime(wait), eng::scaleTo(0.01, 1)));
}

// The chewing mouth: shown twice for 0.4 s, 0.4 s apart.
void chew(eng::Sprite* mouth) {
    mouth->runAction(eng::sequence(eng::show(), eng::delayTime(0.4), eng::hide(), eng::delayTime(0.4),
                                   eng::show(), eng::delayTime(0.4), eng::hide()));
}

}  // namespace

bool dress_up::init() {
    if (!Layer::init()) return false;

    setting_panel_d = Setting_Playarea::addTo(this, {851, 580}, 1);  // unfolds downwards from the top right

    setAnchorPoint({0.5, 1.0});
    Enable_Keyback();
    listenToTouches();

    background_sprite = eng::Sprite::create("Dress_up_bg.jpg");
    background_sprite->setPosition(512, 384);
    background_sprite->setScale(1);
    addChild(background_sprite, 0);

    current_puri += 1;

    buildGirls();
    buildTable();
    buildHints();
    hint_sprites[kHintMix]->setScale(1);

    for (int k = 1; k <= kPuris; ++k)
        deco_targets[k] = kDecoTargets[k];

    startViewScaleAdaptation();
    return true;
}

void dress_up::buildGirls() {
    for (int i = 1; i <= kGirlLayers; ++i) {
        girl1_parts[i] = eng::Sprite::create(eng::format("dress_up_girls_1_%d.png", i));
        addChild(girl1_parts[i], 0);
        girl2_parts[i] = eng::Sprite::create(eng::format("dress_up_girls_2_%d.png", i));
        addChild(girl2_parts[i], 0);
    }
    for (int i = 1; i <= kGirlLayers; ++i) {
        girl1_parts[i]->setPosition(kGirl1At[i]);
        girl2_parts[i]->setPosition(kGirl2At[i]);
    }
    // The heads stand on their bottom edge.
    girl1_parts[2]->setAnchorPoint({0.5, 0});
    girl2_parts[2]->setAnchorPoint({0.5, 0});
    for (eng::Sprite** girl : {girl1_parts, girl2_parts}) {
        girl[kEyesLayer]->setVisible(false);
        girl[kChewLayer]->setVisible(false);
    }

    // Each girl blinks with a pause of her own, drawn once for the visit: 0.5 s to 1.5 s.
    for (eng::Sprite** girl : {girl1_parts, girl2_parts}) {
        const double pause = 0.5 + eng::random32() / 4294967295.0;
        girl[kEyesLayer]->runAction(eng::repeatForever(eng::sequence(
            eng::delayTime(1.5), eng::show(), eng::delayTime(0.5), eng::hide(), eng::delayTime(pause))));
    }
}

void dress_up::buildTable() {
    auto add = [this](const char* picture, eng::Vec2 at, double scale, uint8_t opacity) {
        eng::Sprite* sprite = eng::Sprite::create(picture);
        sprite->setPosition(at);
        sprite->setScale(scale);
        sprite->setOpacity(opacity);
        addChild(sprite, 0);
        return sprite;
    };
    table_sprite = add("tabel_1.png", {507, 151}, 1, 255);
    water_sprite = add("water.png", {779, 327}, 1, 255);
    puri_plate_sprite = add("deco_plate.png", {492, 241}, 1, 255);
    mix_bowl_sprite = add("dress_up_mix.png", {194, 289}, 1, kArmed);
    // The topping sits between the back and the front of its bowl.
    sav_bowl[1] = add("dress_up_bowl_2.png", {792, 220}, 1, 255);
    sav_sprite = add("sav.png", {792, 226}, 1, kWaiting);
    sav_bowl[2] = add("dress_up_bowl_1.png", {791, 182}, 1, 255);
    for (int k = 1; k <= kPuris; ++k)
        puri_sprites[k] = add("empty_puri.png", kPuriAt[k], 1, kWaiting);
    sav_deco_sprite = add("sav_deco.png", kSavDecoHome, 1, 255);
    mix_deco_sprite = add("mix_deco.png", kMixDecoHome, kMixDecoScale, 255);
    spatula_sprite = add("spatula.png", kSpatulaHome, 1, kWaiting);
}

void dress_up::buildHints() {
    for (int k = 1; k <= kHints; ++k) {
        hint_sprites[k] = eng::Sprite::create("WobbleAID_Hint.png");
        addChild(hint_sprites[k], 0);
        hint_sprites[k]->setScale(0);
    }
    for (int k = 1; k <= kHints; ++k) {
        hint_sprites[k]->setPosition(kHint[k].at);
        hint_sprites[k]->setRotation(kHint[k].rotation);
        // They keep hopping while hidden, so each pops up in step.
        hint_sprites[k]->runAction(eng::repeatForever(eng::jumpTo(0.7, kHint[k].at, kHint[k].jumpHeight, 1)));
    }
}

bool dress_up::onTouchBegan(eng::Touch* touch, eng::Event*) {
    touch_location = touchInLayer(touch);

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

void dress_up::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touch_location = touchInLayer(touch);
}

void dress_up::onTouchEnded(eng::Touch* touch, eng::Event*) {
    touch_location = touchInLayer(touch);
    eng::log("X=%3.0f,%3.0f", touch_location.x, touch_location.y);
}

void dress_up::onTouchCancelled(eng::Touch*, eng::Event*) {
    eng::log("touch cancelled");
}

void dress_up::mixBowlTapped() {
    inputOff();
    mix_deco_sprite->setScale(kMixDecoScale);
    playClick();
    hint_sprites[kHintMix]->setScale(0);
    mix_deco_sprite->runAction(eng::moveTo(1, deco_targets[current_puri]));
    sav_sprite->setOpacity(kArmed);
    mix_bowl_sprite->setOpacity(kUsed);
    showHintAfter(hint_sprites[kHintTopping], 1.5);
    scheduleOnce(&ScreenLayer::touch_on, 1.5);
}

void dress_up::toppingTapped() {
    inputOff();
    sav_deco_sprite->setScale(1);
    playClick();
    hint_sprites[kHintTopping]->setScale(0);
    sav_deco_sprite->runAction(eng::moveTo(1, deco_targets[current_puri]));
    sav_sprite->setOpacity(kUsed);
    spatula_sprite->setOpacity(kArmed);
    showHintAfter(hint_sprites[kHintSpatula], 1.5);
    scheduleOnce(&ScreenLayer::touch_on, 1.5);
}

void dress_up::spatulaTapped() {
    inputOff();
    spatula_sprite->setTexture("spatula_2.png");
    hint_sprites[kHintSpatula]->setScale(0);
    spatula_sprite->runAction(eng::moveTo(1, kPourAt[current_puri]));
    playClick();
    spatula_sprite->runAction(eng::sequence(
        eng::delayTime(1.5), eng::animate({"spatula_anim_1.png", "spatula_anim_2.png", "spatula_anim_3.png",
                                           "spatula_anim_4.png", "spatula.png"},
                                          0.3)));
    scheduleOnce(&dress_up::delay, 2.5);
    spatula_sprite->runAction(eng::sequence(eng::delayTime(3.5), eng::moveTo(1, kSpatulaHome)));
    spatula_sprite->setOpacity(kUsed);
}

void dress_up::delay(float) {
    eng::Sprite* puri = puri_sprites[current_puri];
    puri->setTexture("water_puri.png");
    sav_deco_sprite->setScale(0);
    mix_deco_sprite->setScale(0);
    sav_deco_sprite->setPosition(kSavDecoHome);
    mix_deco_sprite->setPosition(kMixDecoHome);
    puri->setOpacity(kArmed);
    showHintAfter(hint_sprites[kHintPuri], 0.5);
    scheduleOnce(&ScreenLayer::touch_on, 1);
}

void dress_up::puriTapped() {
    inputOff();
    eng::Sprite* puri = puri_sprites[current_puri];
    // Odd puris go to girl 2, even ones to girl 1.
    eng::Sprite** girl = current_puri % 2 == 1 ? girl2_parts : girl1_parts;
    const eng::Vec2 mouth = girl[kMouthLayer]->getPosition();
    puri->runAction(eng::spawn(eng::moveTo(1, mouth), eng::scaleTo(1, 0.3)));
    hint_sprites[kHintPuri]->setScale(0);
    scheduleOnce(&dress_up::eat, 1);
}

void dress_up::eat(float) {
    const int k = current_puri;
    eng::Sprite* puri = puri_sprites[k];
    if (k % 2 == 1) {
        puri->runAction(eng::scaleTo(1, 0));
        chew(girl2_parts[kChewLayer]);
        current_puri += 1;
        mix_bowl_sprite->setOpacity(kArmed);
        showHintAfter(hint_sprites[kHintMix], 1);
        scheduleOnce(&ScreenLayer::touch_on, 1.5);
        return;
    }
    mix_bowl_sprite->setOpacity(kArmed);
    puri->runAction(eng::scaleTo(1, 0));
    chew(girl1_parts[kChewLayer]);
    if (k == kPuris) {
        // The last puri: nothing more to tap; back to the Level screen.
        inputOff();
        scheduleOnce(&ScreenLayer::goto_level, 1);
        return;
    }
    current_puri += 1;
    showHintAfter(hint_sprites[kHintMix], 1);
    scheduleOnce(&ScreenLayer::touch_on, 1.5);
}
