// The Shopping stage: the shop as built, the shopping list, dragging the goods into the trolley, the ticks,
// the completion and the way back to the Level screen.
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
#include "stages/shopping/shopping_view.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

// Shelf places of the goods. Entry 0 is an unused filler so that good k, numbered 1 to 11, sits at
// index k, matching the null slot 0 of item_sprites.
constexpr eng::Point kHome[12] = {{},         {245, 362}, {150, 367}, {419, 364}, {351, 365}, {518, 365},
                                  {167, 478}, {327, 483}, {507, 479}, {512, 220}, {334, 223}, {164, 212}};
// Where each good comes to rest after landing, with the same indexing. These differ from the point
// where the drag ends, because a landed good is moved on to its own spot.
constexpr eng::Point kTrolley[12] = {{},         {878, 220}, {828, 216}, {795, 221}, {751, 234}, {794, 253},
                                     {827, 259}, {860, 262}, {895, 271}, {835, 275}, {762, 239}, {858, 284}};
// The centre of drop_zone. A drag aimed here crosses the zone's edge first, so the good lands
// before the finger arrives.
constexpr eng::Point kDropCentre{787, 297};
constexpr eng::Point kCloseButton{671, 603};
constexpr eng::Point kListButton{366, 665};
// A point of the shop where nothing reacts.
constexpr eng::Point kEmpty{620, 120};

using Good = Shopping_view::GoodState;

class ShoppingTest : public gametest::GameTest {
protected:
    // Boots with `unlocked` stored, and enters the stage as the Level screen does (stage 1 being played).
    Shopping_view* enter(int unlocked = 1) {
        Shopping_view* s = bootIntoStage<Shopping_view>(1, unlocked);
        entered = game().time();
        return s;
    }
    // Enters and closes the list that pops up, waiting until it has shrunk away.
    Shopping_view* enterAndCloseList(int unlocked = 1) {
        Shopping_view* s = enter(unlocked);
        game().advance(1.1);
        tapNow(kCloseButton);
        game().advance(0.6);
        return s;
    }
    void tapNow(eng::Point p) {
        game().tap(p.x, p.y);
        game().step(2);
    }
    // Drags good k from its shelf place onto the trolley and waits until input is on again.
    void landGood(int k) {
        game().drag(kHome[k].x, kHome[k].y, kDropCentre.x, kDropCentre.y, 0.3);
        game().advance(0.4);
        timeUntil([this] { return inputOn(); });
    }
    // Steps until `done` holds; answers the time since entering, or -1 after `limit` seconds.
    double timeUntil(const std::function<bool()>& done, double limit = 10) {
        const double end = game().time() + limit;
        while (!done()) {
            if (game().time() >= end) return -1;
            game().step();
        }
        return game().time() - entered;
    }
    // Times of a sound since entering.
    std::vector<double> timesOf(const std::string& file) const {
        std::vector<double> out;
        for (const auto& s : sounds())
            if (s.file == file) out.push_back(s.t - entered);
        return out;
    }

    // Game time at which the stage was entered, in seconds.
    double entered = 0;
};

void expectAt(const eng::Node* node, eng::Point at, const std::string& what) {
    EXPECT_NEAR(node->x(), at.x, 0.001) << what;
    EXPECT_NEAR(node->y(), at.y, 0.001) << what;
}

// ---- what is built ------------------------------------------------------------------------------------

TEST_F(ShoppingTest, BuildsTheShopInPlace) {
    Shopping_view* s = enter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->anchor(), eng::Point(0.5, 1.0));
    struct Placed {
        const eng::Node* node;
        const eng::Node* parent;
        int z;
        eng::Point at;
        double scale;
    };
    const std::vector<Placed> nodes = {
        {s->background_sprite, s, 0, {512, 384}, 1.3},
        {s->list_layer, s, 5, {0, 0}, 0},
        {s->list_bg_menu, s->list_layer, 0, {512, 384}, 1},
        {s->list_close_menu, s->list_layer, 10, {671, 603}, 1},
        {s->list_board, s->list_layer, 0, {512, 384}, 0},
        {s->sign_sprites[1], s->list_layer, 0, {630, 421}, 0},
        {s->sign_sprites[9], s->list_layer, 0, {555, 213}, 0},
        {s->sign_sprites[11], s->list_layer, 0, {467, 347}, 0},
        {s->list_btn, s, 0, {366, 665}, 1},
        {s->frame_sprite, s, 0, {332, 384}, 1},
        {s->frame_front_sprite, s, 2, {329, 230}, 1},
        {s->charactor_3, s, 0, {814, 317}, 1},
        {s->charactor_1, s, 0, {838, 569}, 1},
        {s->charactor_2, s, 0, {827, 625}, 1},
        {s->trolley_back, s, 2, {802, 320}, 1},
        {s->drop_zone, s, 2, {787, 297}, 0.4},
        {s->trolley_front, s, 4, {802, 174}, 1},
        {s->hint_hand, s, 2, {176, 537}, 0.4},
        {setting_panel_v, s, 100, {794, 0}, 1},
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Placed& p = nodes[i];
        ASSERT_NE(p.node, nullptr) << i;
        EXPECT_EQ(p.node->parent(), p.parent) << i;
        EXPECT_EQ(p.node->zOrder(), p.z) << i;
        expectAt(p.node, p.at, "node " + std::to_string(i));
        EXPECT_DOUBLE_EQ(p.node->scaleX(), p.scale) << i;
    }
    for (int k = 1; k <= 11; ++k) {
        const eng::Sprite* good = s->item_sprites[k];
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(good->parent(), s);
        EXPECT_EQ(good->zOrder(), 1);
        expectAt(good, kHome[k], "good " + std::to_string(k));
        EXPECT_EQ(s->goodState(k), Good::OnShelf);
        EXPECT_FALSE(s->ticked(k));
        EXPECT_EQ(good->fileName(), "item_" + std::to_string(k) + ".png");
        EXPECT_EQ(s->sign_sprites[k]->scaleX(), 0);
    }
    EXPECT_EQ(s->item_sprites[0], nullptr);
    EXPECT_EQ(s->sign_sprites[0], nullptr);
    EXPECT_EQ(s->list_layer->colour().a, 0);
    EXPECT_EQ(s->list_layer->size(), eng::Size(1024, 768));
    EXPECT_EQ(s->list_bg_item->opacity(), 0);
    EXPECT_DOUBLE_EQ(s->list_close_item->scaleX(), 0.5);
    EXPECT_EQ(s->drop_zone->opacity(), 0);
    EXPECT_EQ(s->charactor_1->anchor(), eng::Point(0.5, 0));
    EXPECT_FALSE(s->charactor_2->visible());
    EXPECT_FALSE(s->hint_hand->visible());
    EXPECT_DOUBLE_EQ(s->hint_hand->rotation(), -10);
    EXPECT_EQ(setting_panel_open_mode, 4);
    EXPECT_EQ(s->selected_item, 0);
    EXPECT_EQ(s->items_in_trolley, 0);
    EXPECT_EQ(s->trolley_particle, nullptr);
    EXPECT_EQ(s->complete_particle, nullptr);
    // The drop zone turns to 345 degrees (a turn of -15) within its first tenth of a second.
    game().advance(0.2);
    EXPECT_NEAR(std::fmod(s->drop_zone->rotation() + 360, 360), 345, 0.001);
}

TEST_F(ShoppingTest, TheChildRocksAndBlinks) {
    Shopping_view* s = enter();
    // Rocking: -5 at 0.5 s, +5 at 1 s, 0 at 1.5 s, still until 2.3 s, then again.
    game().advanceTo(entered + 0.5 + kFrame);
    // The angle goes from -5 to +5 in half a second, about 20 degrees a second, so a sample taken
    // a frame after the peak is slightly off it. The 0.7 allows for that.
    EXPECT_NEAR(s->charactor_1->rotation(), -5, 0.7);
    // This falls in the still part of the cycle, between 1.5 s and 2.3 s, so the tolerance can be
    // tight.
    game().advanceTo(entered + 2.0);
    EXPECT_NEAR(s->charactor_1->rotation(), 0, 0.001);
    // The same point one cycle later, at 2.8 s, shows that the rocking repeats with a period of
    // 2.3 s.
    game().advanceTo(entered + 2.3 + 0.5 + kFrame);
    EXPECT_NEAR(s->charactor_1->rotation(), -5, 0.7);
    // Blinking: shown from 2 s to 2.3 s of every 2.3 s.
    EXPECT_NEAR(timeUntil([&] { return s->charactor_2->visible(); }), 4.3, kFrame + 1e-6);
    // The first blink, at 2 s, is already over when the search starts at 2.8 s. The second comes
    // at 2.3 + 2 = 4.3 s and ends at 4.6 s.
    EXPECT_NEAR(timeUntil([&] { return !s->charactor_2->visible(); }), 4.6, kFrame + 1e-6);
}

TEST_F(ShoppingTest, HintHandShowsTheDragUntilTheFirstPick) {
    // The list is left open on purpose: the hand's timeline runs from the moment of entering,
    // whatever covers it.
    Shopping_view* s = enter();
    eng::Sprite* hand = s->hint_hand;
    EXPECT_NEAR(timeUntil([&] { return hand->visible(); }), 0.5, kFrame + 1e-6);
    game().advanceTo(entered + 0.8 + kFrame / 2);
    // The hand appears at scale 0.4 and has shrunk to 0.3 by 0.8 s, before it starts moving.
    EXPECT_NEAR(hand->scaleX(), 0.3, 0.01);
    // Just before the first move ends, and in the wait at the trolley.
    game().advanceTo(entered + 2.6 - kFrame / 2);
    // Half a frame before the move ends the hand is not quite at its target, so 2 units of slack
    // are allowed. At the trolley it stands still and expectAt can be exact.
    EXPECT_NEAR(hand->x(), 553, 2);
    EXPECT_NEAR(hand->y(), 479, 2);
    game().advanceTo(entered + 4.25);
    expectAt(hand, {825, 354}, "at the trolley");
    EXPECT_TRUE(hand->visible());
    EXPECT_NEAR(timeUntil([&] { return !hand->visible(); }), 4.4, kFrame + 1e-6);
    expectAt(hand, {176, 537}, "back at the start");
    // It keeps cycling under the open list.
    EXPECT_DOUBLE_EQ(s->list_layer->scaleX(), 1);
    // Shown at 0.5 s and again at 4.9 s, so one cycle takes 4.4 s, the last 0.5 s of it hidden.
    EXPECT_NEAR(timeUntil([&] { return hand->visible(); }), 4.9, kFrame + 1e-6);
    // The scale must be back at 0.4, or each cycle would start from the pressed size.
    EXPECT_NEAR(hand->scaleX(), 0.4, 0.001);

    // The first pick stops it for good, even though the good goes back to its shelf.
    tapNow(kCloseButton);
    game().advance(0.6);
    tapNow(kHome[3]);
    EXPECT_EQ(hand->scaleX(), 0);
    EXPECT_EQ(hand->actionCount(), 0u);
    // Longer than the 4.4 s cycle, so a cycle that had survived the pick would have changed the
    // scale again by now.
    game().advance(5);
    EXPECT_EQ(hand->scaleX(), 0);
}

// ---- the shopping list --------------------------------------------------------------------------------

// The open list hides the hand, which keeps its cycle unseen and shows again once the list is gone.
TEST_F(ShoppingTest, TheOpenListHidesTheHintHand) {
    Shopping_view* s = enter();
    eng::Sprite* hand = s->hint_hand;
    const auto seen = [hand] { return hand->visible() && hand->opacity() > 0 && hand->scaleX() > 0; };
    const auto listShown = [s] { return s->list_layer->scaleX() > 0; };
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "opened with the list button" : "popped up on entering");
        if (byButton) tapNow(kListButton);
        ASSERT_GE(timeUntil(listShown), 0);
        // Five seconds open, then closed: never seen while any of the list shows.
        int seenUnderTheList = 0;
        for (int frame = 0; frame < 300; ++frame) {
            game().step();
            seenUnderTheList += seen();
        }
        EXPECT_GT(hand->actionCount(), 0u);
        tapNow(kCloseButton);
        while (listShown()) {
            seenUnderTheList += seen();
            game().step();
        }
        EXPECT_EQ(seenUnderTheList, 0);
        EXPECT_GE(timeUntil(seen, 4.5), 0);
    }
}

TEST_F(ShoppingTest, ListPopsUpAtHalfASecondAndKeepsTouchesFromTheShop) {
    Shopping_view* s = enter();
    // Opens from 0.5 s over 0.5 s.
    game().advanceTo(entered + 0.5);
    EXPECT_EQ(s->list_layer->scaleX(), 0);
    EXPECT_NEAR(timeUntil([&] { return s->list_layer->scaleX() == 1; }), 1.0, kFrame + 1e-6);
    EXPECT_DOUBLE_EQ(s->list_board->scaleX(), 1);

    // While it is shown, a touch on a good or the list button does nothing.
    const size_t soundsBefore = sounds().size();
    game().drag(kHome[1].x, kHome[1].y, kDropCentre.x, kDropCentre.y, 0.3);
    game().advance(0.5);
    tapNow(kListButton);
    EXPECT_EQ(s->selected_item, 0);
    EXPECT_EQ(s->goodState(1), Good::OnShelf);
    expectAt(s->item_sprites[1], kHome[1], "good 1");
    EXPECT_EQ(s->items_in_trolley, 0);
    EXPECT_DOUBLE_EQ(s->list_btn->scaleX(), 1);
    EXPECT_EQ(sounds().size(), soundsBefore);

    // The settings panel lies above the list and still opens.
    auto* panel = static_cast<Setting_Playarea*>(setting_panel_v);
    tapNow({894, 100});
    EXPECT_TRUE(panel->is_open);

    // Closing: the layer shrinks in 0.5 s, the board and the ticks drop at 0.49 s.
    game().tap(kCloseButton.x, kCloseButton.y);
    game().step(2);
    const double closedAt = game().time() - entered;
    game().advanceTo(entered + closedAt + 0.45);
    EXPECT_DOUBLE_EQ(s->list_board->scaleX(), 1);
    EXPECT_GT(s->list_layer->scaleX(), 0);
    game().advanceTo(entered + closedAt + 0.5 + 2 * kFrame);
    EXPECT_EQ(s->list_layer->scaleX(), 0);
    EXPECT_EQ(s->list_board->scaleX(), 0);

    // Now the shop takes touches.
    tapNow(kHome[1]);
    EXPECT_EQ(s->selected_item, 1);
}

TEST_F(ShoppingTest, ListButtonReopensTheListWithATickPerGoodInTheTrolley) {
    Shopping_view* s = enterAndCloseList();
    // The eleventh good is left out because its landing starts the completion, which would leave
    // the stage in the middle of the test.
    for (int k = 1; k <= 10; ++k)
        landGood(k);
    ASSERT_EQ(s->items_in_trolley, 10);

    game().tap(kListButton.x, kListButton.y);
    game().step();
    const double pressedAt = game().time() - entered;
    // The button presses in 0.5 s and comes back in 0.5 s; the list opens 0.1 s after the tap.
    EXPECT_NEAR(timeUntil([&] { return s->list_layer->scaleX() > 0; }), pressedAt + 0.1, 2 * kFrame);
    game().advanceTo(entered + pressedAt + 0.5);
    EXPECT_NEAR(s->list_btn->scaleX(), 0.8, 0.01);
    // The ticks grow along with the list: 0.1 s of delay plus 0.5 s of opening gives 0.6 s after
    // the tap.
    EXPECT_NEAR(timeUntil([&] { return s->sign_sprites[1]->scaleX() == 1; }), pressedAt + 0.6, 2 * kFrame);
    // Brings the clock to about 1.1 s after the tap, past the button's 1 s press and return.
    game().advance(0.5);
    EXPECT_DOUBLE_EQ(s->list_btn->scaleX(), 1);
    EXPECT_DOUBLE_EQ(s->list_layer->scaleX(), 1);
    for (int k = 1; k <= 10; ++k)
        EXPECT_DOUBLE_EQ(s->sign_sprites[k]->scaleX(), 1) << k;
    // Good 11 is still on its shelf, so its tick stays hidden in the open list.
    EXPECT_EQ(s->sign_sprites[11]->scaleX(), 0);

    tapNow(kCloseButton);
    game().advance(0.6);
    // Closing takes the ticks back to scale 0, so they can grow afresh at the next opening.
    for (int k = 1; k <= 11; ++k)
        EXPECT_EQ(s->sign_sprites[k]->scaleX(), 0) << k;
}

// ---- dragging the goods -------------------------------------------------------------------------------

TEST_F(ShoppingTest, AGoodLandsDuringTheDragAndSettlesInTheTrolley) {
    Shopping_view* s = enterAndCloseList();
    eng::Sprite* good = s->item_sprites[4];
    game().down(kHome[4].x, kHome[4].y);
    game().step();
    EXPECT_EQ(s->selected_item, 4);
    EXPECT_EQ(s->goodState(4), Good::Picked);
    ASSERT_FALSE(soundFiles().empty());
    EXPECT_EQ(soundFiles().back(), "click.mp3");

    // Short of the trolley, it follows the finger over the trolley's back.
    game().move(500, 330);
    game().step();
    expectAt(good, {500, 330}, "following");
    EXPECT_EQ(good->zOrder(), 3);
    EXPECT_EQ(s->goodState(4), Good::Picked);

    // Its box meets the drop zone's: it lands before the finger is lifted.
    game().move(700, 320);
    game().step();
    const double landed = game().time() - entered;
    EXPECT_EQ(s->goodState(4), Good::InTrolley);
    EXPECT_DOUBLE_EQ(good->scaleX(), 0.75);
    EXPECT_EQ(s->items_in_trolley, 1);
    EXPECT_TRUE(s->ticked(4));
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(soundFiles().back(), "chack.mp3");

    // The rest of that touch is not handled.
    game().move(300, 300);
    game().up(300, 300);
    game().step(2);

    EXPECT_NEAR(timeUntil([&] { return s->trolley_particle != nullptr; }), landed + 1, kFrame + 1e-6);
    EXPECT_EQ(s->trolley_particle->parent(), s);
    EXPECT_EQ(s->trolley_particle->zOrder(), 100);
    expectAt(s->trolley_particle, {802, 320}, "trolley effect");
    EXPECT_EQ(timesOf("Particle_sound.mp3").size(), 1u);
    game().step();
    expectAt(good, kTrolley[4], "in the trolley");
    EXPECT_NEAR(timeUntil([&] { return inputOn(); }), landed + 1.5, kFrame + 1e-6);
    expectAt(good, kTrolley[4], "still in the trolley");
    EXPECT_EQ(good->zOrder(), 3);
}

TEST_F(ShoppingTest, AGoodNotLandedGoesBackToItsShelf) {
    struct Case {
        const char* name;
        std::function<void()> play;
    };
    const std::vector<Case> cases = {
        {"dropped beside the trolley",
         [this] {
             game().drag(kHome[2].x, kHome[2].y, 450, 620, 0.3);
             game().advance(0.4);
         }},
        {"cancelled, then a touch on nothing ends",
         [this] {
             game().down(kHome[2].x, kHome[2].y);
             game().move(450, 620);
             game().cancel();
             game().step(3);
             EXPECT_EQ(screen<Shopping_view>()->goodState(2), Good::Picked);
             expectAt(screen<Shopping_view>()->item_sprites[2], {450, 620}, "after the cancel");
             EXPECT_GE(countLogged("touch cancelled"), 1);
             tapNow(kEmpty);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shopping_view* s = enterAndCloseList();
        c.play();
        eng::Sprite* good = s->item_sprites[2];
        expectAt(good, kHome[2], "home");
        EXPECT_EQ(good->zOrder(), 1);
        EXPECT_EQ(s->goodState(2), Good::OnShelf);
        EXPECT_DOUBLE_EQ(good->scaleX(), 1);
        EXPECT_EQ(s->selected_item, 2);
        EXPECT_EQ(s->items_in_trolley, 0);
        // Put back, it only moves again with a touch that picks it.
        game().drag(kEmpty.x, kEmpty.y, kDropCentre.x, kDropCentre.y, 0.3);
        game().advance(0.4);
        expectAt(good, kHome[2], "not dragged from elsewhere");
        EXPECT_EQ(s->items_in_trolley, 0);
        EXPECT_TRUE(inputOn());
        TearDown();
    }
}

TEST_F(ShoppingTest, GoodsInTheTrolleyCannotBePickedAgain) {
    Shopping_view* s = enterAndCloseList();
    landGood(1);
    // Picks another good first, so that selected_item is 6 and a wrong pick of good 1 would change
    // it.
    tapNow(kHome[6]);
    ASSERT_EQ(s->selected_item, 6);
    const size_t clicks = timesOf("click.mp3").size();
    game().drag(kTrolley[1].x, kTrolley[1].y, 300, 600, 0.3);
    game().advance(0.4);
    EXPECT_EQ(s->selected_item, 6);
    EXPECT_EQ(timesOf("click.mp3").size(), clicks);
    expectAt(s->item_sprites[1], kTrolley[1], "landed good");
    EXPECT_EQ(s->items_in_trolley, 1);
}

// ---- completion ---------------------------------------------------------------------------------------

TEST_F(ShoppingTest, CompletionFollowsItsTimelineAndUnlocksOnlyFromTheHighestStage) {
    struct Case {
        int unlocked;
        int stored;  // "panipuri_level" once back on the Level screen
    };
    // Stage 1 is played in both cases. With 1 unlocked it is the highest stage and finishing it
    // stores 2; with 3 unlocked the stored 3 must not be lowered or rewritten.
    for (const Case& c : {Case{1, 2}, Case{3, 3}}) {
        SCOPED_TRACE(c.unlocked);
        Shopping_view* s = enterAndCloseList(c.unlocked);
        for (int k = 1; k <= 10; ++k)
            landGood(k);
        const size_t writesBefore = storeWrites().size();
        // Not landGood, which would return 1.5 s after the landing; the timeline below is measured
        // from the landing itself, t0.
        game().drag(kHome[11].x, kHome[11].y, kDropCentre.x, kDropCentre.y, 0.3);
        ASSERT_GE(timeUntil([&] { return s->items_in_trolley == 11; }), 0);
        const double t0 = game().time() - entered;
        EXPECT_FALSE(inputOn());

        // The waits must be in time order, since each one moves the clock forward: input at 1.5 s,
        // celebration at 2 s, Level screen at 5 s. The sound at 1 s is read from the log
        // afterwards.
        EXPECT_NEAR(timeUntil([&] { return inputOn(); }), t0 + 1.5, kFrame + 1e-6);
        EXPECT_NEAR(timesOf("Particle_sound.mp3").back(), t0 + 1, kFrame + 1e-6);
        EXPECT_NEAR(timeUntil([&] { return s->complete_particle != nullptr; }), t0 + 2, kFrame + 1e-6);
        ASSERT_EQ(timesOf("done.mp3").size(), 1u);
        EXPECT_NEAR(timesOf("done.mp3")[0], t0 + 2, kFrame + 1e-6);
        EXPECT_EQ(s->complete_particle->parent(), s);
        EXPECT_EQ(s->complete_particle->zOrder(), 100);
        expectAt(s->complete_particle, {512, 384}, "completion effect");
        // The celebration itself stores nothing; progress is written at the end, together with the
        // change of screen.
        EXPECT_EQ(storeWrites().size(), writesBefore);

        EXPECT_NEAR(timeUntil([&] { return sceneName() == "LevelScreen"; }), t0 + 5, kFrame + 1e-6);
        ASSERT_EQ(timesOf("done.mp3").size(), 2u);
        EXPECT_NEAR(timesOf("done.mp3")[1], t0 + 5, kFrame + 1e-6);
        EXPECT_EQ(engine().store().integer("panipuri_level"), c.stored);
        // One write when the level goes from 1 to 2, none when it stays at 3.
        EXPECT_EQ(storeWrites().size(), writesBefore + (c.stored != c.unlocked ? 1 : 0));
        // The fade takes a second; nothing more comes from the shop.
        game().advance(1.5);
        EXPECT_EQ(timesOf("done.mp3").size(), 2u);
        EXPECT_EQ(storeWrites().size(), writesBefore + (c.stored != c.unlocked ? 1 : 0));
        EXPECT_TRUE(inputOn());
        TearDown();
    }
}

TEST_F(ShoppingTest, MovingAfterTheLastLandingRepeatsTheCelebrationButNotTheEnd) {
    Shopping_view* s = enterAndCloseList();
    for (int k = 1; k <= 10; ++k)
        landGood(k);
    game().drag(kHome[11].x, kHome[11].y, kDropCentre.x, kDropCentre.y, 0.3);
    ASSERT_GE(timeUntil([&] { return s->items_in_trolley == 11; }), 0);
    const double t0 = game().time() - entered;
    // A move before the celebration changes nothing; one after it arms it again.
    game().advanceTo(entered + t0 + 1.7);
    // At 1.7 s input is back on, so this move does reach the stage; the celebration is still 0.3 s
    // away.
    game().drag(kEmpty.x, kEmpty.y, kEmpty.x + 20, kEmpty.y, 0.1);
    game().advanceTo(entered + t0 + 2.5);
    game().drag(kEmpty.x, kEmpty.y, kEmpty.x + 20, kEmpty.y, 0.1);
    // The drag has only been started here, so its first touch is counted a frame later.
    const double rearmed = game().time() + kFrame - entered;
    stepUntilScene("LevelScreen");
    game().advance(1.5);
    const std::vector<double> done = timesOf("done.mp3");
    // Three sounds: the celebration at 2 s, its repeat about 2 s after the second move, near 4.5
    // s, and the end at 5 s. The repeat falls before the end, so the order in the log is fixed.
    ASSERT_EQ(done.size(), 3u);
    EXPECT_NEAR(done[0], t0 + 2, kFrame + 1e-6);
    EXPECT_NEAR(done[1], rearmed + 2, 2 * kFrame);
    EXPECT_NEAR(done[2], t0 + 5, kFrame + 1e-6);
    EXPECT_EQ(engine().store().integer("panipuri_level"), 2);
    // Counts the changes to the Level screen in the event log; a second one would mean that the
    // repeated celebration had also repeated the end.
    int levelScreens = 0;
    for (const auto& e : game().events())
        levelScreens += e.kind == eng::EventKind::Scene && e.text == "LevelScreen";
    EXPECT_EQ(levelScreens, 1);
}

// ---- the back key -------------------------------------------------------------------------------------

TEST_F(ShoppingTest, BackKeyClosesTheAppButNotWhileAGoodSettles) {
    Shopping_view* s = enterAndCloseList();
    game().drag(kHome[5].x, kHome[5].y, kDropCentre.x, kDropCentre.y, 0.3);
    ASSERT_GE(timeUntil([&] { return s->items_in_trolley == 1; }), 0);
    // The good has just landed and input is off, so the key is ignored and the stage stays.
    game().back();
    game().step(2);
    EXPECT_FALSE(game().ended());
    EXPECT_EQ(sceneName(), "Shopping_view");
    // Past the 1.5 s for which input is off after a landing; the same key now ends the app.
    game().advance(1.6);
    game().back();
    game().step(2);
    EXPECT_TRUE(game().ended());
    // Leaving by the back key with one good in the trolley does not count as finishing the stage.
    EXPECT_EQ(engine().store().integer("panipuri_level"), 1);
}

// ---- a whole visit ------------------------------------------------------------------------------------

TEST_F(ShoppingTest, WholeVisitFromTheLevelScreenAndBack) {
    boot();
    engine().director().switchTo(LevelScreen::createScene(engine()));
    game().step();
    ASSERT_EQ(engine().store().integer("panipuri_level"), 1);
    tapNow({670, 382});
    stepUntilScene("Shopping_view");
    ASSERT_EQ(sceneName(), "Shopping_view");
    EXPECT_EQ(panipuri_levels, 1);
    entered = game().time();
    auto* s = screen<Shopping_view>();
    game().advance(1.2);  // the fade in, and the list popping up
    tapNow(kCloseButton);
    game().advance(0.6);
    // One good dropped short first, then all eleven in the trolley.
    game().drag(kHome[7].x, kHome[7].y, 600, 600, 0.3);
    game().advance(0.4);
    for (int k = 11; k >= 1; --k)
        landGood(k);
    EXPECT_EQ(s->items_in_trolley, 11);
    stepUntilScene("LevelScreen");
    game().advance(1.2);
    auto* level = screen<LevelScreen>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(engine().store().integer("panipuri_level"), 2);
    EXPECT_EQ(level->level_btn[2]->opacity(), 255);
    EXPECT_TRUE(inputOn());
}

}  // namespace
