/*
 * Plays the cooking stage as one fixed chain of steps, in which a tap or drag starts timed actions
 * and schedules what follows. A press looks up the hit sprite, a drag carries a dough ingredient
 * until it overlaps the drop zone, and a release before that sends it back. Opacity decides
 * whether a sprite reacts, so a step opens the next one by raising sprites to 255 and closes
 * itself with 254. The delays must agree with one another, because the input returns by a timed
 * call and not when the actions report their end.
 */
#include "stages/cooking/cooking_view.h"

#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/input/input_router.h"
#include "screens/setting_playarea.h"

namespace {

constexpr uint8_t kTouchable = 255;
constexpr uint8_t kSpent = 254;
// A dough ball or rolled puri that has been taken.
constexpr int kTaken = 10;

// What a touch can hold.
constexpr int kHoldNothing = 0;
// These codes double as indexes into item_slides, which has six entries, so the four draggable
// items must stay below 6. The pin's 7 lies outside the array, which works because takeItem is not
// called with it.
constexpr int kHoldFlour = 1;
constexpr int kHoldSalt = 2;
constexpr int kHoldWater = 4;
constexpr int kHoldMachine = 5;
constexpr int kHoldPin = 7;

// Where the dough items wait for the player, and where they stand while they pour or knead.
constexpr eng::Point kItemRest{177, 129};
constexpr eng::Point kMachineRest{900, 139};
constexpr eng::Point kFlourPouring{499, 246};
constexpr eng::Point kSaltPouring{530, 356};
constexpr eng::Point kWaterPouring{499, 246};
constexpr eng::Point kMachineKneading{609, 299};
// An item that is done rises by this much and leaves to the side by this much.
constexpr eng::Point kLift{0, 100};
// Relative to where the item stands: flour pouring at x 499 ends at 499 - 700 = -201, beyond the
// left edge, while the machine gets +700 and leaves to the right.
constexpr double kLeave = 700;

// The rolling board's working places.
constexpr eng::Point kBoardAt{554, 230};
constexpr eng::Point kBallOnBoard{556, 267};
constexpr eng::Point kPinOnBall{556, 270};
constexpr eng::Point kPinAside{541, 341};

// The frying places.
constexpr eng::Point kPuriInPan{486, 287};
constexpr eng::Point kSpatulaWaiting{504, 437};

constexpr eng::Point kDoughBallAt[5] = {{}, {100, 222}, {185, 223}, {82, 173}, {178, 174}};
constexpr eng::Point kRolledPuriAt[5] = {{}, {829, 231}, {917, 231}, {814, 183}, {910, 184}};
// Each target lies about 80 to the right of its puri's plate place and 65 above it: puri 1 rests
// at (829, 231) and the spatula stops at (912, 298). Moving the plate places means moving these
// too.
constexpr eng::Point kSpatulaTarget[5] = {{}, {912, 298}, {1001, 299}, {894, 246}, {988, 246}};

eng::ActionPtr after(double delay, eng::ActionPtr action) {
    return eng::sequence(eng::wait(delay), std::move(action));
}

// A bounce in place (or, the first time, a hop to the place).
eng::ActionPtr bounceAt(eng::Point at, double height) {
    return eng::forever(eng::jumpTo(0.7, at, height, 1));
}

// A pulse between two scales, half a second each way.
eng::ActionPtr pulse(double low, double high) {
    return eng::forever(eng::sequence(eng::scaleTo(0.5, low), eng::scaleTo(0.5, high)));
}

eng::ActionPtr easedMoveTo(double duration, eng::Point to) {
    return eng::overshootBoth(eng::moveTo(duration, to));
}

std::vector<std::string> frames(const char* stem, std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers)
        out.push_back(eng::format("%s%d.png", stem, n));
    return out;
}

}  // namespace

bool cooking_view::init() {
    if (!Layer::init()) return false;

    setting_panel_m = Setting_Playarea::addTo(this, {-50, 620}, 3);  // unfolds to the right

    setAnchor({0.5, 1.0});
    Enable_Keyback();
    listenToTouches();

    buildSprites();
    for (int k = 1; k <= 4; ++k)
        spatula_targets[k] = kSpatulaTarget[k];
    startOpeningActions();

    startViewScaleAdaptation();
    return true;
}

// Sprites that share a z-order lie in the order they are added, so the order of these lines is the
// layering: back of the bowl, then its contents, then its front. Sprites at scale 0 are in place
// but not shown yet; later steps grow them.
void cooking_view::buildSprites() {
    background_sprite = addSprite(this, "cooking_bg.jpg", {512, 384}, 0, 1);
    dough_bowl_back = addSprite(this, "Boul_1.png", {1570, 149}, 0, 1);
    drop_zone = addSprite(this, "green_btn.png", {621, 300}, 0, 1.5);
    drop_zone->setOpacity(1);
    kneading_machine = addSprite(this, "machine_anim_1.png", {1100, 129}, 0, 1);
    bowl_liquid = addSprite(this, "baul_milk.png", {572, 174}, 0, 0);
    flour_heap = addSprite(this, "ata.png", {576, 179}, 0, 0);
    dough_sprite = addSprite(this, "ata_anim_1.png", {571, 170}, 0, 0);
    dough_bowl_front = addSprite(this, "Boul_2.png", {1570, 120}, 0, 1);
    flour_pack = addSprite(this, "ata_boul_anim_1.png", {-323, 129}, 0, 1);
    salt_pack = addSprite(this, "salt.png", {-323, 129}, 0, 0.8);
    salt_pack->setRotation(-145);
    salt_stream = addSprite(this, "salt_anim_1.png", {582, 242}, 0, 1);
    salt_stream->setVisible(false);
    water_jug = addSprite(this, "water_anim_1.png", {-323, 129}, 0, 1);
    rolling_board = addSprite(this, "patli.png", {-350, 130}, 0, 1);
    spare_bowl_back = addSprite(this, "Boul_1.png", {-250, 155}, 0, 0.8);
    dough_plate = addSprite(this, "puri_plate.png", {145, 189}, 0, 0);
    for (int k = 1; k <= 4; ++k)
        dough_balls[k] = addSprite(this, "puri.png", kDoughBallAt[k], 0, 0);
    spare_bowl_front = addSprite(this, "Boul_2.png", {-250, 130}, 0, 0.8);
    rolling_pin = addSprite(this, "velan.png", {-350, 177}, 2, 0.7);
    hint_hand = addSprite(this, "hand.png", {172, 238}, 10, 0);
    hint_hand->setRotation(-10);
    hint_hand->setVisible(false);
    stove_sprite = addSprite(this, "stove.png", {486, 191}, 0, 0);
    stove_knob = addSprite(this, "stove_button.png", {490, 152}, 0, 0);
    stove_knob->setOpacity(kSpent);
    fried_plate = addSprite(this, "puri_plate.png", {875, 198}, 0, 0);
    pan_back = addSprite(this, "pan_2.png", {-200, 303}, 0, 1);
    pan_oil = addSprite(this, "oil_anim.png", {484, 278}, 0, 0);
    oil_bottle = addSprite(this, "oli_anim_1.png", {1200, 300}, 0, 0.7);
    spatula_sprite = addSprite(this, "turning_spatula.png", {-200, 271}, 0, 1);
    spatula_sprite->setOpacity(kSpent);
    for (int k = 1; k <= 4; ++k) {
        rolled_puris[k] = addSprite(this, "rolled_puri.png", kRolledPuriAt[k], 0, 0);
        rolled_puris[k]->setOpacity(kSpent);
    }
    pan_front = addSprite(this, "pan_1.png", {-200, 247}, 0, 1);
    hint_sprite_1 = addSprite(this, "WobbleAID_Hint.png", {140, 276}, 2, 0);
    hint_sprite_2 = addSprite(this, "WobbleAID_Hint.png", {546, 357}, 2, 0);
}

// The hints bounce from the start although they are at scale 0, so showHint has just the scale to
// change. The flour bag waits 2 s and slides for 1 s; it arrives at 3 s, the moment the hand grows
// to 0.4 and its looping drag can be seen.
void cooking_view::startOpeningActions() {
    hint_sprite_1->run(bounceAt({140, 276}, 10));
    hint_sprite_2->run(bounceAt({546, 357}, 10));
    hint_hand->run(after(3, eng::scaleTo(0.01, 0.4)));
    // The hand traces the drag from the flour bag's place to the bowl.
    hint_hand->run(eng::forever(eng::sequence(eng::wait(0.5), eng::show(), eng::moveTo(0.5, {281, 301}),
                                              eng::moveTo(0.8, {425, 323}), eng::moveTo(0.6, {587, 258}),
                                              eng::hide(), eng::moveTo(0.001, {172, 238}))));
    dough_bowl_back->run(easedMoveTo(1, {570, 149}));
    dough_bowl_front->run(easedMoveTo(1, {570, 120}));
    item_slides[kHoldFlour] = flour_pack->run(after(2, easedMoveTo(1, kItemRest)))->id();
    flour_pack->run(pulse(0.9, 1));
}

// The tag is tested first because a taken ball or puri also has opacity 254 and would otherwise
// count as merely untouchable.
cooking_view::ItemState cooking_view::itemState(const eng::Sprite* item) const {
    if (item->tag() == kTaken) return ItemState::Taken;
    return item->opacity() == kTouchable ? ItemState::Touchable : ItemState::Untouchable;
}

bool cooking_view::isHit(const eng::Sprite* sprite) const {
    return sprite->opacity() == kTouchable && sprite->box().contains(touch_location);
}

// A hint pops up after `wait`, growing for `grow` seconds; hiding it stops a pop-up still to come, so a tap
// in the frame the input comes back leaves no hint behind.
void cooking_view::showHint(eng::Sprite* hint, double wait, double grow) {
    // A hint other than hint_sprite_1 uses the second id, so a third hint would need a field of
    // its own. The old pop-up is stopped before its id is overwritten, since it could not be
    // cancelled afterwards.
    uint64_t& pending = hint == hint_sprite_1 ? hint_1_show : hint_2_show;
    hint->stopAction(pending);
    pending = hint->run(after(wait, eng::scaleTo(grow, 1)))->id();
}

// Takes away the size but leaves the bounce running, so a later showHint finds the hint still
// moving at the same place. Before a hint is given a new place its actions are stopped as well, or
// two endless bounces would pull at one position.
void cooking_view::hideHint(eng::Sprite* hint) {
    hint->stopAction(hint == hint_sprite_1 ? hint_1_show : hint_2_show);
    hint->setScale(0);
}

// ---- touches ------------------------------------------------------------------------------------------

bool cooking_view::touchDown(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
    // The items wait beside the picture until their turn comes: a touch there reaches none of them.
    if (!onPicture(touch)) return true;
    if (isHit(flour_pack)) {
        takeItem(kHoldFlour);
        hint_hand->setVisible(false);
        hint_hand->stopActions();
    } else if (isHit(salt_pack)) {
        takeItem(kHoldSalt);
    } else if (isHit(water_jug)) {
        takeItem(kHoldWater);
    } else if (isHit(kneading_machine)) {
        takeItem(kHoldMachine);
    } else if (isHit(stove_knob)) {
        turnKnob();
    } else if (isHit(spatula_sprite)) {
        tapSpatula();
    } else if (isHit(oil_bottle)) {
        pourOil();
    } else if (isHit(rolling_pin) && current_puri != 0) {
        // The pin rolls the ball on the board, and only once a ball has been picked.
        rollDoughBall();
    }
    // A pick makes every item of its kind untouchable, so at most one is picked per touch.
    for (int k = 1; k <= 4; ++k) {
        if (isHit(dough_balls[k]))
            pickDoughBall(k);
        else if (isHit(rolled_puris[k]))
            pickRolledPuri(k);
    }
    return true;
}

// Null for an empty hand and also for the pin, which is tapped and not dragged; touchMove and
// touchUp rely on that to leave the pin to its own actions.
eng::Sprite* cooking_view::heldItem() const {
    switch (active_item) {
        case kHoldFlour:
            return flour_pack;
        case kHoldSalt:
            return salt_pack;
        case kHoldWater:
            return water_jug;
        case kHoldMachine:
            return kneading_machine;
        default:
            return nullptr;
    }
}

void cooking_view::touchMove(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
    eng::Sprite* item = heldItem();
    // A drop sets the item to 254 while the finger is still down, so later moves of the same touch
    // stop here and neither drag the item out of its pouring place nor drop it twice.
    if (!item || item->opacity() != kTouchable) return;
    item->setPosition(touch_location);
    if (!item->box().overlaps(drop_zone->box())) return;
    switch (active_item) {
        case kHoldFlour:
            dropFlour();
            break;
        case kHoldSalt:
            dropSalt();
            break;
        case kHoldWater:
            dropWater();
            break;
        default:
            dropMachine();
            break;
    }
}

void cooking_view::touchUp(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
    eng::logDebug("X=%3.0f,%3.0f", touch_location.x, touch_location.y);
    // An item let go short of the bowl goes back to its place.
    if (eng::Sprite* item = heldItem(); item && item->opacity() == kTouchable)
        item->setPosition(active_item == kHoldMachine ? kMachineRest : kItemRest);
    active_item = kHoldNothing;
}

void cooking_view::touchCancel(eng::Touch*) {
    eng::logDebug("touch cancelled");
}

// ---- the dough ----------------------------------------------------------------------------------------

void cooking_view::takeItem(int item) {
    playEffect("click.mp3");
    // Must be set before heldItem is called below, which looks the sprite up by this value.
    active_item = item;
    // Taken while it still slides in, it slides no more: it goes with the finger, and when let go it stays
    // at its resting place. Its pulse goes on.
    heldItem()->stopAction(item_slides[item]);
}

// Schedule from the drop: the heap grows from 1 to 2 s, and from 3 s the bag rises and leaves in
// one motion, gone by 5 s. Then the input returns and the salt starts its slide; it can be taken
// during that second because takeItem stops the slide.
void cooking_view::dropFlour() {
    flour_pack->stopActions();
    flour_pack->setPosition(kFlourPouring);
    inputOff();
    flour_pack->setOpacity(kSpent);
    playEffect("flour_added.mp3");
    flour_pack->run(eng::flipbook(frames("ata_boul_anim_", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11}), 0.2));
    flour_pack->run(after(3, eng::moveBy(1.5, kLift)));
    flour_heap->run(after(1, eng::scaleTo(1, 1)));
    flour_pack->run(after(3, eng::overshootBoth(eng::moveBy(2, {-kLeave, 0}))));
    callAfter(5, &ScreenLayer::touch_on);
    item_slides[kHoldSalt] = salt_pack->run(after(5, easedMoveTo(1, kItemRest)))->id();
    salt_pack->run(pulse(0.7, 0.8));
}

void cooking_view::dropSalt() {
    salt_pack->stopActions();
    salt_pack->setPosition(kSaltPouring);
    // The pack was built at -145 degrees, so this brings it to 0; at 2.5 s the opposite turn tips
    // it back before it leaves at 3 s. The stream shows between 0.5 and 2 s, inside that window.
    salt_pack->run(eng::rotateBy(0.5, 145));
    inputOff();
    salt_pack->setOpacity(kSpent);
    playEffect("salt_added.mp3");
    salt_stream->run(eng::flipbook(frames("salt_anim_", {1, 2, 3, 3, 3, 4, 4}), 0.2));
    salt_stream->run(after(0.5, eng::show()));
    salt_stream->run(after(2, eng::hide()));
    salt_pack->run(after(2.5, eng::rotateBy(0.5, -145)));
    salt_pack->run(after(3, eng::overshootBoth(eng::moveBy(2, {-kLeave, 0}))));
    callAfter(5, &ScreenLayer::touch_on);
    item_slides[kHoldWater] = water_jug->run(after(5, easedMoveTo(1, kItemRest)))->id();
    water_jug->run(pulse(0.7, 0.8));
}

void cooking_view::dropWater() {
    water_jug->stopActions();
    water_jug->setPosition(kWaterPouring);
    inputOff();
    water_jug->setOpacity(kSpent);
    playEffect("water_dropping.mp3");
    water_jug->run(eng::flipbook(frames("water_anim_", {1, 2, 2, 3, 3, 2, 3, 3, 4}), 0.2));
    bowl_liquid->run(after(0.2, eng::scaleTo(1.5, 1.4)));
    // The rise runs from 2.5 to 4 s and the sideways move from 3.5 to 5.5 s. They may overlap
    // because both are relative moves. The input and the machine's slide wait for 5.5 s.
    water_jug->run(after(2.5, eng::moveBy(1.5, kLift)));
    water_jug->run(after(3.5, eng::overshootBoth(eng::moveBy(2, {-kLeave, 0}))));
    callAfter(5.5, &ScreenLayer::touch_on);
    item_slides[kHoldMachine] = kneading_machine->run(after(5.5, easedMoveTo(2, kMachineRest)))->id();
    kneading_machine->run(pulse(0.9, 1));
}

// The last of the four drops, so it brings no further ingredient but clears the bowl: the machine
// kneads until 4.2 s, rises and goes right, bowl and dough slide out from 7 to 8 s, and at 8 s
// roll brings in the board.
void cooking_view::dropMachine() {
    kneading_machine->stopActions();
    kneading_machine->setPosition(kMachineKneading);
    inputOff();
    kneading_machine->setOpacity(kSpent);
    playEffect("machine.mp3");
    kneading_machine->run(
        eng::flipbook(frames("machine_anim_", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 1}), 0.2));
    dough_sprite->run(eng::flipbook(frames("ata_anim_", {1, 2, 3, 3, 4, 5, 5, 6, 6, 7, 6, 6, 7, 7, 8}), 0.3));
    // The kneading sweep.
    kneading_machine->run(after(0.2, eng::bezierTo(4, kMachineKneading, {559, 233}, {682, 252})));
    flour_heap->run(after(0.5, eng::hide()));
    bowl_liquid->run(after(0.5, eng::hide()));
    dough_sprite->run(after(0.2, eng::scaleTo(0.5, 1)));
    kneading_machine->run(after(4, eng::moveBy(1.5, kLift)));
    kneading_machine->run(after(5.5, eng::overshootBoth(eng::moveBy(2, {kLeave, 0}))));
    callAfter(7, &ScreenLayer::touch_on);
    // Bowl and dough leave together to the left.
    const struct {
        eng::Sprite* sprite;
        eng::Point to;
    } leaving[] = {
        {dough_bowl_back, {-200, 149}}, {dough_bowl_front, {-200, 120}}, {dough_sprite, {-200, 170}}};
    for (const auto& l : leaving)
        l.sprite->run(eng::sequence(eng::wait(7), eng::moveTo(1, l.to), eng::wait(1), eng::hide()));
    callAfter(8, &cooking_view::roll);
}

// ---- rolling ------------------------------------------------------------------------------------------

void cooking_view::roll(float) {
    rolling_board->run(easedMoveTo(1, kBoardAt));
    dough_plate->run(after(1, eng::scaleTo(0.01, 1)));
    for (int k = 1; k <= 4; ++k)
        dough_balls[k]->run(after(1, eng::scaleTo(0.01, 1)));
    showHint(hint_sprite_1, 1.5, 0.01);
}

// Moves one ball to the board and locks the others until it is rolled. The ball arrives at 1 s,
// the pin travels from 2 to 3 s, and the input returns at 3.5 s, so the pin cannot be tapped
// before it lies on the ball.
void cooking_view::pickDoughBall(int k) {
    inputOff();
    hideHint(hint_sprite_1);
    saved_position = dough_balls[k]->position();
    playEffect("click.mp3");
    dough_balls[k]->setZOrder(1);
    dough_balls[k]->run(eng::moveTo(1, kBallOnBoard));
    dough_balls[k]->setTag(kTaken);
    current_puri = k;
    // Counts picks, not finished balls, so it is already 4 while the fourth ball still waits for
    // the pin; rollDoughBall depends on that to recognise the last one.
    rolled_count += 1;
    for (int i = 1; i <= 4; ++i)
        dough_balls[i]->setOpacity(kSpent);
    rolling_pin->setOpacity(kTouchable);
    rolling_pin->run(after(2, eng::moveTo(1, kPinOnBall)));
    showHint(hint_sprite_2, 3.5, 0.001);
    callAfter(3.5, &ScreenLayer::touch_on);
}

void cooking_view::rollDoughBall() {
    rolling_pin->stopActions();
    hideHint(hint_sprite_2);
    playEffect("click.mp3");
    inputOff();
    active_item = kHoldPin;
    rolling_pin->run(eng::repeat(eng::bezierTo(2, {552, 348}, {552, 248}, {552, 280}), 2));
    eng::Sprite* ball = dough_balls[current_puri];
    ball->run(after(1, eng::flipbook({"rolled_puri.png"}, 0.2)));
    rolling_pin->setOpacity(kSpent);
    // The last ball is not carried back to the plate: the pin leaves, the celebration comes at 4
    // s, and at 7 s boilling changes the scene. Both hints lose their bounce here because frying
    // puts them in new places.
    if (rolled_count == 4) {
        rolling_pin->run(after(3, easedMoveTo(1, {-350, rolling_pin->y()})));
        callAfter(4, &cooking_view::particle);
        callAfter(7, &cooking_view::boilling);
        callAfter(7, &ScreenLayer::touch_on);
        hint_sprite_2->stopActions();
        hint_sprite_1->stopActions();
        return;
    }
    // Undoes the lock from pickDoughBall for the balls without the taken tag; after the second
    // ball, two open again. They react once the input returns at 5.5 s, when the rolled ball has
    // been back on the plate for half a second.
    for (int k = 1; k <= 4; ++k)
        if (dough_balls[k]->tag() != kTaken) dough_balls[k]->setOpacity(kTouchable);
    showHint(hint_sprite_1, 5.5, 0.001);
    rolling_pin->run(after(3, eng::moveTo(1, kPinAside)));
    ball->run(after(4, eng::moveTo(1, saved_position)));
    callAfter(5.5, &ScreenLayer::touch_on);
}

void cooking_view::particle(float) {
    playEffect("done.mp3");
    complete_particle = eng::newParticleEffect(engine(), "LevelComplete.plist");
    complete_particle->setPosition(512, 384);
    add(complete_particle, 100);
}

// ---- frying -------------------------------------------------------------------------------------------

void cooking_view::boilling(float) {
    // The four balls on the left plate are exchanged for the four puri sprites on the right one.
    // Those still have opacity 254, so they can be seen but not picked until oil_boil.
    for (int k = 1; k <= 4; ++k) {
        dough_balls[k]->setScale(0);
        rolled_puris[k]->setScale(1);
    }
    rolling_board->setScale(0);
    dough_plate->setScale(0);
    fried_plate->setScale(1);
    stove_sprite->setScale(1);
    stove_knob->setScale(1);
    pan_back->run(after(1, easedMoveTo(1, {547, 303})));
    pan_front->run(after(1, easedMoveTo(1, {488, 247})));
    hint_sprite_1->run(bounceAt({707, 530}, 10));
    showHint(hint_sprite_1, 3.5, 0.001);
    oil_bottle->run(after(2, easedMoveTo(1, {697, 335})));
}

// The knob becomes touchable at once but cannot react before the input returns at 4 s. Hint 1 is
// parked over the right plate at scale 0 until oil_boil shows it. Hint 2 turns upside down and
// hops below the knob, at y 77 against 152, with its height negated.
void cooking_view::pourOil() {
    playEffect("water_dropping.mp3");
    hideHint(hint_sprite_1);
    hint_sprite_1->stopActions();
    hint_sprite_1->setPosition(873, 280);
    // Tapped while it still slides in: the slide stops first, or it would carry the bottle off the pan.
    oil_bottle->stopActions();
    oil_bottle->setPosition(595, 414);
    inputOff();
    oil_bottle->run(eng::flipbook(frames("oli_anim_", {1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 5, 3, 1}), 0.2));
    pan_oil->run(after(0.5, eng::scaleTo(1, 1)));
    oil_bottle->run(
        eng::sequence(eng::wait(3), easedMoveTo(1, {1200, 414}), eng::wait(0.1), eng::scaleTo(0.01, 0)));
    stove_knob->setOpacity(kTouchable);
    hint_sprite_2->setRotation(180);
    hint_sprite_2->run(bounceAt({490, 77}, -10));
    showHint(hint_sprite_2, 4.5, 0.01);
    callAfter(4, &ScreenLayer::touch_on);
}

// The knob locks itself, so the flame and the delayed oil_boil are started once. The input stays
// on during the 3 s wait; what holds the puris back is their opacity of 254.
void cooking_view::turnKnob() {
    playEffect("click.mp3");
    hideHint(hint_sprite_2);
    hint_sprite_2->stopActions();
    stove_knob->setOpacity(kSpent);
    stove_knob->run(eng::rotateTo(0.5, 90));
    // The flame lights under the pan as the tap comes round.
    addSprite(this, "stove_flame.png", {488, 226}, 0, 0)->run(after(0.4, eng::scaleTo(0.2, 1)));
    callAfter(3, &cooking_view::oil_boil);
}

void cooking_view::oil_boil(float) {
    sizzle_sound = engine().audio().play("boiling1.mp3", true);
    boiling_particle = eng::newParticleEffect(engine(), "boiling.plist");
    boiling_particle->setPosition(pan_oil->position());
    add(boiling_particle, 100);
    for (int k = 1; k <= 4; ++k)
        rolled_puris[k]->setOpacity(kTouchable);
    hint_sprite_1->run(bounceAt({873, 280}, 10));
    hint_sprite_1->setScale(1);
}

// Sends one puri into the pan and locks the others. It arrives at 1 s together with the plop, the
// spatula slides in from 2 to 3 s, and the input returns at 3 s for the tap that starts the
// turning.
void cooking_view::pickRolledPuri(int k) {
    inputOff();
    hideHint(hint_sprite_1);
    spatula_sprite->setOpacity(kTouchable);
    playEffect("click.mp3");
    eng::Sprite* puri = rolled_puris[k];
    puri->setZOrder(2);
    puri->run(eng::moveTo(1, kPuriInPan));
    // Read before fried_count goes up, so the four plops pass 0 to 3, whereas the puffs in
    // comp_puri pass 1 to 4.
    const float pitch = eng::repeatPitch(static_cast<unsigned>(fried_count));
    run(eng::sequence(eng::wait(1),
                      eng::call([this, pitch] { engine().audio().play("puri_plop.mp3", false, pitch); })));
    current_puri = k;
    puri->setTag(kTaken);
    fried_count += 1;
    saved_position = puri->position();
    for (int i = 1; i <= 4; ++i)
        rolled_puris[i]->setOpacity(kSpent);
    spatula_sprite->run(after(2, easedMoveTo(1, kSpatulaWaiting)));
    showHint(hint_sprite_2, 2.5, 0.01);
    // Needed for the first puri alone: tapSpatula hides the hint without stopping its bounce, so
    // later pop-ups appear at the same place.
    if (fried_count == 1) {
        hint_sprite_2->setRotation(-180);
        hint_sprite_2->run(bounceAt({558, 408}, 10));
    }
    callAfter(3, &ScreenLayer::touch_on);
}

void cooking_view::tapSpatula() {
    playEffect("click.mp3");
    hideHint(hint_sprite_2);
    spatula_sprite->setOpacity(kSpent);
    callAfter(0.1, &cooking_view::boil);
}

// One round takes 0.5 + 0.1 + 0.5 + 0.1 + 0.5 = 1.7 s and three take 5.1 s, which leaves 0.9 s
// before comp_puri at 6 s. More rounds or slower moves need a longer delay there, or the lift
// would start during the turning.
void cooking_view::boil(float) {
    spatula_sprite->run(
        eng::repeat(eng::sequence(eng::moveTo(0.5, {588, 388}), eng::wait(0.1), eng::moveTo(0.5, {528, 348}),
                                  eng::wait(0.1), eng::moveTo(0.5, {588, 348})),
                    3));
    rolled_puris[current_puri]->run(
        eng::repeat(eng::sequence(eng::moveTo(0.5, {528, 282}), eng::wait(0.1), eng::moveTo(0.5, {498, 268}),
                                  eng::wait(0.1), eng::moveTo(0.5, {528, 282})),
                    3));
    callAfter(6, &cooking_view::comp_puri);
}

void cooking_view::comp_puri(float) {
    inputOff();
    eng::Sprite* puri = rolled_puris[current_puri];
    puri->setPicture("empty_puri.png");
    puri->setScale(0.8);
    engine().audio().play("puri_puff.mp3", false, eng::repeatPitch(static_cast<unsigned>(fried_count)));
    if (fried_count == 4) spatula_sprite->setZOrder(1);
    // Spatula and puri share the lift, the pause and the 1 s trip, 1.6 s together, so they travel
    // side by side and arrive before the input returns at 2 s.
    spatula_sprite->run(eng::sequence(eng::moveBy(0.5, kLift), eng::wait(0.1),
                                      eng::moveTo(1, spatula_targets[current_puri])));
    puri->run(eng::sequence(eng::moveBy(0.5, kLift), eng::wait(0.1), eng::moveTo(1, saved_position)));
    if (fried_count == 4) {
        // The bubbling is moved out of sight; its particles go with it.
        if (boiling_particle) {
            boiling_particle->stopActions();
            boiling_particle->setPosition(50000, 1000);
        }
        engine().audio().stop(sizzle_sound);
        sizzle_sound = 0;
        unlockNextStage();
        callAfter(2, &ScreenLayer::goto_level);
        callAfter(3, &ScreenLayer::touch_on);
        return;
    }
    for (int k = 1; k <= 4; ++k) {
        if (rolled_puris[k]->tag() == kTaken) continue;
        rolled_puris[k]->setOpacity(kTouchable);
        // Reached once per puri left, three times after the first; showHint stops the pending
        // pop-up before starting its own, so one remains.
        showHint(hint_sprite_1, 2, 0.001);
    }
    callAfter(2, &ScreenLayer::touch_on);
}

// Without the stop the looped sizzle would play on when the stage is left between the first
// bubbles and the fourth puri. After a finished stage the id is already 0.
void cooking_view::willExit() {
    engine().audio().stop(sizzle_sound);
    sizzle_sound = 0;
    Screen<cooking_view>::willExit();
}
