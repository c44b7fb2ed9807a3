// The Shopping stage: where a touch that leaves the shop (ended or cancelled) leaves `touch_location`.
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#include "stages/shopping/shopping_view.h"
#include "tests/support/game_test.h"

namespace {

constexpr eng::Point kHomeOfGood2{150, 367};
constexpr eng::Point kCloseButton{671, 603};
// Where the finger drags good 2 to, on the layer: clear of the trolley.
constexpr eng::Point kDraggedTo{450, 620};

class ShoppingReviewTest : public gametest::GameTest {
protected:
    Shopping_view* enter(float factor) {
        activity.reportScale(factor);
        return bootIntoStage<Shopping_view>(1, 1);
    }
};

// A touch that ends or is cancelled stores its point in the engine's coordinates only, like the end of a
// touch; the began and moved phases store it in the layer's own. Under the squeeze the two differ.
TEST_F(ShoppingReviewTest, TouchThatLeavesStoresItsPointInEngineCoordinates) {
    struct Case {
        const char* name;
        float factor;
        bool cancel;
    };
    const std::vector<Case> cases = {
        {"ended", 1.0f, false},
        {"ended, squeezed", 0.8f, false},
        {"cancelled", 1.0f, true},
        {"cancelled, squeezed", 0.8f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shopping_view* s = enter(c.factor);
        ASSERT_NE(s, nullptr);
        game().advance(1.1);
        ASSERT_NEAR(s->scaleY(), c.factor, 1e-6);
        // Design points of layer points, through the squeeze.
        const eng::Point close = s->localToWorld(kCloseButton);
        const eng::Point down = s->localToWorld(kHomeOfGood2);
        const eng::Point dragged = s->localToWorld(kDraggedTo);
        game().tap(close.x, close.y);
        game().step(2);
        game().advance(0.6);
        ASSERT_EQ(s->list_layer->scaleX(), 0);

        game().down(down.x, down.y);
        game().step();
        ASSERT_EQ(s->selected_item, 2);
        game().move(dragged.x, dragged.y);
        game().step();
        EXPECT_NEAR(s->touch_location.x, kDraggedTo.x, 1e-3);
        EXPECT_NEAR(s->touch_location.y, kDraggedTo.y, 1e-3);

        eng::Point expected;
        if (c.cancel) {
            // A cancel carries the point where the touch began.
            game().cancel();
            expected = down;
        } else {
            game().up(dragged.x, dragged.y);
            expected = dragged;
        }
        game().step(2);
        EXPECT_NEAR(s->touch_location.x, expected.x, 1e-3);
        EXPECT_NEAR(s->touch_location.y, expected.y, 1e-3);
        eng::Sprite* good = s->item_sprites[2];
        if (c.cancel) {
            // Still picked, where the finger left it.
            EXPECT_EQ(countLogged("touch cancelled"), 1);
            EXPECT_EQ(s->goodState(2), Shopping_view::GoodState::Picked);
            EXPECT_NEAR(good->x(), kDraggedTo.x, 1e-3);
            EXPECT_NEAR(good->y(), kDraggedTo.y, 1e-3);
        } else {
            EXPECT_EQ(s->goodState(2), Shopping_view::GoodState::OnShelf);
            EXPECT_NEAR(good->x(), kHomeOfGood2.x, 1e-3);
            EXPECT_NEAR(good->y(), kHomeOfGood2.y, 1e-3);
        }
        TearDown();
    }
}

}  // namespace
