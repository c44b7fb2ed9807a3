// The Rate-us popup over the Level screen: rating opens the serving stage's gate, closing leaves it shut.
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#include "levels/level_screen.h"
#include "screens/rate_us_popup.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

constexpr double kStageX = 670, kStageY = 382;
// The popup's buttons at 1024 x 768.
constexpr double kRateX = 390.86, kRateY = 293.40;
constexpr double kCloseX = 642.45, kCloseY = 293.40;

class RateUsTest : public gametest::GameTest {
protected:
    // A Level screen with every stage unlocked and the gate shut, turned to the serving stage's page.
    LevelScreen* openServingPage() {
        boot();
        engine().store().setInteger("panipuri_level", 4);
        engine().director().switchTo(LevelScreen::createScene(engine()));
        game().step();
        for (int p = 0; p < 3; ++p) {
            tapNow(956, 75);
            game().advance(1.0);
        }
        return screen<LevelScreen>();
    }
    void tapNow(double x, double y) {
        game().tap(x, y);
        game().step(2);
    }
    std::vector<Rate_Us_Popup_screen*> popups(const LevelScreen* level) const {
        std::vector<Rate_Us_Popup_screen*> out;
        for (eng::Node* child : level->children())
            if (auto* p = dynamic_cast<Rate_Us_Popup_screen*>(child)) out.push_back(p);
        return out;
    }
    Rate_Us_Popup_screen* openPopup(LevelScreen* level) {
        tapNow(kStageX, kStageY);
        auto all = popups(level);
        return all.empty() ? nullptr : all.back();
    }
    int calls(const std::string& method) const {
        int n = 0;
        for (const auto& c : activityCalls())
            n += c == method;
        return n;
    }
    static std::vector<eng::Node*> shown(Rate_Us_Popup_screen* p) {
        return {p->rate_bg_menu, p->rate_popup_sprite, p->rate_title_sprite, p->rate_item,
                p->rate_close_item};
    }
};

TEST_F(RateUsTest, BuildsThePanelOverTheWholeWindow) {
    LevelScreen* level = openServingPage();
    Rate_Us_Popup_screen* p = openPopup(level);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->zOrder(), 10000);
    EXPECT_EQ(p->win_size, eng::Size(1024, 768));
    struct Placed {
        eng::Node* node;
        double x, y;
    };
    const std::vector<Placed> nodes = {{p->rate_bg_menu, 512, 384},
                                       {p->rate_popup_sprite, 512, 384},
                                       {p->rate_title_sprite, 513.330607, 449.143021},
                                       {p->rate_menu, 390.858520, 293.398819},
                                       {p->rate_close_menu, 642.447469, 293.398819}};
    for (const Placed& n : nodes) {
        EXPECT_EQ(n.node->parent(), p);
        EXPECT_NEAR(n.node->x(), n.x, 0.001);
        EXPECT_NEAR(n.node->y(), n.y, 0.001);
    }
    EXPECT_EQ(p->rate_bg_item->tag(), 1000);
    EXPECT_EQ(p->rate_item->tag(), 2000);
    EXPECT_EQ(p->rate_close_item->tag(), 3000);
    EXPECT_NEAR(p->rate_close_item->scaleX(), 0.7, 1e-9);
    EXPECT_NEAR(p->rate_close_menu->scaleX(), 1, 1e-9);
    // The rate button pulses: 0.9, down to 0.7 in 0.8 s, up to 0.75 in 0.8 s, and again.
    const double opened = game().time() - kFrame;
    game().advanceTo(opened + 0.8);
    EXPECT_NEAR(p->rate_item->scaleX(), 0.7, 0.002);
    game().advanceTo(opened + 1.6);
    EXPECT_NEAR(p->rate_item->scaleY(), 0.75, 0.002);
    game().advanceTo(opened + 2.4);
    EXPECT_NEAR(p->rate_item->scaleX(), 0.7, 0.002);
}

TEST_F(RateUsTest, TheBackdropKeepsTouchesOffTheLevelScreen) {
    LevelScreen* level = openServingPage();
    openPopup(level);
    const size_t soundsBefore = sounds().size();
    // Previous lies under the backdrop: nothing turns, nothing sounds.
    tapNow(350, 75);
    EXPECT_EQ(level->page_no, 3);
    EXPECT_EQ(sounds().size(), soundsBefore);
    EXPECT_EQ(popups(level).size(), 1u);
}

TEST_F(RateUsTest, RateStoresTheMarkAtOnceAndOpensTheGateForTheNextTap) {
    LevelScreen* level = openServingPage();
    Rate_Us_Popup_screen* p = openPopup(level);
    ASSERT_NE(p, nullptr);
    const int flushesBefore = flushes();
    game().tap(kRateX, kRateY);
    game().step(2);
    const double rated = game().time();
    EXPECT_EQ(storedInteger("chack_lock_level"), 2);
    EXPECT_EQ(storeWrites().back(), (std::pair<std::string, long long>{"chack_lock_level", 2}));
    EXPECT_EQ(flushes(), flushesBefore + 1);
    EXPECT_EQ(get_rateus_item, 2);
    EXPECT_EQ(calls("rateUs"), 1);
    EXPECT_EQ(soundFiles().back(), "Tap.mp3");

    // Still shown for a second, then out of the window.
    game().advanceTo(rated + 1.0 - 2 * kFrame);
    for (eng::Node* n : shown(p))
        EXPECT_LT(n->x(), 1000);
    game().advanceTo(rated + 1.0 + kFrame);
    for (eng::Node* n : shown(p))
        EXPECT_EQ(n->position(), eng::Point(3000, 3000));
    // The lock picture stays for this visit, but the serving stage opens.
    EXPECT_NEAR(level->lock_sprite->x(), 3672, 0.001);
    tapNow(kStageX, kStageY);
    EXPECT_EQ(sceneName(), "dress_up");
    EXPECT_EQ(panipuri_levels, 4);
    EXPECT_EQ(soundFiles().back(), "Particle_sound.mp3");
}

TEST_F(RateUsTest, RatingTwiceWithinTheSecondCallsTheActivityTwice) {
    LevelScreen* level = openServingPage();
    Rate_Us_Popup_screen* p = openPopup(level);
    tapNow(kRateX, kRateY);
    game().advance(0.4);
    tapNow(kRateX, kRateY);
    EXPECT_EQ(calls("rateUs"), 2);
    int marks = 0;
    for (const auto& w : storeWrites())
        marks += w.first == "chack_lock_level";
    EXPECT_EQ(marks, 2);
    game().advance(1.0);
    for (eng::Node* n : shown(p))
        EXPECT_EQ(n->position(), eng::Point(3000, 3000));
}

TEST_F(RateUsTest, CloseHidesAtOnceAndTheNextGatedTapMakesANewPopup) {
    LevelScreen* level = openServingPage();
    Rate_Us_Popup_screen* first = openPopup(level);
    ASSERT_NE(first, nullptr);
    const size_t writes = storeWrites().size();
    tapNow(kCloseX, kCloseY);
    for (eng::Node* n : shown(first))
        EXPECT_EQ(n->position(), eng::Point(2000, 2000));
    EXPECT_EQ(soundFiles().back(), "Tap.mp3");
    EXPECT_EQ(storeWrites().size(), writes);
    EXPECT_EQ(get_rateus_item, 1);
    EXPECT_EQ(calls("rateUs"), 0);

    Rate_Us_Popup_screen* second = openPopup(level);
    EXPECT_EQ(sceneName(), "LevelScreen");
    ASSERT_EQ(popups(level).size(), 2u);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->rate_popup_sprite->position(), eng::Point(512, 384));
    EXPECT_EQ(first->rate_popup_sprite->position(), eng::Point(2000, 2000));
}

// A closed popup stays in the Level screen but listens no more: after two closed popups the back key is
// handled by the open popup, if any, and the Level screen, once each. (The Level screen's own back key
// builds a Main screen of its own, so with a popup open two are built; only the last one asked enters.)
TEST_F(RateUsTest, AClosedPopupListensNoMore) {
    struct Case {
        bool thirdOpen;
        int backLines, mainScreens;
    };
    for (const Case& c : {Case{true, 1, 2}, Case{false, 0, 1}}) {
        SCOPED_TRACE(c.thirdOpen ? "a third popup open" : "no popup open");
        LevelScreen* level = openServingPage();
        for (int i = 0; i < 2; ++i) {
            ASSERT_NE(openPopup(level), nullptr);
            tapNow(kCloseX, kCloseY);
        }
        if (c.thirdOpen) {
            ASSERT_NE(openPopup(level), nullptr);
        }
        const int moreGames = calls("moreGames");
        game().back();
        game().step(2);
        EXPECT_EQ(countLogged("You pressed back button"), c.backLines);
        EXPECT_EQ(calls("moreGames") - moreGames, c.mainScreens);  // one per Main screen built
        EXPECT_EQ(sceneName(), "MainScreen");
    }
}

// A rated popup listens no more once it has hidden itself, a second later.
TEST_F(RateUsTest, ARatedPopupListensNoMoreOnceHidden) {
    LevelScreen* level = openServingPage();
    ASSERT_NE(openPopup(level), nullptr);
    tapNow(kRateX, kRateY);
    game().advance(1.1);
    const int moreGames = calls("moreGames");
    game().back();
    game().step(2);
    EXPECT_EQ(countLogged("You pressed back button"), 0);
    EXPECT_EQ(calls("moreGames") - moreGames, 1);
}

TEST_F(RateUsTest, BackKeyEndsOnTheMainScreenThroughTheLevelScreensFade) {
    LevelScreen* level = openServingPage();
    openPopup(level);
    game().back();
    game().step();
    const double pressed = game().time();
    EXPECT_EQ(countLogged("You pressed back button"), 1);
    EXPECT_EQ(sceneName(), "MainScreen");
    ASSERT_TRUE(engine().director().inTransition());
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ThroughBlack);
    while (engine().director().inTransition() && game().time() - pressed < 3)
        game().step();
    EXPECT_NEAR(game().time() - pressed, 1.0, kFrame);
    EXPECT_EQ(sceneName(), "MainScreen");
}

TEST_F(RateUsTest, ARatedPlayerFindsTheGateOpenOnTheNextVisit) {
    LevelScreen* level = openServingPage();
    openPopup(level);
    tapNow(kRateX, kRateY);
    engine().director().switchTo(LevelScreen::createScene(engine()));
    get_rateus_item = 1;  // as at a new start of the app
    game().step(2);
    EXPECT_EQ(get_rateus_item, 2);
    EXPECT_EQ(screen<LevelScreen>()->lock_sprite->position(), eng::Point(2000, 2000));
}

}  // namespace
