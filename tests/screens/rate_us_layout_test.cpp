// The Rate-us popup's layout to the last bit: the portrait factors W / 768 and H / 1024 are single
// precision, the constants double, and every product is kept as a float.
#include <vector>

#include "engine/scene/director.h"
#include "screens/rate_us_popup.h"
#include "tests/support/game_test.h"

namespace {

class RateUsLayoutTest : public gametest::GameTest {};

TEST_F(RateUsLayoutTest, PanelPositionsAreFloatFactorsTimesDoubleConstants) {
    boot();
    eng::Scene* scene = eng::newScene(engine());
    Rate_Us_Popup_screen* p = Rate_Us_Popup_screen::create(engine());
    ASSERT_NE(p, nullptr);
    scene->add(p, 10000);
    engine().director().switchTo(scene);

    const float fx = 1024.0f / 768;  // 1.33333337f, not the double 4/3
    const float fy = 768.0f / 1024;
    struct Placed {
        eng::Node* node;
        double cx, cy;
    };
    const std::vector<Placed> nodes = {{p->rate_bg_menu, 384, 512},
                                       {p->rate_popup_sprite, 384, 512},
                                       {p->rate_title_sprite, 384.997955, 598.857361},
                                       {p->rate_menu, 293.14389, 391.198425},
                                       // The one where a double factor lands one float step lower.
                                       {p->rate_close_menu, 481.835602, 391.198425}};
    for (const Placed& n : nodes) {
        EXPECT_EQ(n.node->x(), static_cast<float>(fx * n.cx)) << n.cx;
        EXPECT_EQ(n.node->y(), static_cast<float>(fy * n.cy)) << n.cy;
    }
    EXPECT_EQ(p->rate_close_menu->x(), 642.44751f);
}

}  // namespace
