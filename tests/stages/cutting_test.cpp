// The Cutting stage: the table it builds, picking and chopping the three vegetables, the finale with the
// mixing, the progress it stores, and the ways out.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#include "levels/level_screen.h"
#include "screens/setting_playarea.h"
#include "stages/cutting/cutting_view.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;
// One frame, give or take the rounding of the game's clock.
constexpr double kTick = kFrame + 1e-6;

// Bowls are numbered from 1 to 3, so slot 0 is a filler that lets a bowl's number index the array
// directly. The three values are the x of the heaps, and a tap at one of them and kHeapY lands on
// the middle of that heap.
constexpr double kBowlX[4] = {0, 140, 450, 887};
constexpr double kHeapY = 350;
// The settings button of the stage's panel.
constexpr double kSettingsX = 50, kSettingsY = 720;

// A failed ASSERT leaves only this helper, not the test that called it. A null node is therefore
// reported once under `what`, its position is never read, and the calling test goes on with its
// next line.
void expectAt(const eng::Node* node, double x, double y, const std::string& what) {
    ASSERT_NE(node, nullptr) << what;
    EXPECT_NEAR(node->x(), x, 0.001) << what;
    EXPECT_NEAR(node->y(), y, 0.001) << what;
}

// Takes a plain Node so that lists of mixed nodes can be checked. A null pointer, or a node that
// is not a sprite, gives an empty string, so the comparison with a file name fails instead of
// crashing.
std::string pictureOf(const eng::Node* node) {
    auto* sprite = dynamic_cast<const eng::Sprite*>(node);
    return sprite ? sprite->fileName() : std::string();
}

// Shared ground for the stage's tests. Times are taken from the frame that delivered a pick, and
// everything expected afterwards is an offset from that moment, so the tests do not depend on how
// long booting took.
class CuttingTest : public gametest::GameTest {
protected:
    // Boots with `unlocked` stored and enters the stage as the Level screen does; one frame past entering.
    Cutting_view* enter(int unlocked = 2) { return bootIntoStage<Cutting_view>(2, unlocked); }
    // Taps bowl k; answers the time of the frame that delivered the touch.
    double pickBowl(int k) {
        // The tap takes effect in the step that follows, so the time must be read after the step.
        // Read before it, every offset in the timelines would be one frame out.
        game().tap(kBowlX[k], kHeapY);
        game().step();
        return game().time();
    }
    // Steps until `done` holds (at most `limit` seconds); answers the time it took from `from`.
    double until(const std::function<bool()>& done, double from, double limit = 20) {
        // The condition is tested before the first step, so one that already holds costs no time.
        // Running out of time is not reported as a failure here: the caller has to check the
        // answer or the state it waited for. The answer is exact to one frame, which is why
        // callers compare it within kTick.
        while (!done() && game().time() - from < limit)
            game().step();
        return game().time() - from;
    }
    // Picks the three bowls in this order, each as soon as input is back; answers the third pick's time.
    double pickAll(std::vector<int> order) {
        // Stays 0 if the order is empty. Waiting for input before each pick matters because a tap
        // made while a pick is still playing is dropped. Nothing is awaited after the last pick,
        // so the caller gets control back three seconds before the third cut begins.
        double t = 0;
        for (int k : order) {
            until([this] { return inputOn(); }, game().time());
            t = pickBowl(k);
        }
        return t;
    }
    int count(const std::string& file) const {
        // Counts exact matches of the file name over all sounds played since the start of the
        // test.
        int n = 0;
        for (const auto& s : soundFiles())
            n += s == file;
        return n;
    }
};

// ---- what is built ------------------------------------------------------------------------------------

TEST_F(CuttingTest, BuildsTheTableInItsOrder) {
    Cutting_view* s = enter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->anchor(), eng::Point(0.5, 1.0));
    EXPECT_EQ(s->selected_item, 0);
    EXPECT_EQ(s->cut_count, 0);

    // The panel is drawn above everything of the stage.
    ASSERT_FALSE(s->children().empty());
    EXPECT_EQ(s->children().back(), setting_panel_c);
    EXPECT_EQ(setting_panel_c->zOrder(), 100);
    expectAt(setting_panel_c, -50, 620, "panel");
    EXPECT_EQ(setting_panel_open_mode, 3);
    EXPECT_FALSE(setting_panel_c->is_open);

    struct Built {
        const eng::Sprite* sprite;
        std::string picture;
        eng::Point at;
        int z;
        double scale;
        bool visible;
    };
    // The order of the rows is part of what is expected: among rows of equal z it is the order in
    // which the stage adds its sprites. A new sprite belongs at the matching place, not simply at
    // the end.
    const std::vector<Built> table = {
        {s->background_sprite, "Cutting_bg.jpg", {512, 384}, 0, 1, true},
        {s->table_sprite, "Cutting_bg_table.png", {512, 384}, 0, 1, true},
        {s->plate_sprite, "plate.png", {538, 128}, 0, 1, true},
        {s->cutting_plate_sprite, "cutting_plate.png", {182, 144}, 0, 1, true},
        {s->bowl_back[1], "Bowl_1.png", {140, 365}, 0, 1, true},
        {s->bowl_back[2], "Bowl_1.png", {450, 365}, 0, 1, true},
        {s->bowl_back[3], "Bowl_1.png", {887, 365}, 0, 1, true},
        {s->bowl_item[1], "Boul_item_1.png", {140, 350}, 0, 1, true},
        {s->bowl_item[2], "Boul_item_2.png", {450, 350}, 0, 1, true},
        {s->bowl_item[3], "Boul_item_3.png", {887, 350}, 0, 1, true},
        {s->bowl_front[1], "Bowl_2.png", {140, 328}, 0, 1, true},
        {s->bowl_front[2], "Bowl_2.png", {450, 328}, 0, 1, true},
        {s->bowl_front[3], "Bowl_2.png", {887, 328}, 0, 1, true},
        {s->tomato_sprite, "tomato_anim_1.png", {505, 129}, 0, 0.5, false},
        {s->chili_sprite, "Green_chili_anim_1.png", {499, 129}, 0, 0.5, false},
        {s->onion_sprite, "Oniun_anim_1.png", {499, 129}, 0, 0.5, false},
        {s->knife_sprite, "knife_2.png", {543, 110}, 30, 0.5, true},
        {s->hint_sprite, "WobbleAID_Hint.png", {138, 436}, 2, 1, true},
    };
    // Drawn by z-order, and in the order added within one: each heap lies between the halves of its bowl.
    std::vector<const eng::Node*> drawn;
    // Lists the z values used in the table. A row with another z would be left out of `drawn`, and
    // the comparison with the children would then fail until that value is added here.
    for (int z : {0, 2, 30})
        for (const Built& b : table)
            if (b.z == z) drawn.push_back(b.sprite);
    drawn.push_back(setting_panel_c);
    // Compares the pointers themselves, so an extra child, a missing one or two that are swapped
    // all fail, even where the pictures are the same, as with the three bowls.
    EXPECT_EQ(std::vector<const eng::Node*>(s->children().begin(), s->children().end()), drawn);
    for (size_t i = 0; i < table.size(); ++i) {
        const Built& b = table[i];
        ASSERT_NE(b.sprite, nullptr) << b.picture;
        EXPECT_EQ(b.sprite->fileName(), b.picture);
        expectAt(b.sprite, b.at.x, b.at.y, b.picture);
        EXPECT_EQ(b.sprite->zOrder(), b.z) << b.picture;
        EXPECT_DOUBLE_EQ(b.sprite->scaleX(), b.scale) << b.picture;
        EXPECT_EQ(b.sprite->visible(), b.visible) << b.picture;
        EXPECT_EQ(b.sprite->anchor(), eng::Point(0.5, 0.5)) << b.picture;
    }
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(s->pickable(k)) << k;
    // The array is indexed by bowl number, so the slots on either side of 1 to 3 stay empty.
    EXPECT_EQ(s->bowl_item[0], nullptr);
    EXPECT_EQ(s->bowl_item[4], nullptr);
    // These nodes are made during the finale. Until then they must be null, because the finale
    // test uses null to tell that a step has not happened yet.
    const std::vector<const eng::Node*> later = {s->mix_item_1,          s->mix_item_2,
                                                 s->mix_item_3,          s->mixing_sprite,
                                                 s->chili_powder_sprite, s->chili_sprinkle_sprite,
                                                 s->hand_sprite,         s->mix_bowl_back,
                                                 s->mix_bowl_front,      s->complete_particle};
    for (const eng::Node* node : later)
        EXPECT_EQ(node, nullptr);
}

TEST_F(CuttingTest, HintBouncesOverTheTomatoBowl) {
    Cutting_view* s = enter();
    // A jump of height 10 lasting 0.7 s, repeated: at its top half-way through, back in place at its end.
    double top = -1, lowest = 1e9;
    const double start = game().time();
    while (game().time() - start < 1.4) {
        game().step();
        top = std::max(top, s->hint_sprite->y());
        lowest = std::min(lowest, s->hint_sprite->y());
        EXPECT_NEAR(s->hint_sprite->x(), 138, 0.001);
    }
    // 436 plus the jump's 10 is 446. The tolerance is wider than elsewhere because the height is
    // sampled once a frame and no frame need fall exactly on the top.
    EXPECT_NEAR(top, 446, 0.05);
    EXPECT_NEAR(lowest, 436, 0.05);
    // One repeating action, not a new one added for each jump.
    EXPECT_EQ(s->hint_sprite->actionCount(), 1u);
}

// ---- picking and cutting ------------------------------------------------------------------------------

struct BowlCase {
    const char* name;
    // The bowl's number, which also selects the entries of kBowlX and of the stage's bowl arrays.
    int k;
    // Dips of the knife, half a second each. In all three cases this equals the number of pictures
    // in `frames`, so the knife and the cut animation end together: for the tomato 8 × 0.5 = 4 s
    // after the chopping starts.
    int chops;
    std::vector<std::string> frames;
    double aside;  // when the vegetable starts for the side plate, from the pick
    eng::Point sidePlace;
    eng::Point backExit, frontExit;
    // Seconds from the pick until touches count again. It can't be worked out from `chops` alone:
    // the tomato's chopping ends at 3 + 4 = 7.0 and input returns then, while the other two end at
    // 3 + 3 = 6.0 and input returns at 6.5.
    double inputBack;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter, so a
// failure shows the vegetable's name instead of the raw bytes of the struct.
void PrintTo(const BowlCase& c, std::ostream* os) {
    *os << c.name;
}

class CuttingBowl : public CuttingTest, public ::testing::WithParamInterface<BowlCase> {};

// Follows one vegetable from the tap to its place aside, with `t0` as the pick and `cut` as the
// start of the chopping. The checks have to stay in order of time, since advanceTo moves the game
// forward and later lines rely on what earlier ones played.
TEST_P(CuttingBowl, OnePickOnItsTimeline) {
    const BowlCase& c = GetParam();
    Cutting_view* s = enter();
    eng::Sprite* heap = s->bowl_item[c.k];
    eng::Sprite* veg = c.k == 1 ? s->tomato_sprite : c.k == 2 ? s->chili_sprite : s->onion_sprite;
    const double t0 = pickBowl(c.k);

    EXPECT_FALSE(inputOn());
    EXPECT_EQ(soundFiles(), std::vector<std::string>{"click.mp3"});
    EXPECT_EQ(s->selected_item, c.k);
    EXPECT_FALSE(s->pickable(c.k));
    EXPECT_EQ(heap->zOrder(), 20);
    // The chili's bowl leaves to the right at its own height, from x 450 to 1200, and so passes x
    // 887 where the onion's bowl stands at z 0. Raised to 10 it is drawn in front; the other two
    // leave without being raised.
    EXPECT_EQ(s->bowl_back[c.k]->zOrder(), c.k == 2 ? 10 : 0);
    EXPECT_EQ(s->bowl_front[c.k]->zOrder(), c.k == 2 ? 10 : 0);
    EXPECT_DOUBLE_EQ(s->hint_sprite->scaleX(), 0);
    EXPECT_EQ(s->hint_sprite->actionCount(), 0u);

    const double x = kBowlX[c.k];
    game().advanceTo(t0 + 0.5);
    // The heap rises 80 points in one second, so half-way it has gone from 350 to 390.
    expectAt(heap, x, 390, "rising");
    game().advanceTo(t0 + 1);
    expectAt(heap, x, 430, "risen");
    game().advanceTo(t0 + 1.75);
    // The glide runs from 1 s to 2.5 s, which makes 1.75 s its middle. For the tomato that is x
    // (140 + 510) / 2 = 325 and y 279.5.
    expectAt(heap, (x + 510) / 2, (430 + 129) / 2.0, "gliding");
    EXPECT_FALSE(veg->visible());
    game().advanceTo(t0 + 2.5);
    expectAt(heap, 510, 129, "on the chopping plate");
    // The heap and the vegetable change places in the same frame, so the chopping plate is never
    // seen empty or with both.
    EXPECT_FALSE(heap->visible());
    EXPECT_TRUE(veg->visible());
    expectAt(s->bowl_back[c.k], x, 365, "bowl still in place");
    // One frame before the expected moment nothing has happened yet. Together with the check at
    // the moment itself, this pins the start of the cut to a single frame.
    game().advanceTo(t0 + 3.0 - kFrame);
    EXPECT_EQ(s->cut_count, 0);

    // The chopping starts 3 s after the pick, while the empty bowl is half-way out.
    game().advanceTo(t0 + 3.0);
    EXPECT_EQ(s->cut_count, 1);
    EXPECT_EQ(soundFiles(), (std::vector<std::string>{"click.mp3", "Cream_playing.mp3"}));
    EXPECT_NEAR(sounds().back().t - t0, 3.0, kTick);
    EXPECT_EQ(pictureOf(veg), c.frames[0]);
    // The bowl is still in place at 2.5 s and gone at 3.5 s, so at 3.0 s it is half-way. For the
    // tomato's bowl that is x (140 - 200) / 2 = -30.
    expectAt(s->bowl_back[c.k], (x + c.backExit.x) / 2, (365 + c.backExit.y) / 2, "bowl leaving");
    expectAt(s->bowl_front[c.k], (x + c.frontExit.x) / 2, (328 + c.frontExit.y) / 2, "front leaving");
    const double cut = game().time();

    // One frame of the cut animation every 0.5 s; the last stays. Meanwhile the bowl leaves and vanishes.
    for (size_t i = 0; i < c.frames.size(); ++i) {
        // Looks in the middle of each half second, well away from the moment the picture changes,
        // so the rounding of the clock cannot select the neighbouring picture.
        game().advanceTo(cut + 0.5 * i + 0.25);
        EXPECT_EQ(pictureOf(veg), c.frames[i]) << i;
        if (i == 0) {
            // The first round goes on to the end of the bowl's way out, where it still has its
            // full size. The second round, at 0.75 s, finds it shrunk to nothing, so the shrinking
            // comes after the arrival.
            game().advanceTo(cut + 0.5);
            expectAt(s->bowl_back[c.k], c.backExit.x, c.backExit.y, "bowl out");
            expectAt(s->bowl_front[c.k], c.frontExit.x, c.frontExit.y, "front out");
            EXPECT_DOUBLE_EQ(s->bowl_back[c.k]->scaleX(), 1);
        } else if (i == 1) {
            EXPECT_DOUBLE_EQ(s->bowl_back[c.k]->scaleX(), 0);
            EXPECT_DOUBLE_EQ(s->bowl_front[c.k]->scaleX(), 0);
        }
    }

    // The knife dips as many times as the vegetable needs, then rests over the plate.
    game().advanceTo(cut + 0.5 * c.chops - 0.25);
    EXPECT_EQ(s->knife_sprite->actionCount(), 1u);
    // The middle of the last dip, a quarter of a second before it ends. All dips after the first
    // start and end at the resting place, so their middle is the same height whatever the number
    // of chops.
    EXPECT_NEAR(s->knife_sprite->y(), 104.125, 0.001);
    game().advanceTo(cut + 0.5 * c.chops + kFrame);
    EXPECT_EQ(s->knife_sprite->actionCount(), 0u);
    expectAt(s->knife_sprite, 536, 109, "knife at rest");

    // Touches come back, then the vegetable has reached its place aside.
    const double back = until([this] { return inputOn(); }, t0);
    EXPECT_NEAR(back, c.inputBack, kTick);
    // The tomato is drawn 6 points further right than the other two, at 505 instead of 499, and
    // its way aside starts from there.
    expectAt(veg, 499 + (c.k == 1 ? 6 : 0), 129, "before going aside");
    game().advanceTo(t0 + c.aside + 0.5);
    // Going aside takes one second, so half a second in it is at the middle of the line. For the
    // tomato that is ((505 + 146) / 2, (129 + 181) / 2) = (325.5, 155).
    expectAt(veg, (499 + (c.k == 1 ? 6 : 0) + c.sidePlace.x) / 2, (129 + c.sidePlace.y) / 2, "going aside");
    game().advanceTo(t0 + c.aside + 1);
    expectAt(veg, c.sidePlace.x, c.sidePlace.y, "aside");
    EXPECT_EQ(pictureOf(veg), c.frames.back());
    EXPECT_DOUBLE_EQ(veg->scaleX(), 0.5);
    // One cut out of three: the counter stands at 1 and the stored level has not moved.
    EXPECT_EQ(s->cut_count, 1);
    EXPECT_EQ(storedInteger("panipuri_level"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    ThreeBowls, CuttingBowl,
    ::testing::Values(BowlCase{"Tomato",
                               1,
                               8,
                               {"tomato_anim_1.png", "tomato_anim_2.png", "tomato_anim_5.png",
                                "tomato_anim_6.png", "tomato_anim_7.png", "tomato_anim_8.png",
                                "tomato_anim_9.png", "tomato_anim_10.png"},
                               7.5,
                               {146, 181},
                               {-200, 365},
                               {-200, 339},
                               7.0},
                      BowlCase{"GreenChili",
                               2,
                               6,
                               {"Green_chili_anim_1.png", "Green_chili_anim_2.png", "Green_chili_anim_4.png",
                                "Green_chili_anim_5.png", "Green_chili_anim_6.png", "Green_chili_anim_7.png"},
                               6.5,
                               {156, 105},
                               {1200, 365},
                               {1200, 338},
                               6.5},
                      BowlCase{"Onion",
                               3,
                               6,
                               {"Oniun_anim_1.png", "Oniun_anim_4.png", "Oniun_anim_5.png",
                                "Oniun_anim_6.png", "Oniun_anim_7.png", "Oniun_anim_8.png"},
                               6.5,
                               {254, 151},
                               {1200, 273},
                               {1200, 247},
                               6.5}),
    [](const ::testing::TestParamInfo<BowlCase>& info) { return std::string(info.param.name); });

TEST_F(CuttingTest, FirstChopStartsFromTheKnifesPlaceAndLaterOnesDipOverThePlate) {
    Cutting_view* s = enter();
    const double t0 = pickBowl(3);
    game().advanceTo(t0 + 3.25);
    // Half-way along the first curve from (543, 110): an eighth of the start and end, 3/8 of each control.
    expectAt(s->knife_sprite, 536.875, 104.25, "first chop");
    game().advanceTo(t0 + 3.5);
    expectAt(s->knife_sprite, 536, 109, "first chop done");
    game().advanceTo(t0 + 3.75);
    // Same control points as the first chop, but starting from the rest at (536, 109). The
    // controls give 76.875 to the height at half-way; the ends give (109 + 109) / 8 = 27.25 here,
    // against (110 + 109) / 8 = 27.375 before, hence 104.125 and 104.25.
    expectAt(s->knife_sprite, 536, 104.125, "second chop");
}

TEST_F(CuttingTest, WhileAPickPlaysNothingElseReacts) {
    Cutting_view* s = enter();
    const double t0 = pickBowl(1);
    game().advanceTo(t0 + 1);
    // Three kinds of input in a row, a bowl, the back key and the settings button, all sent one
    // second into a pick. They must be dropped and not kept for later, so the time that follows
    // brings no second click and no change of scene.
    game().tap(kBowlX[2], kHeapY);
    game().back();
    game().tap(kSettingsX, kSettingsY);
    game().advance(0.2);
    EXPECT_EQ(s->selected_item, 1);
    EXPECT_TRUE(s->pickable(2));
    EXPECT_EQ(sceneName(), "Cutting_view");
    EXPECT_FALSE(setting_panel_c->is_open);
    EXPECT_EQ(soundFiles(), std::vector<std::string>{"click.mp3"});
}

TEST_F(CuttingTest, APickedBowlNeverReactsAgain) {
    Cutting_view* s = enter();
    const double t0 = pickBowl(2);
    // Waits until input is back, since otherwise the taps below would be dropped for that reason
    // and prove nothing about the bowl itself.
    until([this] { return inputOn(); }, t0);
    // The carried heap lies hidden on the chopping plate; neither there nor at its bowl does a tap count.
    game().tap(510, 129);
    game().step(2);
    game().tap(kBowlX[2], kHeapY);
    game().step(2);
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(s->cut_count, 1);
    EXPECT_EQ(count("click.mp3"), 1);
    // A second pick would schedule another cut three seconds later. Asking for the pending call
    // shows at once that none was scheduled, without playing those seconds.
    EXPECT_FALSE(s->isPending(&Cutting_view::cutting));
}

TEST_F(CuttingTest, TapOnNothingIsClaimedAndOnlyMovesTheTouchPoint) {
    Cutting_view* s = enter();
    game().tap(700, 600);
    game().step(2);
    EXPECT_NEAR(s->touch_location.x, 700, 0.001);
    EXPECT_NEAR(s->touch_location.y, 600, 0.001);
    EXPECT_EQ(countLogged("X=700,600"), 1);
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(s->selected_item, 0);
    EXPECT_TRUE(soundFiles().empty());
    // A drag updates the point as it moves; a cancelled touch is logged.
    game().down(300, 500);
    game().step();
    game().move(320, 510);
    game().step();
    EXPECT_NEAR(s->touch_location.x, 320, 0.001);
    EXPECT_NEAR(s->touch_location.y, 510, 0.001);
    game().cancel();
    game().step();
    EXPECT_EQ(countLogged("touch cancelled"), 1);
}

TEST_F(CuttingTest, OverlappingHeapsGoToTheLowerNumberedBowl) {
    Cutting_view* s = enter();
    // Moves the chili's heap almost onto the tomato's at x 140, so a tap at 145 is inside both.
    // One tap may start only one pick, and the chili must stay available for later.
    s->bowl_item[2]->setPosition(150, kHeapY);
    game().tap(145, kHeapY);
    game().step();
    EXPECT_EQ(s->selected_item, 1);
    EXPECT_TRUE(s->pickable(2));
}

TEST_F(CuttingTest, BowlsAreTestedOnTheSqueezedScreen) {
    activity.reportScale(0.8f);
    Cutting_view* s = enter();
    game().advance(0.2);
    // The numbers below hold for a scale of 0.8 only, so the test stops here if the stage was not
    // squeezed.
    ASSERT_NEAR(s->scaleY(), 0.8, 1e-6);
    // Squeezed towards the top edge: the heaps, 280 to 420 high on the layer, show from 378 to 490.
    game().tap(kBowlX[3], 370);
    game().step();
    EXPECT_EQ(s->selected_item, 0);
    // The layer is scaled about its top edge at 768, so 480 on the screen is 768 - 288 / 0.8 = 408
    // on the layer, inside the heap, while 370 is 270.5, just below it. Without the squeeze the
    // results would be the other way round, so a test of unscaled positions fails both taps.
    game().tap(kBowlX[3], 480);
    game().step();
    EXPECT_EQ(s->selected_item, 3);
}

// ---- the finale ---------------------------------------------------------------------------------------

TEST_F(CuttingTest, FinaleOnItsTimelineAndBackToTheLevelScreen) {
    Cutting_view* s = enter();
    // The tomato comes last because its chopping is the longest: input returns 7 s after its pick,
    // which is 4 s after its cut begins. With another vegetable last that would be 3.5 s.
    const double third = pickAll({2, 3, 1});
    game().advanceTo(third + 3);
    ASSERT_EQ(s->cut_count, 3);
    // From here `t0` is the start of the third cut, not a pick. All times of the finale count from
    // it.
    const double t0 = game().time();
    // The level is stored as the third cut begins, before any of the finale has played, so a
    // player who leaves early keeps it.
    EXPECT_EQ(storedInteger("panipuri_level"), 3);

    // The third pick was the tomato: touches come back 4 s into the finale.
    EXPECT_NEAR(until([this] { return inputOn(); }, t0), 4, kTick);

    game().advanceTo(t0 + 4.5 - kFrame);
    EXPECT_EQ(s->complete_particle, nullptr);
    game().advanceTo(t0 + 4.5);
    ASSERT_NE(s->complete_particle, nullptr);
    EXPECT_EQ(s->complete_particle->parent(), s);
    EXPECT_EQ(s->complete_particle->zOrder(), 100);
    expectAt(s->complete_particle, 512, 384, "particle");
    EXPECT_EQ(soundFiles().back(), "done.mp3");
    EXPECT_NEAR(sounds().back().t - t0, 4.5, kTick);

    game().advanceTo(t0 + 6 - kFrame);
    // Between 4 s and 6 s touches count and the stage can still be left. The mixing closes this
    // gap in the same frame in which it builds its bowl.
    EXPECT_TRUE(inputOn());
    EXPECT_EQ(s->mix_bowl_back, nullptr);
    game().advanceTo(t0 + 6);
    EXPECT_FALSE(inputOn());
    // Knife and plate are shrunk to nothing but remain children of the stage, so their pointers
    // can still be read.
    EXPECT_DOUBLE_EQ(s->knife_sprite->scaleX(), 0);
    EXPECT_DOUBLE_EQ(s->plate_sprite->scaleX(), 0);
    struct Made {
        const eng::Node* node;
        std::string picture;
        eng::Point at;
        int z;
        double scale;
    };
    // The z values put the contents inside the bowl: its back at 5, everything mixed at 10, its
    // front and the hand at 25. The three vegetables are the sprites that were cut, moved here
    // with their last picture, not new ones.
    const std::vector<Made> made = {
        {s->mix_bowl_back, "mix_bowl_1.png", {499, 186}, 5, 1},
        {s->tomato_sprite, "tomato_anim_10.png", {500, 234}, 10, 0.5},
        {s->chili_sprite, "Green_chili_anim_7.png", {500, 164}, 10, 0.5},
        {s->onion_sprite, "Oniun_anim_8.png", {450, 184}, 10, 0.5},
        {s->mix_item_1, "Boul_item_6.png", {500, 164}, 10, 1},
        {s->mix_item_2, "mix_potato.png", {520, 194}, 10, 1},
        {s->mix_item_3, "mix_chana.png", {480, 204}, 10, 1},
        {s->mix_bowl_front, "mix_bowl_2.png", {499, 186}, 25, 1},
        {s->hand_sprite, "hand_anim_1.png", {503, 120}, 25, 1},
        {s->chili_powder_sprite, "chili_powder.png", {-200, 304}, 10, 0.7},
        {s->chili_sprinkle_sprite, "chili_anim_1.png", {493, 238}, 10, 0},
    };
    for (const Made& m : made) {
        ASSERT_NE(m.node, nullptr) << m.picture;
        EXPECT_EQ(m.node->parent(), s) << m.picture;
        EXPECT_EQ(pictureOf(m.node), m.picture);
        expectAt(m.node, m.at.x, m.at.y, m.picture);
        EXPECT_EQ(m.node->zOrder(), m.z) << m.picture;
        EXPECT_DOUBLE_EQ(m.node->scaleX(), m.scale) << m.picture;
    }
    EXPECT_DOUBLE_EQ(s->chili_powder_sprite->rotation(), -90);
    // Input stays off through the mixing: a tap on the settings button and the back key are dropped.
    game().tap(kSettingsX, kSettingsY);
    game().back();

    eng::Sprite* powder = s->chili_powder_sprite;
    game().advanceTo(t0 + 7);
    // Half the way at 7 s and all of it at 7.5 s: the flight takes one second and begins half a
    // second after the bowl appears. The middle is (171.5, 344).
    expectAt(powder, (543 - 200) / 2.0, (384 + 304) / 2.0, "powder flying in");
    game().advanceTo(t0 + 7.5);
    expectAt(powder, 543, 384, "powder over the bowl");
    EXPECT_NEAR(powder->rotation(), -90, 0.001);
    game().advanceTo(t0 + 7.75);
    // The container turns from -90 to 90 degrees in half a second, so a quarter of a second in it
    // stands at 0.
    EXPECT_NEAR(powder->rotation(), 0, 0.001);
    game().advanceTo(t0 + 8);
    EXPECT_NEAR(powder->rotation(), 90, 0.001);
    // Four hops of 10 over 2 s: the first at its top at 8.35.
    game().advanceTo(t0 + 8.35);
    // A hop lasts 2 / 4 = 0.5 s and is highest after 0.25 s. A top at 8.35 s means the shaking
    // starts at 8.1 s, and four hops end at 10.1 s, where the container is back at 384.
    expectAt(powder, 543, 394, "powder shaking");
    EXPECT_DOUBLE_EQ(s->chili_sprinkle_sprite->scaleX(), 1);
    game().advanceTo(t0 + 10.1);
    expectAt(powder, 543, 384, "powder still");
    game().advanceTo(t0 + 10.7);
    EXPECT_NEAR(powder->rotation(), -90, 0.001);
    // The powder falls in four frames from 8.21 s.
    EXPECT_EQ(pictureOf(s->chili_sprinkle_sprite), "chili_anim_4.png");

    game().advanceTo(t0 + 11 - kFrame);
    EXPECT_EQ(s->mixing_sprite, nullptr);
    game().advanceTo(t0 + 11);
    ASSERT_NE(s->mixing_sprite, nullptr);
    expectAt(s->mixing_sprite, 498, 195, "mixture");
    EXPECT_EQ(s->mixing_sprite->zOrder(), 10);
    EXPECT_EQ(soundFiles().back(), "mixer.mp3");
    const std::vector<const eng::Node*> gone = {s->tomato_sprite,        s->chili_sprite, s->onion_sprite,
                                                s->mix_item_1,           s->mix_item_2,   s->mix_item_3,
                                                s->chili_sprinkle_sprite};
    // The loose contents vanish in the frame in which the mixture appears, so they are not seen on
    // top of it.
    for (const eng::Node* node : gone)
        EXPECT_DOUBLE_EQ(node->scaleX(), 0);
    const double mixed = game().time();
    const std::vector<std::string> hand = {
        "hand_anim_1.png", "hand_anim_2.png", "hand_anim_3.png", "hand_anim_1.png", "hand_anim_2.png",
        "hand_anim_3.png", "hand_anim_1.png", "hand_anim_2.png", "hand_anim_3.png", "hand_anim_1.png"};
    const std::vector<std::string> mixture = {"mixing_animation_1.png", "mixing_animation_2.png",
                                              "mixing_animation_3.png", "mixing_animation_4.png",
                                              "mixing_animation_5.png", "mixing_animation_3.png",
                                              "mixing_animation_4.png", "mixing_animation_5.png",
                                              "mixing_animation_6.png", "finel imaeg.png"};
    // Pictures change every 0.3 s and are looked at half-way through. One index walks both lists,
    // so `mixture` must have as many entries as `hand`.
    for (size_t i = 0; i < hand.size(); ++i) {
        game().advanceTo(mixed + 0.3 * i + 0.15);
        EXPECT_EQ(pictureOf(s->hand_sprite), hand[i]) << i;
        EXPECT_EQ(pictureOf(s->mixing_sprite), mixture[i]) << i;
    }
    // The container has tipped back and flown out by 11.8 s.
    expectAt(powder, -200, 304, "powder gone");
    EXPECT_EQ(powder->actionCount(), 0u);

    game().advanceTo(t0 + 15.5 - kFrame);
    EXPECT_EQ(sceneName(), "Cutting_view");
    EXPECT_FALSE(inputOn());
    game().advanceTo(t0 + 15.5);
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ThroughBlack);
    EXPECT_TRUE(inputOn());
    // The filling stays on screen through the fade.
    EXPECT_EQ(pictureOf(s->mixing_sprite), "finel imaeg.png");
    const double left = game().time();
    // The limit of 3 s keeps a fade that never ends from hanging the test; the time measured below
    // then fails instead.
    while (engine().director().inTransition() && game().time() - left < 3)
        game().step();
    EXPECT_NEAR(game().time() - left, 1.0, kTick);

    // Nothing of the finale ran twice, and nothing dropped during the mixing reached the stage.
    EXPECT_EQ(count("done.mp3"), 1);
    EXPECT_EQ(count("mixer.mp3"), 1);
    EXPECT_EQ(count("Tap.mp3"), 0);
    EXPECT_EQ(count("Cream_playing.mp3"), 3);
}

// (stored "panipuri_level" on entering, stored after the third cut)
class CuttingProgress : public CuttingTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

// Entering with 2 means this stage is the highest one reached, so finishing it raises the value to
// 3. With 3 or 4 the stage is being replayed and the value must be neither raised nor lowered.
TEST_P(CuttingProgress, StoredWhenTheThirdCutBeginsOnlyIfThisWasTheHighestStage) {
    const auto [before, after] = GetParam();
    Cutting_view* s = enter(before);
    const size_t writesBefore = storeWrites().size();
    const double third = pickAll({1, 2, 3});
    game().advanceTo(third + 3 - kFrame);
    EXPECT_EQ(s->cut_count, 2);
    EXPECT_EQ(storedInteger("panipuri_level"), before);
    game().advanceTo(third + 3);
    EXPECT_EQ(s->cut_count, 3);
    EXPECT_EQ(storedInteger("panipuri_level"), after);
    // Counts writes as well as the value, so storing the same number again on a replay would fail
    // too.
    EXPECT_EQ(storeWrites().size(), writesBefore + (after != before ? 1 : 0));
    // Raised once, and only once: leaving later changes nothing more.
    until([this] { return sceneName() == "LevelScreen"; }, game().time());
    EXPECT_EQ(storedInteger("panipuri_level"), after);
    EXPECT_EQ(storeWrites().size(), writesBefore + (after != before ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Replays, CuttingProgress,
                         ::testing::Values(std::make_tuple(2, 3), std::make_tuple(3, 3),
                                           std::make_tuple(4, 4)));

// ---- ways out -----------------------------------------------------------------------------------------

TEST_F(CuttingTest, BackKeyReturnsToTheLevelScreenWithoutProgress) {
    enter();
    game().back();
    game().step();
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ThroughBlack);
    EXPECT_EQ(storedInteger("panipuri_level"), 2);
}

TEST_F(CuttingTest, LeavingBetweenTheLastCutAndTheMixingKeepsTheProgress) {
    Cutting_view* s = enter();
    const double third = pickAll({1, 2, 3});
    game().advanceTo(third + 3);
    ASSERT_EQ(s->cut_count, 3);
    const double t0 = game().time();
    until([this] { return inputOn(); }, t0);
    // The onion was last: input returns 6.5 s after its pick, 3.5 s after its cut. That is before
    // the particle at 4.5 s and the mixing at 6 s, so the back key is accepted with both still to
    // come.
    EXPECT_NEAR(game().time() - t0, 3.5, kTick);
    game().back();
    game().step();
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_EQ(storedInteger("panipuri_level"), 3);
    // The stage's timers went with it: no particle or mixing follows.
    game().advance(12);
    // The 12 s end about 15.5 s after the third cut, past 4.5 s and 11 s, when these two sounds
    // would have played.
    EXPECT_EQ(count("done.mp3"), 0);
    EXPECT_EQ(count("mixer.mp3"), 0);
    EXPECT_EQ(sceneName(), "LevelScreen");
}

TEST_F(CuttingTest, SettingsPanelOpensToTheRightAndItsMenuButtonLeaves) {
    Cutting_view* s = enter();
    game().tap(kSettingsX, kSettingsY);
    game().step(2);
    EXPECT_TRUE(setting_panel_c->is_open);
    // Claimed by the panel's menu: the stage's own handler never saw it.
    EXPECT_NEAR(s->touch_location.x, 0, 0.001);
    game().advance(1.5);
    // Button 2 now stands 100 points to the right of the settings button.
    game().tap(kSettingsX + 100, kSettingsY);
    game().step();
    game().advance(0.5 + kFrame);
    EXPECT_EQ(sceneName(), "LevelScreen");
    // Leaving by the panel uses another transition than the back key, which fades through black,
    // so this also tells which of the two ways out was taken.
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ClockWipe);
    EXPECT_EQ(storedInteger("panipuri_level"), 2);
}

TEST_F(CuttingTest, WholePlayFromTheLevelScreenAndBack) {
    boot();
    // Stored before the Level screen is created, so the value is there whenever the screen reads
    // it.
    engine().store().setInteger("panipuri_level", 2);
    engine().director().switchTo(LevelScreen::createScene(engine()));
    game().step();
    // Page two holds the cutting stage.
    game().tap(956, 75);
    game().advance(1.2);
    game().tap(670, 382);
    game().step();
    ASSERT_EQ(sceneName(), "Cutting_view");
    EXPECT_EQ(panipuri_levels, 2);
    game().advance(1.1);
    Cutting_view* s = screen<Cutting_view>();
    ASSERT_NE(s, nullptr);

    const double third = pickAll({3, 1, 2});
    EXPECT_EQ(count("click.mp3"), 3);
    until([this] { return sceneName() == "LevelScreen"; }, third);
    // Three seconds from the pick to the cut and 15.5 from there to the end make 18.5 s, still
    // below the 20 s limit of `until`.
    EXPECT_NEAR(game().time() - third, 3 + 15.5, kTick);
    EXPECT_EQ(storedInteger("panipuri_level"), 3);
    // Longer than the one-second fade back, so the Level screen is the running screen when it is
    // asked for.
    game().advance(1.1);
    auto* level = screen<LevelScreen>();
    ASSERT_NE(level, nullptr);
    // Stage 3 has just been unlocked and its button is fully opaque, while the button of stage 4
    // is still dimmed to 150.
    EXPECT_EQ(level->level_btn[3]->opacity(), 255);
    EXPECT_EQ(level->level_btn[4]->opacity(), 150);
    EXPECT_TRUE(inputOn());
}

}  // namespace
