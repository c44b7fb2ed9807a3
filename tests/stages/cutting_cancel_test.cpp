// The Cutting stage's touch point: every phase of a touch rewrites it, a cancelled touch included.
#include <string>

#include "app/shared_state.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#include "stages/cutting/cutting_view.h"
#include "tests/support/game_test.h"

namespace {

class CuttingReviewTest : public gametest::GameTest {
protected:
    Cutting_view* enter() { return bootIntoStage<Cutting_view>(2, 2); }
};

TEST_F(CuttingReviewTest, CancelledTouchRewritesTheTouchPoint) {
    Cutting_view* s = enter();
    ASSERT_NE(s, nullptr);
    game().down(300, 500);
    game().step();
    game().move(320, 510);
    game().step();
    ASSERT_NEAR(s->touch_location.x, 320, 0.001);
    // The driver reports a cancel at the point where the touch began.
    game().cancel();
    game().step();
    EXPECT_EQ(countLogged("touch cancelled"), 1);
    EXPECT_NEAR(s->touch_location.x, 300, 0.001);
    EXPECT_NEAR(s->touch_location.y, 500, 0.001);
    EXPECT_EQ(s->selected_item, 0);
}

TEST_F(CuttingReviewTest, CancelledTouchPointIsInTheSqueezedLayersCoordinates) {
    activity.reportScale(0.8f);
    Cutting_view* s = enter();
    ASSERT_NE(s, nullptr);
    game().advance(0.2);
    ASSERT_NEAR(s->scaleY(), 0.8, 1e-6);
    game().down(700, 600);
    game().step();
    game().move(710, 650);
    game().step();
    game().cancel();
    game().step();
    // Squeezed about the top edge: screen y 600 lies (768 - 600) / 0.8 = 210 below the layer's top.
    EXPECT_NEAR(s->touch_location.x, 700, 0.001);
    EXPECT_NEAR(s->touch_location.y, 768 - 210, 0.01);
}

}  // namespace
