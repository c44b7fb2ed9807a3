/*
 * Plays the cutting stage: three bowls are picked in an order the player chooses, and after the
 * third their contents are mixed. A pick runs heap, bowl and whole vegetable on one timeline and
 * schedules the chopping, which reads the bowl number back from selected_item. The input is off
 * from the pick until the chopping is over, which keeps that number valid. The third chopping
 * unlocks the next stage and starts a finale of delayed calls that ends with the change to the
 * level screen.
 */
#include "stages/cutting/cutting_view.h"

#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/input/input_router.h"
#include "screens/setting_playarea.h"

namespace {

// A bowl's state is the opacity of its heap. 254 looks like 255 but fails the equality test, and
// nothing in this stage raises it again, so a bowl can be picked once.
constexpr uint8_t kAvailable = 255;
constexpr uint8_t kPicked = 254;

// Where bowl k stands on the table.
constexpr double kBowlX[4] = {0, 140, 450, 887};

// Where the chopping happens: the heap lands here, the knife dips over it.
constexpr eng::Point kChoppingPlate{510, 129};
constexpr eng::Point kKnifeRest{536, 109};
constexpr eng::Point kKnifeLow{536, 73};
constexpr eng::Point kKnifeHigh{536, 132};

// What differs from one bowl to the next.
struct BowlPlay {
    eng::Point backExit;
    eng::Point frontExit;
    // Has to match the number of frames: a chop and a picture last 0.5 s each, so the tomato's 8
    // chops and 8 pictures both take 4 s.
    unsigned chops;
    std::vector<std::string> frames;
    double waitBeforeAside;
    eng::Point aside;
    // Seconds from the pick, while waitBeforeAside counts from the chopping, which begins 3 s
    // later. The tomato is chopped from 3 to 7 s and the others from 3 to 6 s, so 7.0 and 6.5 do
    // not return the input too early.
    double inputBackAfter;
};

// Returns a reference into a table built on the first call and kept for the rest of the program,
// so callers may hold on to it. k must be 1 to 3: entry 0 is empty and there is no range check.
const BowlPlay& bowlPlay(int k) {
    static const BowlPlay kPlay[4] = {
        {},
        {{-200, 365},
         {-200, 339},
         8,
         {"tomato_anim_1.png", "tomato_anim_2.png", "tomato_anim_5.png", "tomato_anim_6.png",
          "tomato_anim_7.png", "tomato_anim_8.png", "tomato_anim_9.png", "tomato_anim_10.png"},
         4.5,
         {146, 181},
         7.0},
        {{1200, 365},
         {1200, 338},
         6,
         {"Green_chili_anim_1.png", "Green_chili_anim_2.png", "Green_chili_anim_4.png",
          "Green_chili_anim_5.png", "Green_chili_anim_6.png", "Green_chili_anim_7.png"},
         3.5,
         {156, 105},
         6.5},
        {{1200, 273},
         {1200, 247},
         6,
         {"Oniun_anim_1.png", "Oniun_anim_4.png", "Oniun_anim_5.png", "Oniun_anim_6.png", "Oniun_anim_7.png",
          "Oniun_anim_8.png"},
         3.5,
         {254, 151},
         6.5},
    };
    return kPlay[k];
}

}  // namespace

bool Cutting_view::init() {
    if (!Layer::init()) return false;

    setting_panel_c = Setting_Playarea::addTo(this, {-50, 620}, 3);  // unfolds to the right

    setAnchor({0.5, 1.0});
    Enable_Keyback();
    listenToTouches();

    background_sprite = addSprite(this, "Cutting_bg.jpg", {512, 384}, 0);
    table_sprite = addSprite(this, "Cutting_bg_table.png", {512, 384}, 0);
    plate_sprite = addSprite(this, "plate.png", {538, 128}, 0);
    cutting_plate_sprite = addSprite(this, "cutting_plate.png", {182, 144}, 0);
    for (int k = 1; k <= 3; ++k)
        bowl_back[k] = addSprite(this, "Bowl_1.png", {kBowlX[k], 365}, 0);
    // Backs, heaps and fronts are added in three separate passes at the same z-order, so a heap
    // lies between the two halves of its bowl.
    for (int k = 1; k <= 3; ++k) {
        bowl_item[k] = addSprite(this, eng::format("Boul_item_%d.png", k), {kBowlX[k], 350}, 0);
        bowl_item[k]->setOpacity(kAvailable);
    }
    for (int k = 1; k <= 3; ++k)
        bowl_front[k] = addSprite(this, "Bowl_2.png", {kBowlX[k], 328}, 0);

    tomato_sprite = addSprite(this, "tomato_anim_1.png", {505, 129}, 0);
    chili_sprite = addSprite(this, "Green_chili_anim_1.png", {499, 129}, 0);
    onion_sprite = addSprite(this, "Oniun_anim_1.png", {499, 129}, 0);
    for (int k = 1; k <= 3; ++k) {
        vegetable(k)->setScale(0.5);
        vegetable(k)->setVisible(false);
    }

    knife_sprite = addSprite(this, "knife_2.png", {543, 110}, 30);
    knife_sprite->setScale(0.5);
    hint_sprite = addSprite(this, "WobbleAID_Hint.png", {138, 436}, 2);

    hint_sprite->run(eng::forever(eng::jumpTo(0.7, {138, 436}, 10, 1)));

    startViewScaleAdaptation();
    return true;
}

bool Cutting_view::pickable(int k) const {
    return bowl_item[k]->opacity() == kAvailable;
}

eng::Sprite* Cutting_view::vegetable(int k) const {
    switch (k) {
        case 1:
            return tomato_sprite;
        case 2:
            return chili_sprite;
        default:
            return onion_sprite;
    }
}

bool Cutting_view::touchDown(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
    for (int k = 1; k <= 3; ++k) {
        if (bowl_item[k]->opacity() == kAvailable && bowl_item[k]->box().contains(touch_location)) {
            pick(k);
            break;
        }
    }
    return true;
}

void Cutting_view::touchMove(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
}

void Cutting_view::touchUp(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
    eng::logDebug("X=%3.0f,%3.0f", touch_location.x, touch_location.y);
}

void Cutting_view::touchCancel(eng::Touch* touch) {
    touch_location = touchInLayer(touch);
    eng::logDebug("touch cancelled");
}

// Times from the pick: the heap rises for 1 s and glides for 1.5 s, so at 2.5 s the whole
// vegetable replaces it just as it arrives, and the empty bowl starts to leave. The chopping
// begins at 3 s.
void Cutting_view::pick(int k) {
    const BowlPlay& play = bowlPlay(k);
    playEffect("click.mp3");
    selected_item = k;
    // The middle bowl passes in front of the right one as it leaves.
    if (k == 2) {
        bowl_back[2]->setZOrder(10);
        bowl_front[2]->setZOrder(10);
    }
    hint_sprite->stopActions();
    hint_sprite->setScale(0);
    bowl_item[k]->setZOrder(20);
    engine().input().setEnabled(false);
    bowl_item[k]->setOpacity(kPicked);

    // The heap rises, glides to the chopping plate and gives way to the whole vegetable.
    const eng::Point heap = bowl_item[k]->position();
    bowl_item[k]->run(eng::moveTo(1, {heap.x, heap.y + 80}));
    bowl_item[k]->run(eng::sequence(eng::wait(1), eng::moveTo(1.5, kChoppingPlate)));
    vegetable(k)->run(eng::sequence(eng::wait(2.5), eng::show()));
    bowl_item[k]->run(eng::sequence(eng::wait(2.5), eng::hide()));
    // The empty bowl slides off screen and vanishes.
    bowl_back[k]->run(
        eng::sequence(eng::wait(2.5), eng::moveTo(1, play.backExit), eng::wait(0.1), eng::scaleTo(0.01, 0)));
    bowl_front[k]->run(
        eng::sequence(eng::wait(2.5), eng::moveTo(1, play.frontExit), eng::wait(0.1), eng::scaleTo(0.01, 0)));

    callAfter(play.inputBackAfter, &ScreenLayer::touch_on);
    callAfter(3, &Cutting_view::cutting);
}

void Cutting_view::cutting(float) {
    // Still the bowl of this pick: the input stays off until at least 6.5 s after it, and this
    // runs at 3 s.
    const int k = selected_item;
    const BowlPlay& play = bowlPlay(k);
    knife_sprite->run(eng::repeat(eng::bezierTo(0.5, kKnifeLow, kKnifeHigh, kKnifeRest), play.chops));
    playEffect("Cream_playing.mp3");
    ++cut_count;
    eng::Sprite* veg = vegetable(k);
    veg->run(eng::flipbook(play.frames, 0.5));
    veg->run(eng::sequence(eng::wait(play.waitBeforeAside), eng::moveTo(1, play.aside)));
    // A bowl can be picked once, so a count of three means that the three are done, in whatever
    // order.
    if (cut_count == 3) complete();
}

void Cutting_view::complete() {
    // Done at once, so the unlock does not depend on the delayed finale. The 6 s before mix
    // outlast the last vegetable's move aside, which ends at 4.5 + 1 = 5.5 s at the latest.
    unlockNextStage();
    callAfter(4.5, &Cutting_view::particle);
    callAfter(6, &Cutting_view::mix);
}

void Cutting_view::particle(float) {
    playEffect("done.mp3");
    complete_particle = eng::newParticleEffect(engine(), "LevelComplete.plist");
    complete_particle->setPosition(512, 384);
    add(complete_particle, 100);
}

// The z-orders build the bowl: back 5, contents 10, front and hand 25. The input goes off again
// here, and mixing does not switch it back on, as it ends by leaving the stage.
void Cutting_view::mix(float) {
    engine().input().setEnabled(false);
    knife_sprite->setScale(0);
    plate_sprite->setScale(0);
    mix_bowl_back = addSprite(this, "mix_bowl_1.png", {499, 186}, 5);

    // The cut vegetables drop into the mixing bowl.
    const eng::Point inBowl[4] = {{}, {500, 234}, {500, 164}, {450, 184}};
    for (int k = 1; k <= 3; ++k) {
        vegetable(k)->setZOrder(10);
        vegetable(k)->setPosition(inBowl[k]);
    }

    mix_item_1 = addSprite(this, "Boul_item_6.png", {500, 164}, 10);
    // Boiled potato cubes and chickpeas, out of their packs.
    mix_item_2 = addSprite(this, "mix_potato.png", {520, 194}, 10);
    mix_item_3 = addSprite(this, "mix_chana.png", {480, 204}, 10);
    mix_bowl_front = addSprite(this, "mix_bowl_2.png", {499, 186}, 25);
    hand_sprite = addSprite(this, "hand_anim_1.png", {503, 120}, 25);
    chili_powder_sprite = addSprite(this, "chili_powder.png", {-200, 304}, 10);
    chili_powder_sprite->setScale(0.7);
    chili_powder_sprite->setRotation(-90);
    chili_sprinkle_sprite = addSprite(this, "chili_anim_1.png", {493, 238}, 10);
    chili_sprinkle_sprite->setScale(0);

    // The chili powder flies in, tips over, shakes its powder out, tips back and flies out.
    const eng::Point overBowl{543, 384};
    // Two sequences on one sprite, joined at 1.5 s, where the first ends and the second begins.
    // The pack has tipped over by 2 s, and the sprinkling appears at 2.2 s.
    chili_powder_sprite->run(eng::sequence(eng::wait(0.5), eng::moveTo(1, overBowl)));
    chili_powder_sprite->run(
        eng::sequence(eng::wait(1.5), eng::rotateTo(0.5, 90), eng::wait(0.1), eng::jumpTo(2, overBowl, 10, 4),
                      eng::wait(0.1), eng::rotateTo(0.5, -90), eng::wait(0.1), eng::moveTo(1, {-200, 304})));
    chili_sprinkle_sprite->run(eng::sequence(
        eng::wait(2.2), eng::scaleTo(0.01, 1),
        eng::flipbook({"chili_anim_1.png", "chili_anim_2.png", "chili_anim_3.png", "chili_anim_4.png"},
                      0.3)));

    callAfter(5, &Cutting_view::mixing);
}

// One animated picture replaces the separate contents, which are scaled away and not removed. Hand
// and mixture have ten pictures of 0.3 s, so both finish at 3 s, which leaves 1.5 s before the
// level screen.
void Cutting_view::mixing(float) {
    for (int k = 1; k <= 3; ++k)
        vegetable(k)->setScale(0);
    mix_item_1->setScale(0);
    mix_item_2->setScale(0);
    mix_item_3->setScale(0);
    chili_sprinkle_sprite->setScale(0);

    mixing_sprite = addSprite(this, "mixing_animation_6.png", {498, 195}, 10);
    playEffect("mixer.mp3");
    hand_sprite->run(eng::flipbook(
        {"hand_anim_1.png", "hand_anim_2.png", "hand_anim_3.png", "hand_anim_1.png", "hand_anim_2.png",
         "hand_anim_3.png", "hand_anim_1.png", "hand_anim_2.png", "hand_anim_3.png", "hand_anim_1.png"},
        0.3));
    mixing_sprite->run(eng::flipbook(
        {"mixing_animation_1.png", "mixing_animation_2.png", "mixing_animation_3.png",
         "mixing_animation_4.png", "mixing_animation_5.png", "mixing_animation_3.png",
         "mixing_animation_4.png", "mixing_animation_5.png", "mixing_animation_6.png", "finel imaeg.png"},
        0.3));
    callAfter(4.5, &ScreenLayer::goto_level);
}
