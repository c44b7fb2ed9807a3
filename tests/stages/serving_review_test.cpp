// The serving stage, cases the main suite leaves open: the two portions come back at their own scales for
// every later puri, and hint 1 no longer shows once the last puri has been eaten.
#include "app/shared_state.h"
#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/store.h"
#include "stages/serving/dress_up.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

constexpr eng::Vec2 kMixBowl{194, 289};
constexpr eng::Vec2 kTopping{792, 226};
constexpr eng::Vec2 kSpatula{683, 393};
constexpr eng::Vec2 kPuri[5] = {{}, {423, 283}, {533, 288}, {427, 228}, {533, 225}};
constexpr eng::Vec2 kDecoTarget[5] = {{}, {432, 304}, {542, 310}, {433, 247}, {541, 242}};
constexpr eng::Vec2 kMixDecoHome{190, 337};
constexpr eng::Vec2 kSavDecoHome{809, 229};

class ServingReviewTest : public gametest::GameTest {
protected:
    dress_up* enter() {
        boot();
        eng::KeyValueStore::getInstance()->setIntegerForKey("panipuri_level", 4);
        panipuri_levels = 4;
        eng::Director::instance().replaceScene(dress_up::createScene());
        game().step();
        return screen<dress_up>();
    }
    double tapAt(eng::Vec2 p) {
        game().tap(p.x, p.y);
        game().step();
        return game().time();
    }
    void waitForInput(double limit = 8) {
        const double since = game().time();
        while (!eng::EventDispatcher::instance().isEnabled() && game().time() - since < limit)
            game().step();
    }
    static void expectAt(const eng::Node* node, eng::Vec2 p, const char* what, int k) {
        EXPECT_NEAR(node->getPositionX(), p.x, 0.001) << what << " puri " << k;
        EXPECT_NEAR(node->getPositionY(), p.y, 0.001) << what << " puri " << k;
    }
};

// After the first puri the portions are hidden (scale 0) and back on their bowls; each later tap of the
// mix bowl and of the topping must give its portion its scale again before it flies.
TEST_F(ServingReviewTest, EveryPuriGetsBothPortionsAtTheirScales) {
    dress_up* s = enter();
    for (int k = 1; k <= 4; ++k) {
        ASSERT_EQ(s->current_puri, k);
        if (k > 1) {
            EXPECT_DOUBLE_EQ(s->mix_deco_sprite->getScale(), 0) << k;
            EXPECT_DOUBLE_EQ(s->sav_deco_sprite->getScale(), 0) << k;
            expectAt(s->mix_deco_sprite, kMixDecoHome, "filling before", k);
            expectAt(s->sav_deco_sprite, kSavDecoHome, "topping before", k);
        }
        tapAt(kMixBowl);
        EXPECT_DOUBLE_EQ(s->mix_deco_sprite->getScale(), 0.7) << k;
        game().advance(1.0);
        expectAt(s->mix_deco_sprite, kDecoTarget[k], "filling landed", k);
        waitForInput();
        tapAt(kTopping);
        EXPECT_DOUBLE_EQ(s->sav_deco_sprite->getScale(), 1) << k;
        EXPECT_DOUBLE_EQ(s->mix_deco_sprite->getScale(), 0.7) << k;
        game().advance(1.0);
        expectAt(s->sav_deco_sprite, kDecoTarget[k], "topping landed", k);
        waitForInput();
        tapAt(kSpatula);
        waitForInput();
        EXPECT_EQ(s->puri_sprites[k]->getFileName(), "water_puri.png") << k;
        tapAt(kPuri[k]);
        if (k < 4) waitForInput();
    }
}

// Hint 1 comes back 1 s after each of the first three puris is eaten, but not after the fourth: the scene
// keeps running its actions through the 1 s fade, and the hint stays hidden all that time.
TEST_F(ServingReviewTest, HintOneReturnsAfterEachPuriButTheLast) {
    dress_up* s = enter();
    for (int k = 1; k <= 4; ++k) {
        for (eng::Vec2 p : {kMixBowl, kTopping, kSpatula}) {
            tapAt(p);
            waitForInput();
        }
        const double t = tapAt(kPuri[k]);
        game().advanceTo(t + 2 - kFrame);
        EXPECT_DOUBLE_EQ(s->hint_sprites[1]->getScale(), 0) << k;
        if (k < 4) {
            game().advanceTo(t + 2 + 0.01 + 2 * kFrame);
            EXPECT_DOUBLE_EQ(s->hint_sprites[1]->getScale(), 1) << k;
            waitForInput();
            continue;
        }
        // goto_level runs at 2 s; sample the outgoing scene through its fade.
        for (double at : {2.1, 2.5, 2.9}) {
            game().advanceTo(t + at);
            ASSERT_TRUE(eng::Director::instance().isInTransition()) << at;
            EXPECT_DOUBLE_EQ(s->hint_sprites[1]->getScale(), 0) << at;
        }
    }
}

}  // namespace
