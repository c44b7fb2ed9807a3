// The Cooking stage: the dough, the rolling of four puris, the frying and the return to the Level screen.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/input/input_router.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#include "levels/level_screen.h"
#include "screens/setting_playarea.h"
#include "stages/cooking/cooking_view.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

constexpr double kNear = 0.001;
// A timer or action lands within one frame of its time.
constexpr double kOneFrame = kFrame * 1.01;

constexpr eng::Point kItemRest{177, 129};
constexpr eng::Point kMachineRest{900, 139};
constexpr eng::Point kBowl{621, 300};
constexpr eng::Point kPinOnBall{556, 270};
constexpr eng::Point kOilBottle{697, 335};
constexpr eng::Point kKnob{490, 152};
constexpr eng::Point kSpatula{504, 437};
constexpr eng::Point kBallAt[5] = {{}, {100, 222}, {185, 223}, {82, 173}, {178, 174}};
constexpr eng::Point kPuriAt[5] = {{}, {829, 231}, {917, 231}, {814, 183}, {910, 184}};
constexpr eng::Point kSpatulaTarget[5] = {{}, {912, 298}, {1001, 299}, {894, 246}, {988, 246}};

using State = cooking_view::ItemState;

class CookingTest : public gametest::GameTest {
protected:
    // Boots with `unlocked` stored as the highest stage and enters the Cooking stage (one frame in).
    cooking_view* openCooking(int unlocked = 3) {
        view = bootIntoStage<cooking_view>(3, unlocked);
        return view;
    }

    // Steps until `done` holds (at most `max` seconds); answers the seconds it took.
    double stepUntil(const std::function<bool()>& done, double max = 15) {
        const double start = game().time();
        while (!done() && game().time() - start < max)
            game().step();
        return game().time() - start;
    }
    double untilInputOn() {
        return stepUntil([this] { return inputOn(); });
    }

    // Presses on `from` and moves towards `to` a little every frame until `item` is dropped; answers the
    // time of the frame in which the drop happened, or -1.
    double dragOnto(eng::Point from, eng::Point to, const eng::Sprite* item) {
        game().down(from.x, from.y);
        game().step();
        for (int i = 1; i <= 30; ++i) {
            const double f = i / 30.0;
            game().move(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
            game().step();
            if (view->itemState(item) != State::Touchable) {
                const double t = game().time();
                game().up(to.x, to.y);
                return t;
            }
        }
        game().up(to.x, to.y);
        game().step();
        return -1;
    }

    // Down now (delivered in the next frame), up a frame later; answers the time of the down's frame.
    double tapNow(eng::Point p) {
        game().tap(p.x, p.y);
        game().step();
        const double t = game().time();
        game().step();
        return t;
    }
    // Waits for the input, and a moment more, as a player would, then taps.
    double tapWhenReady(eng::Point p) {
        untilInputOn();
        game().advance(0.2);
        return tapNow(p);
    }

    // The dough phase from entering to `roll` showing the dough balls; answers the machine's drop time.
    double makeDough() {
        game().advance(3.1);
        EXPECT_GT(dragOnto(kItemRest, kBowl, view->flour_pack), 0);
        untilInputOn();
        game().advance(1.1);  // the salt slides in
        EXPECT_GT(dragOnto(kItemRest, kBowl, view->salt_pack), 0);
        untilInputOn();
        game().advance(1.1);
        EXPECT_GT(dragOnto(kItemRest, kBowl, view->water_jug), 0);
        untilInputOn();
        game().advance(2.1);
        const double drop = dragOnto(kMachineRest, kBowl, view->kneading_machine);
        EXPECT_GT(drop, 0);
        game().advanceTo(drop + 9.1);  // `roll` at 8 s, the balls are up a second later
        return drop;
    }
    // Rolls the dough ball k: pick it, wait for the pin, tap the pin. Answers the time of the pin's tap.
    double rollBall(int k) {
        tapWhenReady(kBallAt[k]);
        return tapWhenReady(kPinOnBall);
    }
    // Oil, knob and the bubbling, from `boilling` on.
    void heatOil() {
        untilInputOn();
        game().advance(3.1);
        tapNow(kOilBottle);
        tapWhenReady(kKnob);
        game().advance(3.1);
    }
    // Fries rolled puri k; answers the time of the spatula's tap.
    double fryPuri(int k) {
        tapWhenReady(kPuriAt[k]);
        const double tap = tapWhenReady(kSpatula);
        game().advance(6.2);  // `comp_puri` 6.1 s after the tap
        return tap;
    }

    cooking_view* view = nullptr;
};

void expectAt(const eng::Node* node, eng::Point at, const char* what) {
    EXPECT_NEAR(node->x(), at.x, kNear) << what;
    EXPECT_NEAR(node->y(), at.y, kNear) << what;
}

// ---- what is built ------------------------------------------------------------------------------------

TEST_F(CookingTest, BuildsItsNodesInPlaceAndInOrder) {
    cooking_view* s = openCooking();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->anchor(), eng::Point(0.5, 1.0));
    EXPECT_EQ(s->active_item, 0);
    EXPECT_EQ(s->rolled_count, 0);
    EXPECT_EQ(s->current_puri, 0);
    EXPECT_EQ(s->fried_count, 0);

    // The settings panel comes first and unfolds to the right, over everything of the stage.
    Setting_Playarea* panel = nullptr;
    for (eng::Node* child : s->children())
        if (auto* p = dynamic_cast<Setting_Playarea*>(child)) panel = p;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, setting_panel_m);
    EXPECT_EQ(setting_panel_open_mode, 3);
    EXPECT_EQ(panel->zOrder(), 100);
    expectAt(panel, {-50, 620}, "panel");

    struct Built {
        const eng::Sprite* sprite;
        const char* picture;
        eng::Point at;
        int z;
        double scale;
    };
    const std::vector<Built> table = {
        {s->background_sprite, "cooking_bg.jpg", {512, 384}, 0, 1},
        {s->dough_bowl_back, "Boul_1.png", {1570, 149}, 0, 1},
        {s->drop_zone, "green_btn.png", {621, 300}, 0, 1.5},
        {s->kneading_machine, "machine_anim_1.png", {1100, 129}, 0, 1},
        {s->bowl_liquid, "baul_milk.png", {572, 174}, 0, 0},
        {s->flour_heap, "ata.png", {576, 179}, 0, 0},
        {s->dough_sprite, "ata_anim_1.png", {571, 170}, 0, 0},
        {s->dough_bowl_front, "Boul_2.png", {1570, 120}, 0, 1},
        {s->flour_pack, "ata_boul_anim_1.png", {-323, 129}, 0, 1},
        {s->salt_pack, "salt.png", {-323, 129}, 0, 0.8},
        {s->salt_stream, "salt_anim_1.png", {582, 242}, 0, 1},
        {s->water_jug, "water_anim_1.png", {-323, 129}, 0, 1},
        {s->rolling_board, "patli.png", {-350, 130}, 0, 1},
        {s->spare_bowl_back, "Boul_1.png", {-250, 155}, 0, 0.8},
        {s->dough_plate, "puri_plate.png", {145, 189}, 0, 0},
        {s->dough_balls[1], "puri.png", kBallAt[1], 0, 0},
        {s->dough_balls[2], "puri.png", kBallAt[2], 0, 0},
        {s->dough_balls[3], "puri.png", kBallAt[3], 0, 0},
        {s->dough_balls[4], "puri.png", kBallAt[4], 0, 0},
        {s->spare_bowl_front, "Boul_2.png", {-250, 130}, 0, 0.8},
        {s->rolling_pin, "velan.png", {-350, 177}, 2, 0.7},
        {s->hint_hand, "hand.png", {172, 238}, 10, 0},
        {s->stove_sprite, "stove.png", {486, 191}, 0, 0},
        {s->stove_knob, "stove_button.png", {490, 152}, 0, 0},
        {s->fried_plate, "puri_plate.png", {875, 198}, 0, 0},
        {s->pan_back, "pan_2.png", {-200, 303}, 0, 1},
        {s->pan_oil, "oil_anim.png", {484, 278}, 0, 0},
        {s->oil_bottle, "oli_anim_1.png", {1200, 300}, 0, 0.7},
        {s->spatula_sprite, "turning_spatula.png", {-200, 271}, 0, 1},
        {s->rolled_puris[1], "rolled_puri.png", kPuriAt[1], 0, 0},
        {s->rolled_puris[2], "rolled_puri.png", kPuriAt[2], 0, 0},
        {s->rolled_puris[3], "rolled_puri.png", kPuriAt[3], 0, 0},
        {s->rolled_puris[4], "rolled_puri.png", kPuriAt[4], 0, 0},
        {s->pan_front, "pan_1.png", {-200, 247}, 0, 1},
        {s->hint_sprite_1, "WobbleAID_Hint.png", {140, 276}, 2, 0},
        {s->hint_sprite_2, "WobbleAID_Hint.png", {546, 357}, 2, 0},
    };
    // The sprites come after the panel in the order of the table, so that equal z-orders draw in that
    // order. One frame has passed, so only the positions that no opening action moves are compared here.
    std::vector<const eng::Node*> drawn, expected;
    for (const eng::Node* child : s->children())
        if (child != panel) drawn.push_back(child);
    for (const Built& b : table)
        expected.push_back(b.sprite);
    std::stable_sort(expected.begin(), expected.end(),
                     [](const eng::Node* a, const eng::Node* b) { return a->zOrder() < b->zOrder(); });
    EXPECT_EQ(drawn, expected);
    for (size_t i = 0; i < table.size(); ++i) {
        const Built& b = table[i];
        SCOPED_TRACE(b.picture + std::string(" #") + std::to_string(i));
        ASSERT_NE(b.sprite, nullptr);
        EXPECT_EQ(b.sprite->fileName(), b.picture);
        EXPECT_EQ(b.sprite->zOrder(), b.z);
        EXPECT_EQ(b.sprite->anchor(), eng::Point(0.5, 0.5));
        if (b.sprite != s->dough_bowl_back && b.sprite != s->dough_bowl_front && b.sprite != s->flour_pack &&
            b.sprite != s->hint_sprite_1 && b.sprite != s->hint_sprite_2) {
            expectAt(b.sprite, b.at, b.picture);
            EXPECT_NEAR(b.sprite->scale(), b.scale, kNear);
        }
    }
    // The items are touchable from the start but for the knob, the spatula and the rolled puris; the drop
    // zone is all but invisible.
    for (const eng::Sprite* item : {s->flour_pack, s->salt_pack, s->water_jug, s->kneading_machine,
                                    s->rolling_pin, s->oil_bottle, s->dough_balls[1], s->dough_balls[4]})
        EXPECT_EQ(s->itemState(item), State::Touchable);
    for (const eng::Sprite* item : {s->stove_knob, s->spatula_sprite, s->rolled_puris[1], s->rolled_puris[4]})
        EXPECT_EQ(s->itemState(item), State::Untouchable);
    EXPECT_EQ(s->drop_zone->opacity(), 1);
    EXPECT_NEAR(s->salt_pack->rotation(), -145, kNear);
    EXPECT_NEAR(s->hint_hand->rotation(), -10, kNear);
    EXPECT_FALSE(s->salt_stream->visible());
    EXPECT_FALSE(s->hint_hand->visible());
    for (int k = 1; k <= 4; ++k) {
        EXPECT_NEAR(s->spatula_targets[k].x, kSpatulaTarget[k].x, kNear);
        EXPECT_NEAR(s->spatula_targets[k].y, kSpatulaTarget[k].y, kNear);
    }
}

TEST_F(CookingTest, OpeningSlidesTheBowlAndTheFlourInAndTheHandAppearsAtThreeSeconds) {
    cooking_view* s = openCooking();
    const double t0 = game().time() - kFrame;  // the frame in which the stage was built
    game().advanceTo(t0 + 1 + kFrame);
    expectAt(s->dough_bowl_back, {570, 149}, "bowl back");
    expectAt(s->dough_bowl_front, {570, 120}, "bowl front");
    game().advanceTo(t0 + 2 - kFrame);
    expectAt(s->flour_pack, {-323, 129}, "flour waits");
    EXPECT_NEAR(s->hint_hand->scale(), 0, kNear);
    game().advanceTo(t0 + 3 + 2 * kFrame);
    expectAt(s->flour_pack, kItemRest, "flour at rest");
    // The pulse goes on: 0.9 at each half second.
    EXPECT_GT(s->flour_pack->scale(), 0.89);
    EXPECT_LT(s->flour_pack->scale(), 1.0 + kNear);
    EXPECT_NEAR(s->hint_hand->scale(), 0.4, kNear);
    // The hand shows half a second into each 2.401 s trace.
    game().advanceTo(t0 + 3.2);
    EXPECT_TRUE(s->hint_hand->visible());
    EXPECT_EQ(s->active_item, 0);
}

// ---- the dough ----------------------------------------------------------------------------------------

TEST_F(CookingTest, FlourDropPoursAndSendsTheSaltOnItsTimeline) {
    cooking_view* s = openCooking();
    game().advance(3.1);
    const double drop = dragOnto(kItemRest, kBowl, s->flour_pack);
    ASSERT_GT(drop, 0);
    expectAt(s->flour_pack, {499, 246}, "snapped");
    EXPECT_EQ(s->itemState(s->flour_pack), State::Untouchable);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(s->active_item, 1);  // the end of the dropping touch is not delivered
    EXPECT_FALSE(s->hint_hand->visible());
    EXPECT_EQ(s->hint_hand->actionCount(), 0u);
    const auto files = soundFiles();
    EXPECT_EQ(std::count(files.begin(), files.end(), "click.mp3"), 1);
    EXPECT_EQ(files.back(), "flour_added.mp3");

    game().advanceTo(drop + 2.4 + kFrame);
    EXPECT_EQ(s->flour_pack->fileName(), "ata_boul_anim_11.png");
    EXPECT_NEAR(s->flour_heap->scale(), 1, kNear);
    untilInputOn();
    EXPECT_NEAR(game().time() - drop, 5, kOneFrame);
    // The bag has risen by 100 while leaving 700 to the left.
    expectAt(s->flour_pack, {-201, 346}, "bag gone");
    game().advanceTo(drop + 6 + kFrame);
    expectAt(s->salt_pack, kItemRest, "salt at rest");
    EXPECT_EQ(s->itemState(s->salt_pack), State::Touchable);
}

TEST_F(CookingTest, AnItemLetGoShortOfTheBowlGoesBackAndACancelLeavesItWhereItIs) {
    cooking_view* s = openCooking();
    game().advance(3.1);
    game().down(kItemRest.x, kItemRest.y);
    game().step();
    EXPECT_EQ(s->active_item, 1);
    EXPECT_FALSE(s->hint_hand->visible());
    game().move(300, 200);
    game().step();
    expectAt(s->flour_pack, {300, 200}, "follows the finger");
    game().up(300, 200);
    game().step();
    expectAt(s->flour_pack, kItemRest, "back at rest");
    EXPECT_EQ(s->active_item, 0);
    EXPECT_TRUE(game().logged("X=300,200"));
    // The hand is gone for good, and the pulse goes on.
    game().advance(3);
    EXPECT_FALSE(s->hint_hand->visible());
    EXPECT_GT(s->flour_pack->actionCount(), 0u);

    // A cancelled touch leaves the bag where the finger was; it can be taken again from there.
    game().down(kItemRest.x, kItemRest.y);
    game().step();
    game().move(250, 180);
    game().step();
    game().cancel();
    game().step();
    EXPECT_TRUE(game().logged("touch cancelled"));
    EXPECT_EQ(s->active_item, 1);
    expectAt(s->flour_pack, {250, 180}, "left there");
    EXPECT_GT(dragOnto({250, 180}, kBowl, s->flour_pack), 0);

    // A touch on empty space: nothing taken, and its end clears the stale hold.
    untilInputOn();
    EXPECT_EQ(s->active_item, 1);
    tapNow({800, 600});
    EXPECT_EQ(s->active_item, 0);
    // The used bag cannot be taken again.
    game().down(499, 246);
    game().step();
    EXPECT_EQ(s->active_item, 0);
}

// Each dough item taken while it still slides in and let go at once stays at its resting place, pulsing.
TEST_F(CookingTest, AnItemLetGoWhileItSlidesInStaysAtItsRestingPlace) {
    struct Case {
        const char* name;
        int dropsBefore;  // flour, salt, jug, in this order
        int held;
        eng::Point rest;
    };
    const Case cases[] = {{"flour", 0, 1, kItemRest},
                          {"salt", 1, 2, kItemRest},
                          {"jug", 2, 4, kItemRest},
                          {"machine", 3, 5, kMachineRest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cooking_view* s = openCooking();
        eng::Sprite* const items[] = {s->flour_pack, s->salt_pack, s->water_jug, s->kneading_machine};
        if (c.dropsBefore > 0) game().advance(3.1);
        for (int i = 0; i < c.dropsBefore; ++i) {
            if (i > 0) game().advance(1.1);  // at rest
            ASSERT_GT(dragOnto(kItemRest, kBowl, items[i]), 0);
            untilInputOn();
        }
        eng::Sprite* item = items[c.dropsBefore];
        // Partway in: on the picture, short of its resting place.
        stepUntil([&] { return c.held == 5 ? item->x() < 1000 : item->x() > 60; });
        ASSERT_GT(std::abs(item->x() - c.rest.x), 50);
        game().down(item->x(), item->y());
        game().step();
        EXPECT_EQ(s->active_item, c.held);
        game().up(item->x(), item->y());
        game().step();
        game().advance(2);
        expectAt(item, c.rest, "at its resting place");
        EXPECT_GT(item->actionCount(), 0u);
        TearDown();
    }
}

TEST_F(CookingTest, SaltTurnsToPourAndBackBeforeItLeaves) {
    cooking_view* s = openCooking();
    game().advance(3.1);
    ASSERT_GT(dragOnto(kItemRest, kBowl, s->flour_pack), 0);
    untilInputOn();
    game().advance(1.1);
    const double drop = dragOnto(kItemRest, kBowl, s->salt_pack);
    ASSERT_GT(drop, 0);
    expectAt(s->salt_pack, {530, 356}, "pouring place");
    EXPECT_EQ(soundFiles().back(), "salt_added.mp3");
    game().advanceTo(drop + 0.5 - kFrame);
    EXPECT_FALSE(s->salt_stream->visible());
    game().advanceTo(drop + 0.5 + kFrame);
    EXPECT_NEAR(s->salt_pack->rotation(), 0, kNear);
    EXPECT_TRUE(s->salt_stream->visible());
    game().advanceTo(drop + 2 - kFrame);
    EXPECT_TRUE(s->salt_stream->visible());
    game().advanceTo(drop + 2 + kFrame);
    EXPECT_FALSE(s->salt_stream->visible());
    game().advanceTo(drop + 3 + kFrame);
    EXPECT_NEAR(s->salt_pack->rotation(), -145, kNear);
    untilInputOn();
    EXPECT_NEAR(game().time() - drop, 5, kOneFrame);
    expectAt(s->salt_pack, {-170, 356}, "salt gone");
    game().advanceTo(drop + 6 + kFrame);
    expectAt(s->water_jug, kItemRest, "jug at rest");
}

TEST_F(CookingTest, WaterAndMachineKneadTheDoughAndTheBallsFollow) {
    cooking_view* s = openCooking();
    game().advance(3.1);
    ASSERT_GT(dragOnto(kItemRest, kBowl, s->flour_pack), 0);
    untilInputOn();
    game().advance(1.1);
    ASSERT_GT(dragOnto(kItemRest, kBowl, s->salt_pack), 0);
    untilInputOn();
    game().advance(1.1);
    const double water = dragOnto(kItemRest, kBowl, s->water_jug);
    ASSERT_GT(water, 0);
    EXPECT_EQ(soundFiles().back(), "water_dropping.mp3");
    game().advanceTo(water + 1.7 + kFrame);
    EXPECT_NEAR(s->bowl_liquid->scale(), 1.4, kNear);
    untilInputOn();
    EXPECT_NEAR(game().time() - water, 5.5, kOneFrame);
    game().advanceTo(water + 7.5 + kFrame);
    expectAt(s->kneading_machine, kMachineRest, "machine at rest");
    expectAt(s->water_jug, {-201, 346}, "jug gone");

    const double drop = dragOnto(kMachineRest, kBowl, s->kneading_machine);
    ASSERT_GT(drop, 0);
    EXPECT_EQ(soundFiles().back(), "machine.mp3");
    expectAt(s->kneading_machine, {609, 299}, "kneading place");
    game().advanceTo(drop + 3 + kFrame);
    EXPECT_EQ(s->kneading_machine->fileName(), "machine_anim_1.png");
    EXPECT_FALSE(s->flour_heap->visible());
    EXPECT_FALSE(s->bowl_liquid->visible());
    EXPECT_NEAR(s->dough_sprite->scale(), 1, kNear);
    game().advanceTo(drop + 4.5 + kFrame);
    EXPECT_EQ(s->dough_sprite->fileName(), "ata_anim_8.png");
    untilInputOn();
    EXPECT_NEAR(game().time() - drop, 7, kOneFrame);
    // The sweep ends at (682, 252); the machine rises 100 and leaves 700 to the right.
    game().advanceTo(drop + 7.5 + kFrame);
    expectAt(s->kneading_machine, {1382, 352}, "machine gone");
    game().advanceTo(drop + 8 - kFrame);
    EXPECT_NEAR(s->dough_plate->scale(), 0, kNear);
    game().advanceTo(drop + 9 + kFrame);
    expectAt(s->dough_bowl_back, {-200, 149}, "bowl gone");
    expectAt(s->dough_sprite, {-200, 170}, "dough gone");
    EXPECT_FALSE(s->dough_bowl_front->visible());
    expectAt(s->rolling_board, {554, 230}, "board");
    EXPECT_NEAR(s->dough_plate->scale(), 1, kNear);
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(s->dough_balls[k]->scale(), 1, kNear);
    EXPECT_NEAR(s->hint_sprite_1->scale(), 0, kNear);
    game().advanceTo(drop + 9.5 + kFrame);
    EXPECT_NEAR(s->hint_sprite_1->scale(), 1, kNear);
}

// ---- rolling ------------------------------------------------------------------------------------------

TEST_F(CookingTest, ABallGoesToTheBoardIsRolledAndReturnsToItsOwnPlace) {
    cooking_view* s = openCooking();
    makeDough();
    // Ball 3 first: any order will do.
    const double pick = tapNow(kBallAt[3]);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(s->dough_balls[3]->zOrder(), 1);
    EXPECT_EQ(s->current_puri, 3);
    EXPECT_EQ(s->rolled_count, 1);
    EXPECT_NEAR(s->hint_sprite_1->scale(), 0, kNear);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(s->itemState(s->dough_balls[k]), k == 3 ? State::Taken : State::Untouchable) << k;
    EXPECT_EQ(s->itemState(s->rolling_pin), State::Touchable);
    game().advanceTo(pick + 3 + kFrame);
    expectAt(s->dough_balls[3], {556, 267}, "on the board");
    expectAt(s->rolling_pin, kPinOnBall, "pin on the ball");
    untilInputOn();
    EXPECT_NEAR(game().time() - pick, 3.5, kOneFrame);
    game().step();
    EXPECT_NEAR(s->hint_sprite_2->scale(), 1, kNear);

    const double tap = tapWhenReady(kPinOnBall);
    EXPECT_EQ(s->active_item, 7);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(s->itemState(s->rolling_pin), State::Untouchable);
    EXPECT_NEAR(s->hint_sprite_2->scale(), 0, kNear);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(s->itemState(s->dough_balls[k]), k == 3 ? State::Taken : State::Touchable) << k;
    game().advanceTo(tap + 1 + kFrame);
    EXPECT_EQ(s->dough_balls[3]->fileName(), "rolled_puri.png");
    game().advanceTo(tap + 5 + kFrame);
    expectAt(s->dough_balls[3], kBallAt[3], "back on the plate");
    untilInputOn();
    EXPECT_NEAR(game().time() - tap, 5.5, kOneFrame);
    game().step();
    EXPECT_NEAR(s->hint_sprite_1->scale(), 1, kNear);

    // The rolled ball and the resting pin do nothing now.
    tapWhenReady(kBallAt[3]);
    EXPECT_EQ(s->rolled_count, 1);
    EXPECT_TRUE(inputOn());
    tapNow(s->rolling_pin->position());
    EXPECT_EQ(s->dough_balls[3]->actionCount(), 0u);
    EXPECT_TRUE(inputOn());
}

// The pin waits beside the picture until a ball is picked; brought onto it early, it still rolls nothing.
TEST_F(CookingTest, ThePinRollsNothingBeforeABallIsOnTheBoard) {
    cooking_view* s = openCooking();
    makeDough();
    s->rolling_pin->setPosition(kPinOnBall);
    const size_t sounds = soundFiles().size();
    tapNow(kPinOnBall);
    EXPECT_EQ(soundFiles().size(), sounds);
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(s->active_item, 0);
    rollBall(2);
    EXPECT_EQ(s->rolled_count, 1);
    EXPECT_EQ(s->active_item, 7);
}

TEST_F(CookingTest, TheFourthRollingCelebratesAndSetsUpTheFrying) {
    cooking_view* s = openCooking();
    makeDough();
    for (int k : {2, 4, 1})
        rollBall(k);
    tapWhenReady(kBallAt[3]);
    const double tap = tapWhenReady(kPinOnBall);
    EXPECT_EQ(s->rolled_count, 4);
    EXPECT_EQ(s->hint_sprite_1->actionCount(), 0u);
    EXPECT_EQ(s->hint_sprite_2->actionCount(), 0u);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(s->itemState(s->dough_balls[k]), State::Taken);
    game().advanceTo(tap + 4 - kFrame);
    EXPECT_EQ(s->complete_particle, nullptr);
    EXPECT_LT(s->rolling_pin->x(), -200);
    game().advanceTo(tap + 4 + kFrame);
    ASSERT_NE(s->complete_particle, nullptr);
    EXPECT_EQ(s->complete_particle->parent(), s);
    EXPECT_EQ(s->complete_particle->zOrder(), 100);
    expectAt(s->complete_particle, {512, 384}, "celebration");
    EXPECT_EQ(soundFiles().back(), "done.mp3");
    EXPECT_FALSE(inputOn());
    untilInputOn();
    EXPECT_NEAR(game().time() - tap, 7, kOneFrame);
    // `boilling`: the rolled puris wait on the right plate, the stove stands, the knob not yet touchable.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_NEAR(s->dough_balls[k]->scale(), 0, kNear);
        EXPECT_NEAR(s->rolled_puris[k]->scale(), 1, kNear);
        EXPECT_EQ(s->itemState(s->rolled_puris[k]), State::Untouchable);
    }
    EXPECT_NEAR(s->rolling_board->scale(), 0, kNear);
    EXPECT_NEAR(s->fried_plate->scale(), 1, kNear);
    EXPECT_NEAR(s->stove_knob->scale(), 1, kNear);
    EXPECT_EQ(s->itemState(s->stove_knob), State::Untouchable);
    const double boilling = game().time();
    game().advanceTo(boilling + 3 + kFrame);
    expectAt(s->pan_back, {547, 303}, "pan back");
    expectAt(s->pan_front, {488, 247}, "pan front");
    expectAt(s->oil_bottle, kOilBottle, "oil bottle");
    EXPECT_NEAR(s->hint_sprite_1->scale(), 0, kNear);
    game().advanceTo(boilling + 3.5 + kFrame);
    EXPECT_NEAR(s->hint_sprite_1->scale(), 1, kNear);
}

// ---- frying -------------------------------------------------------------------------------------------

TEST_F(CookingTest, OilThenKnobStartTheBubbling) {
    cooking_view* s = openCooking();
    makeDough();
    for (int k = 1; k <= 4; ++k)
        rollBall(k);
    untilInputOn();
    game().advance(3.1);
    // The knob does nothing before the oil is in.
    tapNow(kKnob);
    EXPECT_NEAR(s->stove_knob->rotation(), 0, kNear);
    EXPECT_TRUE(inputOn());

    const double pour = tapNow(kOilBottle);
    EXPECT_EQ(soundFiles().back(), "water_dropping.mp3");
    EXPECT_FALSE(inputOn());
    expectAt(s->oil_bottle, {595, 414}, "over the pan");
    EXPECT_EQ(s->itemState(s->stove_knob), State::Touchable);
    EXPECT_NEAR(s->hint_sprite_2->rotation(), 180, kNear);
    game().advanceTo(pour + 1.5 + kFrame);
    EXPECT_NEAR(s->pan_oil->scale(), 1, kNear);
    game().advanceTo(pour + 2.6 + kFrame);
    EXPECT_EQ(s->oil_bottle->fileName(), "oli_anim_1.png");
    untilInputOn();
    EXPECT_NEAR(game().time() - pour, 4, kOneFrame);
    game().advanceTo(pour + 4.11 + kFrame);
    expectAt(s->oil_bottle, {1200, 414}, "bottle gone");
    EXPECT_NEAR(s->oil_bottle->scale(), 0, kNear);
    game().advanceTo(pour + 4.5 + 0.01 + kFrame);
    EXPECT_NEAR(s->hint_sprite_2->scale(), 1, kNear);

    const double knob = tapWhenReady(kKnob);
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(s->itemState(s->stove_knob), State::Untouchable);
    EXPECT_NEAR(s->hint_sprite_2->scale(), 0, kNear);
    game().advanceTo(knob + 0.5 + kFrame);
    EXPECT_NEAR(s->stove_knob->rotation(), 90, kNear);
    // A second tap on the knob has no effect.
    const size_t soundsBefore = sounds().size();
    tapNow(kKnob);
    EXPECT_EQ(sounds().size(), soundsBefore);
    game().advanceTo(knob + 3 - kFrame);
    EXPECT_EQ(s->boiling_particle, nullptr);
    game().advanceTo(knob + 3 + kFrame);
    ASSERT_NE(s->boiling_particle, nullptr);
    expectAt(s->boiling_particle, {484, 278}, "bubbles");
    EXPECT_EQ(s->boiling_particle->zOrder(), 100);
    EXPECT_EQ(soundFiles().back(), "boiling1.mp3");
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(s->itemState(s->rolled_puris[k]), State::Touchable);
    EXPECT_NEAR(s->hint_sprite_1->scale(), 1, kNear);
}

// Tapped while it still slides in, the bottle pours at its place over the pan, not beside it.
TEST_F(CookingTest, TheOilBottleTappedWhileSlidingInPoursOverThePan) {
    cooking_view* s = openCooking();
    makeDough();
    for (int k = 1; k <= 4; ++k)
        rollBall(k);
    untilInputOn();  // `boilling`: the bottle slides in from 2 s to 3 s
    game().advance(2.5);
    ASSERT_GT(s->oil_bottle->x(), 697 + 1);
    const double pour = tapNow(s->oil_bottle->position());
    EXPECT_FALSE(inputOn());
    expectAt(s->oil_bottle, {595, 414}, "over the pan");
    game().advanceTo(pour + 2.9);
    expectAt(s->oil_bottle, {595, 414}, "still over the pan");
}

TEST_F(CookingTest, APuriIsTurnedInTheOilAndLiftedBackAsAPuffedPuri) {
    cooking_view* s = openCooking();
    makeDough();
    for (int k = 1; k <= 4; ++k)
        rollBall(k);
    heatOil();
    const double pick = tapWhenReady(kPuriAt[2]);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(s->current_puri, 2);
    EXPECT_EQ(s->fried_count, 1);
    EXPECT_EQ(s->rolled_puris[2]->zOrder(), 2);
    EXPECT_EQ(s->itemState(s->spatula_sprite), State::Touchable);
    EXPECT_NEAR(s->saved_position.x, kPuriAt[2].x, kNear);
    EXPECT_NEAR(s->saved_position.y, kPuriAt[2].y, kNear);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(s->itemState(s->rolled_puris[k]), k == 2 ? State::Taken : State::Untouchable) << k;
    EXPECT_NEAR(s->hint_sprite_2->rotation(), -180, kNear);
    game().advanceTo(pick + 1 + kFrame);
    expectAt(s->rolled_puris[2], {486, 287}, "in the pan");
    untilInputOn();
    EXPECT_NEAR(game().time() - pick, 3, kOneFrame);
    expectAt(s->spatula_sprite, kSpatula, "spatula waits");

    const double tap = tapWhenReady(kSpatula);
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(s->itemState(s->spatula_sprite), State::Untouchable);
    game().advanceTo(tap + 0.1 + 5.1 + kFrame);
    expectAt(s->spatula_sprite, {588, 348}, "turning done");
    expectAt(s->rolled_puris[2], {528, 282}, "turned");
    // Nothing is touchable while it turns.
    tapNow(kPuriAt[1]);
    EXPECT_EQ(s->fried_count, 1);
    game().advanceTo(tap + 6.1 - kFrame);
    EXPECT_EQ(s->rolled_puris[2]->fileName(), "rolled_puri.png");
    game().advanceTo(tap + 6.1 + kFrame);
    EXPECT_EQ(s->rolled_puris[2]->fileName(), "empty_puri.png");
    EXPECT_NEAR(s->rolled_puris[2]->scale(), 0.8, kNear);
    EXPECT_FALSE(inputOn());
    const double comp = game().time() - kFrame;
    game().advanceTo(comp + 1.6 + kFrame);
    expectAt(s->rolled_puris[2], kPuriAt[2], "back on the plate");
    expectAt(s->spatula_sprite, kSpatulaTarget[2], "spatula beside it");
    untilInputOn();
    EXPECT_NEAR(game().time() - comp, 2, kOneFrame);
    game().step();
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(s->itemState(s->rolled_puris[k]), k == 2 ? State::Taken : State::Touchable) << k;
    EXPECT_NEAR(s->hint_sprite_1->scale(), 1, kNear);
    // The fried puri cannot be taken again.
    tapWhenReady(kPuriAt[2]);
    EXPECT_EQ(s->fried_count, 1);
    EXPECT_TRUE(inputOn());
}

// Every hint and its target, each tapped in the first frame the input comes back (or as soon as the target
// is there): the hint is hidden and stays hidden, however soon the tap came after its pop-up was set up.
TEST_F(CookingTest, ATapInTheFirstFrameOfInputLeavesNoHintShowing) {
    struct Step {
        const char* what;
        eng::Point target;
        int hint;  // 1 or 2
        // Seconds to wait before waiting for the input (the lock is still to come), and after it (the
        // target is not there yet); both 0 for a tap in the first frame of input.
        double before, after;
    };
    const Step steps[] = {
        // `roll` + 1.1 s: the balls are up, the hint's pop-up is still 0.4 s away.
        {"dough ball 1", kBallAt[1], 1, 0, 0},    {"pin on ball 1", kPinOnBall, 2, 0, 0},
        {"dough ball 2", kBallAt[2], 1, 0, 0},    {"pin on ball 2", kPinOnBall, 2, 0, 0},
        {"dough ball 3", kBallAt[3], 1, 0, 0},    {"pin on ball 3", kPinOnBall, 2, 0, 0},
        {"dough ball 4", kBallAt[4], 1, 0, 0},    {"pin on ball 4", kPinOnBall, 2, 0, 0},
        {"oil bottle", kOilBottle, 1, 0, 3.1},    {"stove knob", kKnob, 2, 0, 0},
        {"rolled puri 1", kPuriAt[1], 1, 0, 3.1}, {"spatula 1", kSpatula, 2, 0, 0},
        {"rolled puri 2", kPuriAt[2], 1, 6.2, 0}, {"spatula 2", kSpatula, 2, 0, 0},
        {"rolled puri 3", kPuriAt[3], 1, 6.2, 0},
    };
    cooking_view* s = openCooking();
    makeDough();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        game().advance(step.before);
        untilInputOn();
        game().advance(step.after);
        tapNow(step.target);
        eng::Sprite* hint = step.hint == 1 ? s->hint_sprite_1 : s->hint_sprite_2;
        EXPECT_NEAR(hint->scale(), 0, kNear);
        game().advance(0.7);  // past any pop-up that was on its way
        EXPECT_NEAR(hint->scale(), 0, kNear);
    }
    EXPECT_EQ(s->rolled_count, 4);
    EXPECT_EQ(s->fried_count, 3);
}

// ---- completion and leaving ---------------------------------------------------------------------------

TEST_F(CookingTest, FryingTheFourthPuriStoresTheProgressOnlyOnTheFirstWinAndReturns) {
    struct Case {
        int unlocked;
        int stored;
    };
    for (const Case c : {Case{3, 4}, Case{4, 4}}) {
        SCOPED_TRACE(c.unlocked);
        cooking_view* s = openCooking(c.unlocked);
        makeDough();
        for (int k = 1; k <= 4; ++k)
            rollBall(k);
        heatOil();
        for (int k : {4, 1, 3})
            fryPuri(k);
        EXPECT_EQ(storedInteger("panipuri_level"), c.unlocked);
        const size_t writesBefore = storeWrites().size();
        const int flushesBefore = flushes();
        const double tap = fryPuri(2) - kFrame;
        const double comp = tap + 6.1;
        EXPECT_EQ(storedInteger("panipuri_level"), c.stored);
        const auto writes = storeWrites();
        if (c.unlocked == 3) {
            ASSERT_EQ(writes.size(), writesBefore + 1);
            EXPECT_EQ(writes.back(), std::make_pair(std::string("panipuri_level"), 4LL));
            EXPECT_EQ(flushes(), flushesBefore + 1);
        } else {
            EXPECT_EQ(writes.size(), writesBefore);
        }
        EXPECT_EQ(s->spatula_sprite->zOrder(), 1);
        ASSERT_NE(s->boiling_particle, nullptr);
        expectAt(s->boiling_particle, {50000, 1000}, "bubbles hidden");
        EXPECT_EQ(s->boiling_particle->parent(), s);
        game().advanceTo(comp + 1.6 + kFrame);
        expectAt(s->rolled_puris[2], kPuriAt[2], "last puri on its place");
        expectAt(s->spatula_sprite, kSpatulaTarget[2], "spatula at its target");
        EXPECT_EQ(sceneName(), "cooking_view");
        // `goto_level` 2 s after the last `comp_puri`: the sound, then a 1 s cross-fade.
        game().advanceTo(comp + 2 - 2 * kFrame);
        EXPECT_FALSE(inputOn());
        EXPECT_NE(soundFiles().back(), "Particle_sound.mp3");
        game().advanceTo(comp + 2 + kFrame);
        EXPECT_TRUE(inputOn());
        EXPECT_EQ(soundFiles().back(), "Particle_sound.mp3");
        EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::Blend);
        const double fade = stepUntil([this] { return !engine().director().inTransition(); }, 3);
        EXPECT_NEAR(fade, 1, kOneFrame);
        EXPECT_EQ(sceneName(), "LevelScreen");
        ASSERT_NE(screen<LevelScreen>(), nullptr);
        TearDown();
    }
}

TEST_F(CookingTest, TouchesAreTestedOnTheSqueezedScreen) {
    activity.reportScale(0.8);
    cooking_view* s = openCooking();
    game().advance(3.1);
    EXPECT_NEAR(s->scaleY(), 0.8, kNear);
    // The layer hangs from the top edge: a layer point y lies at 768 - (768 - y) x 0.8 on the screen.
    const double screenY = 768 - (768 - kItemRest.y) * 0.8;
    game().down(kItemRest.x, kItemRest.y - 40);  // where the bag would be unsqueezed, now below it
    game().step();
    EXPECT_EQ(s->active_item, 0);
    game().up(kItemRest.x, kItemRest.y - 40);
    game().step();
    game().down(kItemRest.x, screenY);
    game().step();
    EXPECT_EQ(s->active_item, 1);
    EXPECT_NEAR(s->touch_location.x, kItemRest.x, 0.01);
    EXPECT_NEAR(s->touch_location.y, kItemRest.y, 0.01);
}

TEST_F(CookingTest, BackKeyReturnsToTheLevelScreenButNotWhileInputIsOff) {
    cooking_view* s = openCooking();
    game().advance(3.1);
    ASSERT_GT(dragOnto(kItemRest, kBowl, s->flour_pack), 0);
    game().back();
    game().advance(2);
    EXPECT_EQ(sceneName(), "cooking_view");
    untilInputOn();
    game().back();
    game().step();
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ThroughBlack);
    const double fade = stepUntil([this] { return !engine().director().inTransition(); }, 3);
    EXPECT_NEAR(fade, 1, kOneFrame);
    EXPECT_EQ(sceneName(), "LevelScreen");
}

TEST_F(CookingTest, WholePlayFromEnteringToTheLevelScreen) {
    // Entered from the Level screen, as the player does.
    boot();
    engine().store().setInteger("panipuri_level", 3);
    engine().director().switchTo(LevelScreen::createScene(engine()));
    game().step();
    game().advance(0.5);
    // Turn to the third page and press the cooking stage.
    for (int p = 0; p < 2; ++p) {
        tapNow({956, 75});
        game().advance(1.1);
    }
    tapNow({670, 382});
    stepUntilScene("cooking_view", 3);
    ASSERT_EQ(panipuri_levels, 3);
    game().advance(1.0);  // the fade
    view = screen<cooking_view>();
    ASSERT_NE(view, nullptr);
    makeDough();
    for (int k : {4, 3, 2, 1})
        rollBall(k);
    heatOil();
    for (int k : {3, 1, 2, 4})
        fryPuri(k);
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(view->rolled_puris[k]->fileName(), "empty_puri.png");
    EXPECT_EQ(view->fried_count, 4);
    stepUntilScene("LevelScreen", 5);
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_EQ(storedInteger("panipuri_level"), 4);
    EXPECT_TRUE(inputOn());
}

}  // namespace
