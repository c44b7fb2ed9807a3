// The touch point of the Cutting and Serving stages: every phase of a touch rewrites it in the layer's own
// coordinates, a cancelled touch included.
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#include "stages/cutting/cutting_view.h"
#include "stages/serving/dress_up.h"
#include "tests/support/game_test.h"

namespace {

enum class Stage { Cutting, Serving };

const std::vector<Stage> kStages = {Stage::Cutting, Stage::Serving};

const char* nameOf(Stage stage) {
    return stage == Stage::Cutting ? "Cutting" : "Serving";
}

class CancelledTouchPointTest : public gametest::GameTest {
protected:
    // Enters the stage; answers its layer and points `point` at its touch point.
    eng::Layer* enter(Stage stage) {
        if (stage == Stage::Cutting) {
            Cutting_view* s = bootIntoStage<Cutting_view>(2, 2);
            point = &s->touch_location;
            return s;
        }
        dress_up* s = bootIntoStage<dress_up>(4, 4);
        point = &s->touch_location;
        return s;
    }
    // Nothing of the stage was touched.
    void expectUntouched(Stage stage) const {
        if (stage == Stage::Cutting)
            EXPECT_EQ(screen<Cutting_view>()->selected_item, 0);
        else
            EXPECT_EQ(screen<dress_up>()->current_puri, 1);
    }

    const eng::Point* point = nullptr;
};

TEST_F(CancelledTouchPointTest, CancelledTouchRewritesTheTouchPoint) {
    for (Stage stage : kStages) {
        SCOPED_TRACE(nameOf(stage));
        ASSERT_NE(enter(stage), nullptr);
        game().down(300, 500);
        game().step();
        game().move(320, 510);
        game().step();
        ASSERT_NEAR(point->x, 320, 0.001);
        // The driver reports a cancel at the point where the touch began.
        game().cancel();
        game().step();
        EXPECT_EQ(countLogged("touch cancelled"), 1);
        EXPECT_NEAR(point->x, 300, 0.001);
        EXPECT_NEAR(point->y, 500, 0.001);
        expectUntouched(stage);
        TearDown();
    }
}

TEST_F(CancelledTouchPointTest, CancelledTouchPointIsInTheSqueezedLayersCoordinates) {
    for (Stage stage : kStages) {
        SCOPED_TRACE(nameOf(stage));
        activity.reportScale(0.8f);
        eng::Layer* s = enter(stage);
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
        EXPECT_NEAR(point->x, 700, 0.001);
        EXPECT_NEAR(point->y, 768 - 210, 0.01);
        TearDown();
    }
}

}  // namespace
