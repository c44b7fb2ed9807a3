// The Level screen: locks and the rate-us gate, the page strip, entering the stages, the home button.
#include <string>
#include <tuple>
#include <vector>

#include "app/shared_state.h"
#include "engine/input/input_router.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#include "levels/level_screen.h"
#include "screens/rate_us_popup.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

// Where the stage button of the page shown stands, and the page buttons.
constexpr double kStageX = 670, kStageY = 382;
// The page and home buttons are children of the screen itself, so these points hold whatever page
// is shown; the stage buttons ride on the strip, 1024 apart.
constexpr double kNextX = 956, kNextY = 75;
constexpr double kPreviousX = 350, kPreviousY = 75;
constexpr double kHomeX = 81, kHomeY = 698;

// openLevel comes first in a test, since it boots the game; tapNow and turnTo then drive the
// screen, and popups and secondsUntilInputOn read its state.
class LevelTest : public gametest::GameTest {
protected:
    // Boots, stores the progress and the rate-us mark, and shows a new Level screen (entered, not yet
    // past its first frame).
    LevelScreen* openLevel(int unlocked, int rated) {
        boot();
        auto* store = (&engine().store());
        store->setInteger("panipuri_level", unlocked);
        store->setInteger("chack_lock_level", rated);
        // The progress must be in the store before the screen is made: the stage buttons already
        // show it after the single step below.
        engine().director().switchTo(LevelScreen::createScene(engine()));
        game().step();
        return screen<LevelScreen>();
    }
    // A tap, delivered (down and up).
    void tapNow(double x, double y) {
        game().tap(x, y);
        // Two frames pass here, so a test that times a fade or a slide calls game().tap and one
        // step() itself, and notes the time straight after.
        game().step(2);
    }
    // Turns to `page` with the next button, waiting out every slide.
    void turnTo(int page) {
        // Counts presses, so `page` is the page reached only when starting from page 0; turnTo(0)
        // does nothing.
        for (int p = 0; p < page; ++p) {
            tapNow(kNextX, kNextY);
            // A tap made during a slide is dropped, so without this wait the second press would be
            // lost and the strip would stop short.
            game().advance(1.0);
        }
    }
    int popups(const LevelScreen* level) const {
        int n = 0;
        // Looks at direct children only; each cast that succeeds adds 1, so two popups on the
        // screen would count as 2.
        for (eng::Node* child : level->children())
            n += dynamic_cast<Rate_Us_Popup_screen*>(child) != nullptr;
        return n;
    }
    // Steps until input is on again; answers how long that took.
    double secondsUntilInputOn() {
        const double start = game().time();
        // The limit of 5 seconds of game time ends the loop if input never comes back, so the test
        // fails on its expectations instead of hanging. With input already on, the answer is 0.
        while (!engine().input().enabled() && game().time() - start < 5)
            game().step();
        return game().time() - start;
    }
};

// ---- what is built ------------------------------------------------------------------------------------

TEST_F(LevelTest, BuildsItsNodesInPlace) {
    LevelScreen* s = openLevel(1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->anchor(), eng::Point(0.5, 1.0));
    struct Placed {
        const eng::Node* node;
        const eng::Node* parent;
        int z;
        eng::Point at;
    };
    // Pages are 1024 wide: 670 + 1024 = 1694, and so on up to 3742. The lock, at 3072 + 600 =
    // 3672, stands on the fourth page. Buttons 3 and 4 begin 10 lower than the others, at 372.
    const std::vector<Placed> nodes = {
        {s->level_bg, s, 0, {512, 384}},
        {s->home_btn, s, 100, {81, 698}},
        {s->level_strip, s, 0, {0, 0}},
        {s->level_btn[1], s->level_strip, 0, {670, 382}},
        {s->level_btn[2], s->level_strip, 0, {1694, 382}},
        {s->level_btn[3], s->level_strip, 0, {2718, 372}},
        {s->level_btn[4], s->level_strip, 0, {3742, 372}},
        {s->level_label[1], s->level_strip, 0, {682, 225}},
        {s->level_label[4], s->level_strip, 0, {3754, 225}},
        {s->level_char[1], s, 0, {165, 365}},
        {s->level_char[2], s, 0, {196, 457}},
        {s->level_char[3], s, 0, {206, 400}},
        {s->level_char[4], s, 0, {208, 397}},
        {s->game_menu_1, s, 500, {470, 90}},
        {s->game_menu_2, s, 500, {590, 90}},
        {s->game_menu_3, s, 500, {710, 90}},
        {s->game_menu_4, s, 500, {830, 90}},
        {s->lock_sprite, s->level_strip, 100, {3672, 400}},
        {s->next_btn, s, 0, {956, 75}},
        {s->previous_btn, s, 0, {350, 75}},
    };
    for (const Placed& p : nodes) {
        ASSERT_NE(p.node, nullptr);
        EXPECT_EQ(p.node->parent(), p.parent);
        EXPECT_EQ(p.node->zOrder(), p.z);
        EXPECT_NEAR(p.node->x(), p.at.x, 0.001);
        EXPECT_NEAR(p.node->y(), p.at.y, 0.001);
    }
    EXPECT_EQ(s->level_strip->size(), eng::Size(6144, 768));
    // The strip only carries and moves its children; with alpha 0 its own colour does not show.
    EXPECT_EQ(s->level_strip->colour().a, 0);
    EXPECT_DOUBLE_EQ(s->lock_sprite->scaleX(), 2);
    EXPECT_DOUBLE_EQ(s->lock_sprite->scaleY(), 2);
    EXPECT_EQ(s->next_btn->opacity(), 255);
    // 150 is the dimmed look of a button with nowhere to go: on page 0 there is no previous page.
    EXPECT_EQ(s->previous_btn->opacity(), 150);
    EXPECT_EQ(s->page_no, 0);
    EXPECT_FALSE(s->level_char[2]->visible());
    EXPECT_FALSE(s->level_char[4]->visible());
    EXPECT_EQ(s->level_particle, nullptr);
}

TEST_F(LevelTest, StageButtonsBounceAndTheLowOnesRiseWithTheFirstJump) {
    LevelScreen* s = openLevel(4, 0);
    game().advance(0.5);
    // Half-way through a jump of height 5: 5 up, plus half of the rise for buttons 3 and 4.
    EXPECT_NEAR(s->level_btn[1]->y(), 387, 0.001);
    // 372, plus 5 for the jump, plus 5 for half of the rise of 10, makes 382.
    EXPECT_NEAR(s->level_btn[3]->y(), 382, 0.001);
    EXPECT_NEAR(s->level_label[2]->y(), 230, 0.001);
    game().advance(0.5);
    // After one whole jump the rise is complete, so the four buttons are level.
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(s->level_btn[k]->y(), 382, 0.001) << k;
    game().advance(0.5);
    // The second jump has no rise in it: from 382 the button goes up by 5 only, to 387, and x has
    // not moved.
    EXPECT_NEAR(s->level_btn[4]->y(), 387, 0.001);
    EXPECT_NEAR(s->level_btn[4]->x(), 3742, 0.001);
}

TEST_F(LevelTest, HostBlinksOnItsTimeline) {
    LevelScreen* s = openLevel(1, 0);
    // Layer 4: hidden 0.7 s, shown 0.7 s, hidden 1 s; layer 2: hidden 2 s, shown 0.5 s.
    struct Seen {
        double t;
        bool second, fourth;
    };
    // Each sample lies at least 0.05 s from the nearest change. Both layers repeat, layer 4 every
    // 2.4 s and layer 2 every 2.5 s: at 3.15 s layer 4 is 0.75 s into its second round, so shown,
    // and layer 2 is 0.65 s into its own, so hidden.
    const std::vector<Seen> timeline = {{0.65, false, false}, {0.75, false, true}, {1.35, false, true},
                                        {1.45, false, false}, {2.05, true, false}, {2.45, true, false},
                                        {2.55, false, false}, {3.15, false, true}};
    const double start = game().time();
    for (const Seen& seen : timeline) {
        game().advanceTo(start + seen.t);
        EXPECT_EQ(s->level_char[2]->visible(), seen.second) << seen.t;
        EXPECT_EQ(s->level_char[4]->visible(), seen.fourth) << seen.t;
    }
}

TEST_F(LevelTest, EveryVisitAsksForAnAdvertisementAndStartsOnTheFirstPage) {
    openLevel(4, 0);
    turnTo(2);
    EXPECT_EQ(screen<LevelScreen>()->page_no, 2);
    // Switches straight from page 2 to a new Level screen, which shows that the page is not
    // carried over from one screen to the next.
    engine().director().switchTo(LevelScreen::createScene(engine()));
    game().step();
    LevelScreen* again = screen<LevelScreen>();
    EXPECT_EQ(again->page_no, 0);
    EXPECT_NEAR(again->level_strip->x(), 0, 0.001);
    EXPECT_EQ(again->previous_btn->opacity(), 150);
    EXPECT_EQ(again->next_btn->opacity(), 255);
    int ads = 0;
    for (const auto& call : activityCalls())
        ads += call == "showFullAd";
    // One request for each of the two screens made; turning pages in between asks for none.
    EXPECT_EQ(ads, 2);
    EXPECT_EQ(countLogged("Android full screen called"), 2);
}

TEST_F(LevelTest, AdvertisementIsLoggedEvenWithoutTheActivityMethod) {
    // Must come before openLevel, because the advertisement is asked for as the screen opens.
    activity.remove("showFullAd");
    openLevel(1, 0);
    EXPECT_EQ(countLogged("Android full screen called"), 1);
    for (const auto& call : activityCalls())
        EXPECT_NE(call, "showFullAd");
}

TEST_F(LevelTest, PromotionButtonsGoToTheActivity) {
    openLevel(1, 0);
    const std::vector<std::pair<double, std::string>> buttons = {
        {470, "Game_1_clicked"}, {590, "Game_2_clicked"}, {710, "Game_3_clicked"}, {830, "Game_4_clicked"}};
    for (const auto& [x, method] : buttons) {
        tapNow(x, 90);
        int calls = 0;
        for (const auto& call : activityCalls())
            calls += call == method;
        // The list of calls covers the whole test, so exactly 1 also rules out an earlier tap on a
        // neighbouring button having called this method.
        EXPECT_EQ(calls, 1) << method;
    }
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_TRUE(sounds().empty());
}

// ---- locks and the gate -------------------------------------------------------------------------------

// (stored "panipuri_level", stored "chack_lock_level", the stage tapped)
class LevelLocks : public LevelTest, public ::testing::WithParamInterface<std::tuple<int, int, int>> {};

TEST_P(LevelLocks, OpacityLockAndWhatATapDoes) {
    const auto [unlocked, rated, stage] = GetParam();
    LevelScreen* s = openLevel(unlocked, rated);
    // With 2 stored, for example, buttons 1 and 2 are at 255 and buttons 3 and 4 at 150. The
    // rate-us mark plays no part in this, even for stage 4.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(s->level_btn[k]->opacity(), k <= unlocked ? 255 : 150) << k;

    // The lock is read on the first frame.
    EXPECT_NEAR(s->lock_sprite->x(), 3672, 0.001);
    // openLevel stops before this frame, which is why the lock still stood at 3672 above even when
    // the gate is open.
    game().step();
    const bool gateOpen = rated == 2;
    // An open gate puts the lock at y = 2000, far above the picture, which is 768 high, so it no
    // longer shows on the fourth page.
    EXPECT_NEAR(s->lock_sprite->x(), gateOpen ? 2000 : 3672, 0.001);
    EXPECT_NEAR(s->lock_sprite->y(), gateOpen ? 2000 : 400, 0.001);
    EXPECT_EQ(get_rateus_item, gateOpen ? 2 : 1);
    EXPECT_EQ(countLogged("5"), gateOpen ? 1 : 0);

    // Stage n is on page n - 1. Turning pages plays sounds of its own, so the count to compare
    // with is taken only afterwards.
    turnTo(stage - 1);
    const size_t soundsBefore = sounds().size();
    tapNow(kStageX, kStageY);

    static const char* const kStageScenes[] = {"", "Shopping_view", "Cutting_view", "cooking_view",
                                               "dress_up"};
    // The progress lock is tested before the gate: (3, 0, 4) is simply locked and shows no popup,
    // while (4, 0, 4) shows it and (4, 2, 4) enters the stage.
    if (stage > unlocked) {
        // Locked: the touch passes over it without a sound.
        EXPECT_EQ(sceneName(), "LevelScreen");
        EXPECT_EQ(sounds().size(), soundsBefore);
        EXPECT_EQ(panipuri_levels, 0);
        EXPECT_EQ(popups(s), 0);
        EXPECT_FALSE(engine().director().inTransition());
    } else if (stage == 4 && !gateOpen) {
        // The stage number is set although the stage is not entered, so panipuri_levels alone does
        // not tell that a stage was opened.
        EXPECT_EQ(panipuri_levels, 4);
        EXPECT_EQ(sceneName(), "LevelScreen");
        ASSERT_EQ(sounds().size(), soundsBefore + 1);
        EXPECT_EQ(sounds().back().file, "Tap.mp3");
        ASSERT_EQ(popups(s), 1);
        // The popup is the last child and its z order lies far above the 500 of the promotion
        // buttons, so it covers them.
        EXPECT_EQ(s->children().back()->zOrder(), 10000);
        EXPECT_NEAR(s->lock_sprite->x(), 3672, 0.001);
    } else {
        EXPECT_EQ(panipuri_levels, stage);
        EXPECT_EQ(sceneName(), kStageScenes[stage]);
        ASSERT_EQ(sounds().size(), soundsBefore + 1);
        EXPECT_EQ(sounds().back().file, "Particle_sound.mp3");
        EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ThroughBlack);
        // The Level screen may still be read here: it is the outgoing side of a fade that has only
        // just begun.
        ASSERT_NE(s->level_particle, nullptr);
        EXPECT_EQ(s->level_particle->parent(), s);
        EXPECT_EQ(s->level_particle->zOrder(), 100);
        EXPECT_EQ(s->level_particle->position(), eng::Point(512, 384));
        EXPECT_GT(s->level_particle->description().maxParticles, 0);
        EXPECT_EQ(popups(s), 0);
    }
}

// 4 x 2 x 4 = 32 cases: 12 with a locked stage, one with the popup, and 19 that enter a stage.
INSTANTIATE_TEST_SUITE_P(ProgressAndGate, LevelLocks,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4), ::testing::Values(0, 2),
                                            ::testing::Values(1, 2, 3, 4)));

TEST_F(LevelTest, EnteringAStageFadesForOneSecondWhileTheButtonShrinks) {
    LevelScreen* s = openLevel(2, 0);
    turnTo(1);
    game().tap(kStageX, kStageY);
    game().step();
    const double tapped = game().time();
    // The new scene is already the one named on the frame that handles the tap, while the fade
    // still has its whole second to run.
    EXPECT_EQ(sceneName(), "Cutting_view");
    EXPECT_TRUE(engine().director().inTransition());
    // The outgoing Level screen goes on playing its actions during the fade.
    game().advanceTo(tapped + 0.5);
    EXPECT_NEAR(s->level_btn[2]->scaleX(), 0.8, 0.02);
    while (engine().director().inTransition() && game().time() - tapped < 3)
        game().step();
    EXPECT_NEAR(game().time() - tapped, 1.0, kFrame);
}

// The other pages' stage buttons stand beside the picture, on the strip: a tap there enters nothing.
TEST_F(LevelTest, StageButtonsOfOtherPagesTakeNoTapBesideThePicture) {
    const char* const stages[5] = {"", "Shopping_view", "Cutting_view", "cooking_view", "dress_up"};
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        // The mark 2 opens the gate; with 0, the last page's own button would bring up the popup
        // instead of entering "dress_up".
        openLevel(4, 2);
        turnTo(page);
        for (int other = 0; other < 4; ++other) {
            if (other == page) continue;
            // On page 1, for example, the first stage's button is at 670 - 1024 = -354 and the
            // third's at 1694, both outside a picture 1024 wide.
            tapNow(kStageX + (other - page) * 1024, kStageY);
            EXPECT_EQ(sceneName(), "LevelScreen") << other;
        }
        // The page's own button must still work, which shows that the taps before it were refused
        // for their place and not because input was off.
        tapNow(kStageX, kStageY);
        EXPECT_EQ(sceneName(), stages[page + 1]);
        // Each pass boots the game afresh, so the last one is taken down first. The test framework
        // calls TearDown once more at the end, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(LevelTest, TouchesAreTestedOnTheSqueezedScreen) {
    // Reported before openLevel, so that the scale is known when the game boots.
    activity.reportScale(0.8f);
    LevelScreen* s = openLevel(1, 0);
    game().advance(0.2);
    ASSERT_NEAR(s->scaleY(), 0.8, 1e-6);
    // The screen is squeezed towards its top edge: the shopping button, 262 to 502 high on the layer,
    // shows from 363 to 555; y = 540 lies above it unsqueezed.
    tapNow(kStageX, 540);
    // Undoing the squeeze, y = 540 becomes 768 - (768 - 540) / 0.8 = 483 on the layer, which is
    // within the button's 262 to 502.
    EXPECT_EQ(sceneName(), "Shopping_view");
    EXPECT_EQ(panipuri_levels, 1);
}

// ---- pages --------------------------------------------------------------------------------------------

TEST_F(LevelTest, NextThreeTimesReachesTheLastPageWithInputOffDuringEachSlide) {
    LevelScreen* s = openLevel(4, 0);
    for (int page = 1; page <= 3; ++page) {
        game().tap(kNextX, kNextY);
        game().step();
        const double tapped = game().time();
        // On the frame that handles the tap, input goes off and page_no changes, before the strip
        // has arrived; page_no therefore names the page being slid to.
        EXPECT_FALSE(engine().input().enabled());
        EXPECT_EQ(s->page_no, page);
        // A tap in the middle of the slide is dropped.
        game().advance(0.5);
        tapNow(kNextX, kNextY);
        EXPECT_EQ(s->page_no, page);
        secondsUntilInputOn();
        // Measured from the accepted tap, so a dropped tap that started the slide again or made it
        // longer would show here.
        EXPECT_NEAR(game().time() - tapped, 1.0, kFrame);
        EXPECT_NEAR(s->level_strip->x(), -1024.0 * page, 0.001);
        EXPECT_EQ(s->previous_btn->opacity(), 255);
        EXPECT_EQ(s->next_btn->opacity(), page == 3 ? 150 : 255);
        EXPECT_NEAR(s->next_btn->scaleX(), 1.0, 0.001);
        game().step();
    }
    // Next on the last page does nothing.
    const size_t soundsBefore = sounds().size();
    tapNow(kNextX, kNextY);
    game().advance(1.0);
    EXPECT_EQ(s->page_no, 3);
    EXPECT_NEAR(s->level_strip->x(), -3072, 0.001);
    // A refused press makes no sound and, as the next line checks, does not leave input off.
    EXPECT_EQ(sounds().size(), soundsBefore);
    EXPECT_TRUE(engine().input().enabled());
    // Seven taps were made: three accepted, three dropped during slides and one refused on the
    // last page. Only the accepted ones sound.
    std::vector<std::string> taps(3, "Tap.mp3");
    EXPECT_EQ(soundFiles(), taps);
}

TEST_F(LevelTest, PreviousSlidesBackAndDoesNothingOnTheFirstPage) {
    LevelScreen* s = openLevel(4, 0);
    tapNow(kPreviousX, kPreviousY);
    game().advance(1.0);
    EXPECT_EQ(s->page_no, 0);
    EXPECT_NEAR(s->level_strip->x(), 0, 0.001);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(engine().input().enabled());

    turnTo(2);
    tapNow(kPreviousX, kPreviousY);
    EXPECT_FALSE(engine().input().enabled());
    game().advance(0.5);
    // Half-way through the slide, and the button half-way through its press.
    EXPECT_NEAR(s->level_strip->x(), -2048 + 512, 1024 * 2 * kFrame);
    EXPECT_NEAR(s->previous_btn->scaleX(), 0.9, 0.01);
    // With the half second above this makes 1.1 s, enough for the one-second slide to end and
    // input to come back.
    game().advance(0.6);
    EXPECT_EQ(s->page_no, 1);
    EXPECT_NEAR(s->level_strip->x(), -1024, 0.001);
    EXPECT_EQ(s->previous_btn->opacity(), 255);
    EXPECT_EQ(s->next_btn->opacity(), 255);
    tapNow(kPreviousX, kPreviousY);
    game().advance(1.1);
    EXPECT_EQ(s->page_no, 0);
    EXPECT_EQ(s->previous_btn->opacity(), 150);
    EXPECT_NEAR(s->level_strip->x(), 0, 0.001);
}

TEST_F(LevelTest, PageAndHomeTapsAreStillTestedInTheStripsCoordinates) {
    LevelScreen* s = openLevel(4, 0);
    turnTo(1);
    tapNow(kNextX, kNextY);
    // The slide has not started yet: the strip is at -1024, so the point is one page further on.
    EXPECT_NEAR(s->touch_point.x, kNextX + 1024, 0.001);
    EXPECT_NEAR(s->touch_point.y, kNextY, 0.001);
    game().advance(1.0);

    tapNow(kHomeX, kHomeY);
    // home_btn is not on the strip, yet its tap is turned into the strip's coordinates too: on
    // page 2 the strip is at -2048, so x is 81 + 2048 = 2129.
    EXPECT_NEAR(s->touch_point.x, kHomeX + 2048, 0.001);
    EXPECT_NEAR(s->touch_point.y, kHomeY, 0.001);
}

TEST_F(LevelTest, HomeGoesToTheMainScreenThroughAOneSecondProgressTransition) {
    LevelScreen* s = openLevel(1, 0);
    game().tap(kHomeX, kHomeY);
    game().step();
    const double tapped = game().time();
    EXPECT_EQ(sceneName(), "MainScreen");
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::GrowFromCentre);
    ASSERT_FALSE(sounds().empty());
    // Looks at the first sound, so anything the main screen may play afterwards does not matter.
    EXPECT_EQ(sounds().front().file, "done.mp3");
    game().advanceTo(tapped + 0.5);
    EXPECT_NEAR(s->home_btn->scaleX(), 0.8, 0.01);
    while (engine().director().inTransition() && game().time() - tapped < 3)
        game().step();
    EXPECT_NEAR(game().time() - tapped, 1.0, kFrame);
    // Leaving by the home button chooses no stage, so the number stays 0.
    EXPECT_EQ(panipuri_levels, 0);
}

TEST_F(LevelTest, BackKeyFadesToTheMainScreenButNotDuringASlide) {
    openLevel(4, 0);
    tapNow(kNextX, kNextY);
    // The slide has just begun and input is off, so this key press is dropped; it is not kept for
    // later, or the screen would change before the second press.
    game().back();
    game().step();
    EXPECT_EQ(sceneName(), "LevelScreen");
    game().advance(1.0);
    game().back();
    game().step();
    EXPECT_EQ(sceneName(), "MainScreen");
    // The back key leaves by a fade, unlike the home button, which uses GrowFromCentre.
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ThroughBlack);
}

}  // namespace
