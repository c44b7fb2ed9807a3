/*
 * Lets the player drag eleven goods from a shelf into a trolley and ticks each one on a shopping
 * list that can be opened and closed. touchDown() picks a good, touchMove() drags it and books it
 * as soon as it touches the drop zone, and touchUp() returns it to the shelf if it did not get
 * there. These handlers share selected_item and the state kept in each good's opacity and tag. The
 * list reads the ticks' tags when it opens. Once all goods are in, timed calls play the
 * celebration, unlock the next stage and go back to the Level screen.
 */
#include "stages/shopping/shopping_view.h"

#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "levels/level_screen.h"
#include "screens/setting_playarea.h"

namespace {

// Goods are numbered from 1, so slot 0 of the tables below is empty and one number links a good,
// its place in the trolley and its tick.
constexpr int kGoods = 11;

// Where each good stands on the shelf, where it lands in the trolley, and where its tick is on the list.
constexpr eng::Point kHomeAt[kGoods + 1] = {{},         {245, 362}, {150, 367}, {419, 364},
                                            {351, 365}, {518, 365}, {167, 478}, {327, 483},
                                            {507, 479}, {512, 220}, {334, 223}, {164, 212}};
constexpr eng::Point kTrolleyAt[kGoods + 1] = {{},         {878, 220}, {828, 216}, {795, 221},
                                               {751, 234}, {794, 253}, {827, 259}, {860, 262},
                                               {895, 271}, {835, 275}, {762, 239}, {858, 284}};
constexpr eng::Point kSignAt[kGoods + 1] = {{},         {630, 421}, {629, 347}, {466, 423},
                                            {466, 494}, {632, 280}, {628, 494}, {628, 563},
                                            {469, 562}, {555, 213}, {466, 280}, {467, 347}};

// A good's state, in its opacity and tag.
constexpr uint8_t kTouchable = 255;
// Looks like 255 on screen but fails the tests in touchDown() and touchUp(), so a good in the
// trolley can be neither picked again nor sent back to the shelf.
constexpr uint8_t kInTrolley = 254;
// selected_item keeps its value after the finger lifts; this tag stops a later drag that starts on
// an empty spot from moving the same good.
constexpr int kPutBack = 1;
constexpr int kPicked = 2;
// Differs from kPicked, which ends the drag: touchMove() no longer moves the good, although the
// finger is still down.
constexpr int kLanded = 5;
// A tick's tag once its good is in the trolley.
constexpr int kTicked = 2;

constexpr int kShelfZ = 1;
// Above the shelf front and the trolley back (both 2) and below the trolley front (4). A landed
// good keeps this order and so appears inside the trolley.
constexpr int kDraggedZ = 3;

// The hint hand starts each cycle here.
constexpr eng::Point kHintAt{176, 537};

}  // namespace

bool Shopping_view::init() {
    if (!Layer::init()) return false;

    setting_panel_v = Setting_Playarea::addTo(this, {794, 0}, 4);  // unfolds to the left

    setAnchor({0.5, 1.0});
    Enable_Keyback();
    listenToTouches();

    background_sprite = addSprite(this, "shopping_bg.jpg", {512, 384}, 0);
    background_sprite->setScale(1.3);
    // The list opens by itself half a second after the start, through the same method that the
    // list button uses.
    callAfter(0.5, &Shopping_view::layer_click);

    list_layer = eng::newColourLayer(engine(), eng::Colour{0, 0, 0, 0}, 1024, 768);
    list_layer->setPosition(0, 0);
    // At scale 0 the list is closed; layer_click() and layer_close() open and close it by scaling
    // this layer, not by adding and removing it.
    list_layer->setScale(0);
    add(list_layer, 5);

    list_bg_item = eng::newImageButton(engine(), "black_bg.png", "black_bg.png",
                                       [this](eng::Counted* sender) { bg_clicked(sender); });
    list_bg_item->setScale(1);
    list_bg_item->setOpacity(0);
    list_bg_menu = eng::newButtonRow(engine(), list_bg_item);
    list_bg_menu->setPosition(512, 384);
    list_layer->add(list_bg_menu, 0);

    list_close_item = eng::newImageButton(engine(), "Setting_close.png", "Setting_close.png",
                                          [this](eng::Counted* sender) { layer_close(sender); });
    list_close_item->setScale(0.5);
    list_close_menu = eng::newButtonRow(engine(), list_close_item);
    list_close_menu->setPosition(671, 603);
    list_layer->add(list_close_menu, 10);

    list_board = addSprite(list_layer, "shopping_list_bord.png", {512, 384}, 0);
    list_board->setScale(0);

    for (int k = 1; k <= kGoods; ++k) {
        sign_sprites[k] = addSprite(list_layer, "sign.png", kSignAt[k], 0);
        sign_sprites[k]->setScale(0);
    }

    list_btn = addSprite(this, "list_btn.png", {366, 665}, 0);
    list_btn->setScale(1);

    frame_sprite = addSprite(this, "Shopping_view_fram.png", {332, 384}, 0);
    frame_sprite->setScale(1);

    for (int k = 1; k <= kGoods; ++k) {
        item_sprites[k] = addSprite(this, eng::format("item_%d.png", k), kHomeAt[k], kShelfZ);
        item_sprites[k]->setScale(1);
    }

    frame_front_sprite = addSprite(this, "Shopping_view_fram_2.png", {329, 230}, 2);
    frame_front_sprite->setScale(1);

    charactor_3 = addSprite(this, "shopping_charactor_3.png", {814, 317}, 0);

    charactor_1 = addSprite(this, "shopping_charactor_1.png", {838, 569}, 0);
    charactor_1->setAnchor({0.5, 0});
    // One cycle lasts 2.3 s, as does that of charactor_2 below, which shows only from 2.0 s to 2.3
    // s, while this sprite rests upright. Changing one duration alone would let the two drift
    // apart.
    charactor_1->run(eng::forever(
        eng::sequence(eng::rotateTo(0.5, -5), eng::rotateTo(0.5, 5), eng::rotateTo(0.5, 0), eng::wait(0.8))));

    charactor_2 = addSprite(this, "shopping_charactor_2.png", {827, 625}, 0);
    charactor_2->setVisible(false);
    charactor_2->run(eng::forever(eng::sequence(eng::wait(2), eng::show(), eng::wait(0.3), eng::hide())));

    trolley_back = addSprite(this, "shopping_troly1.png", {802, 320}, 2);
    trolley_back->setScale(1);

    drop_zone = addSprite(this, "shopping_list_btn.png", {787, 297}, 2);
    // Never seen: only its box matters, as the area touchMove() tests the dragged good against.
    drop_zone->setOpacity(0);
    drop_zone->setScale(0.4);
    drop_zone->run(eng::rotateTo(0.1, 345));

    trolley_front = addSprite(this, "shopping_troly2.png", {802, 174}, 4);
    trolley_front->setScale(1);

    // Shows the drag from the shelf to the trolley, over and over, until the first pick.
    hint_hand = addSprite(this, "hand.png", kHintAt, 2);
    hint_hand->setScale(0.4);
    hint_hand->setRotation(-10);
    hint_hand->setVisible(false);
    // One round takes 4.4 s and ends by jumping back to the start while hidden, so the return is
    // not seen.
    hint_hand->run(eng::forever(eng::sequence(eng::wait(0.5), eng::show(), eng::scaleTo(0.3, 0.3),
                                              eng::scaleTo(0.3, 0.4), eng::moveTo(1.5, {553, 479}),
                                              eng::moveTo(1.5, {825, 354}), eng::wait(0.3), eng::hide(),
                                              eng::place(kHintAt))));

    startViewScaleAdaptation();
    return true;
}

// Opacity is checked first because it alone tells whether a good has landed; the tag only
// separates a held good from one on the shelf.
Shopping_view::GoodState Shopping_view::goodState(int k) const {
    const eng::Sprite* good = item_sprites[k];
    if (good->opacity() != kTouchable) return GoodState::InTrolley;
    return good->tag() == kPicked ? GoodState::Picked : GoodState::OnShelf;
}

bool Shopping_view::ticked(int k) const {
    return sign_sprites[k]->tag() == kTicked;
}

void Shopping_view::layer_click(float) {
    // The open list hides the hint hand; it goes on with its cycle unseen.
    hint_hand->stopAction(hint_reveal);
    // Uses opacity and not visibility, because the hand's cycle keeps calling show() and would
    // bring it back over the open list.
    hint_hand->setOpacity(0);
    list_layer->run(eng::scaleTo(0.5, 1));
    list_board->run(eng::scaleTo(0.5, 1));
    // The ticks pop in just as the list reaches its full size.
    for (int k = 1; k <= kGoods; ++k) {
        // Goods not yet in the trolley keep their tick at scale 0, so the list shows only what has
        // been collected.
        if (sign_sprites[k]->tag() != kTicked) continue;
        sign_sprites[k]->run(eng::sequence(eng::wait(0.49), eng::scaleTo(0.01, 1)));
    }
}

// The layer shrinks over 0.5 s while the board and ticks keep their size until 0.49 s, so they
// close together with it. The ticks must end at 0 so that they can pop in at the next opening.
void Shopping_view::layer_close(eng::Counted*) {
    list_layer->run(eng::scaleTo(0.5, 0));
    list_board->run(eng::sequence(eng::wait(0.49), eng::scaleTo(0.01, 0)));
    for (int k = 1; k <= kGoods; ++k)
        sign_sprites[k]->run(eng::sequence(eng::wait(0.49), eng::scaleTo(0.01, 0)));
    // The hand shows again once the list has shrunk away.
    hint_reveal =
        hint_hand->run(eng::sequence(eng::wait(0.5), eng::call([this] { hint_hand->setOpacity(255); })))
            ->id();
}

// Does nothing on purpose of the button: a tap on the backdrop does not close the list, only the
// close button does.
void Shopping_view::bg_clicked(eng::Counted*) {}

// Called 1 s after a good is booked, just as its flight ends, so the effect appears when it lands.
// The pitch is derived from the number of goods collected so far.
void Shopping_view::particles(float) {
    engine().audio().play("Particle_sound.mp3", false,
                          eng::repeatPitch(static_cast<unsigned>(items_in_trolley)));
    trolley_particle = eng::newParticleEffect(engine(), "complition.plist");
    trolley_particle->setPosition(trolley_back->position());
    add(trolley_particle, 100);
}

void Shopping_view::particle(float) {
    playEffect("done.mp3");
    complete_particle = eng::newParticleEffect(engine(), "LevelComplete.plist");
    complete_particle->setPosition(512, 384);
    add(complete_particle, 100);
}

// Leaves the stage. The unlock is done before the Level screen is created, so that screen is built
// with the new stage already unlocked.
void Shopping_view::closed(float) {
    if (items_in_trolley <= 5) return;
    unlockNextStage();
    engine().director().switchTo(LevelScreen::createScene(engine()), eng::TransitionKind::ThroughBlack, 1);
    playEffect("done.mp3");
}

bool Shopping_view::touchDown(eng::Touch* touch) {
    touch_location = touchInLayer(touch);

    for (int k = 1; k <= kGoods; ++k) {
        eng::Sprite* good = item_sprites[k];
        // Goods already in the trolley are skipped, and the loop stops at the first match, so
        // where boxes overlap the lowest number wins and one touch picks one good.
        if (good->opacity() != kTouchable || !good->box().contains(touch_location)) continue;
        selected_item = k;
        good->setTag(kPicked);
        engine().audio().play("click.mp3", false, eng::repeatPitch(static_cast<unsigned>(k)));
        break;
    }

    // Once anything has been picked, the hint has done its job.
    if (selected_item > 0) {
        hint_hand->stopActions();
        // Scale 0 keeps the hand away for good: closing the list later sets its opacity back to
        // 255, but nothing restores the scale.
        hint_hand->setScale(0);
    }

    if (list_btn->box().contains(touch_location)) {
        list_btn->run(eng::sequence(eng::scaleTo(0.5, 0.8), eng::scaleTo(0.5, 1)));
        // Opening starts after 0.1 s, while the button is still shrinking, so the list does not
        // wait for the full 1 s of the button's animation.
        callAfter(0.1, &Shopping_view::layer_click);
    }
    return true;
}

void Shopping_view::touchMove(eng::Touch* touch) {
    touch_location = touchInLayer(touch);

    const int k = selected_item;
    // A drag needs both a valid number and the picked tag; the number alone may be left over from
    // an earlier touch.
    if (k >= 1 && k <= kGoods && item_sprites[k]->tag() == kPicked) {
        eng::Sprite* good = item_sprites[k];
        good->setZOrder(kDraggedZ);
        good->setPosition(touch_location);
        // Compares box with box, so the good lands as soon as its edge reaches the zone, even if
        // the finger is still outside.
        if (good->box().overlaps(drop_zone->box())) {
            good->setTag(kLanded);
            // Shrunk to fit the basket, still big enough to tell what it is (48 x 60).
            good->setScale(0.75);
            // Nothing is handled while the good settles in the trolley.
            engine().input().setEnabled(false);
            // Longer than the 1 s flight, so input is off until the good has come to rest.
            callAfter(1.5, &ScreenLayer::touch_on);
            engine().audio().play("chack.mp3", false, eng::repeatPitch(static_cast<unsigned>(k)));
            good->run(eng::moveTo(1, kTrolleyAt[k]));
            // State, count and tick change here, at the start of the flight, so a touchUp() during
            // it finds the good already booked and leaves it alone.
            good->setOpacity(kInTrolley);
            ++items_in_trolley;
            sign_sprites[k]->setTag(kTicked);
            callAfter(1, &Shopping_view::particles);
        }
    }

    // Goods count from 1 to 11, so this holds only when the last one is booked: the celebration
    // follows after 2 s and the change of screen after 5 s.
    if (items_in_trolley > 10) {
        callAfter(5, &Shopping_view::closed);
        callAfter(2, &Shopping_view::particle);
    }
}

void Shopping_view::touchUp(eng::Touch* touch) {
    touch_location = engine().director().viewToDesign(touch->viewPoint());

    // The good picked last goes back to the shelf unless it made it into the trolley.
    const int k = selected_item;
    if (k >= 1 && k <= kGoods && item_sprites[k]->opacity() == kTouchable) {
        eng::Sprite* good = item_sprites[k];
        good->setPosition(kHomeAt[k]);
        // Back behind the shelf front, which the good had passed when touchMove() raised it.
        good->setZOrder(kShelfZ);
        good->setTag(kPutBack);
        good->setScale(1);
    }
    eng::logDebug("%3.0f,%3.0f", touch_location.x, touch_location.y);
}

void Shopping_view::touchCancel(eng::Touch* touch) {
    // Like the end of a touch: the point in the engine's coordinates, not the layer's.
    touch_location = engine().director().viewToDesign(touch->viewPoint());
    eng::logDebug("touch cancelled");
}
