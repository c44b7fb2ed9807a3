// Every hint of every stage lands on what it points at: played through each stage as a child would, at
// the moment each hint is shown, the box of the object it means lies within 30 points of the hint's
// centre, over the whole of the hint's hop. A ring that stands for a plateful (the dough balls, the
// rolled puris, the filled puris) sits on the plate.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input/input_router.h"
#include "stages/cooking/cooking_view.h"
#include "stages/cutting/cutting_view.h"
#include "stages/serving/dress_up.h"
#include "stages/shopping/shopping_view.h"
#include "tests/support/game_test.h"

namespace {

constexpr double kReach = 30;
// A hint hops once every 0.7 s.
constexpr double kHop = 0.7;

// How far a point lies from a box: 0 inside it.
double distance(eng::Point p, const eng::Box& box) {
    const double dx = std::max({box.minX() - p.x, 0.0, p.x - box.maxX()});
    const double dy = std::max({box.minY() - p.y, 0.0, p.y - box.maxY()});
    return std::hypot(dx, dy);
}

// One hint as the player meets it: the hint, and the object it points at.
struct Sighting {
    std::string what;
    const eng::Sprite* hint;
    std::function<const eng::Sprite*()> target;
};

class HintTargetsTest : public gametest::GameTest {
protected:
    void stepUntil(const std::function<bool()>& done, double max = 20) {
        const double start = game().time();
        while (!done() && game().time() - start < max)
            game().step();
    }
    void untilInputOn() {
        stepUntil([this] { return inputOn(); });
    }
    // Steps until the hint is shown at its full size and the target can be tapped, then follows the hint
    // through one hop: answers the farthest its centre came from the target's box (-1 if it never showed).
    double farthestOverHop(const Sighting& s) {
        const auto shown = [&] { return s.hint->visible() && s.hint->scale() >= 0.999 && inputOn(); };
        stepUntil(shown);
        if (!shown()) return -1;
        double farthest = 0;
        const double start = game().time();
        while (game().time() - start < kHop) {
            farthest = std::max(farthest, distance(s.hint->position(), s.target()->box()));
            game().step();
        }
        return farthest;
    }
    void expectOnTarget(const Sighting& s) {
        const double d = farthestOverHop(s);
        EXPECT_GE(d, 0) << s.what << ": the hint never showed";
        EXPECT_LE(d, kReach) << s.what << ": the hint's centre is " << d << " points from its target";
    }
    void tap(eng::Point p) {
        game().tap(p.x, p.y);
        game().advance(0.05);
    }
    void tapWhenReady(eng::Point p) {
        untilInputOn();
        game().advance(0.2);
        tap(p);
    }
    // Presses on `from` and drags towards `to` until `item` is spent (dropped on its target).
    void drag(eng::Point from, eng::Point to, const eng::Sprite* item) {
        game().down(from.x, from.y);
        game().step();
        for (int i = 1; i <= 30 && item->opacity() == 255; ++i) {
            const double f = i / 30.0;
            game().move(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
            game().step();
        }
        game().up(to.x, to.y);
        game().step();
    }
    // Where the moving hint hand starts a cycle and where it ends it, each against its target.
    void expectHandPath(const eng::Sprite* hand, const eng::Sprite* from, const eng::Sprite* to,
                        const std::string& what) {
        // A whole cycle: from its full size on, the next time it shows.
        stepUntil([&] { return hand->visible() && hand->scale() > 0.39; });
        stepUntil([&] { return !hand->visible(); });
        stepUntil([&] { return hand->visible(); });
        ASSERT_TRUE(hand->visible()) << what;
        EXPECT_LE(distance(hand->position(), from->box()), kReach) << what << ", where it starts";
        eng::Point last = hand->position();
        while (hand->visible()) {
            last = hand->position();
            game().step();
        }
        EXPECT_LE(distance(last, to->box()), kReach) << what << ", where it ends";
    }
};

TEST_F(HintTargetsTest, ShoppingHandDragsAGoodFromTheShelfIntoTheTrolley) {
    Shopping_view* s = bootIntoStage<Shopping_view>(1, 1);
    expectHandPath(s->hint_hand, s->item_sprites[6], s->trolley_back, "the hint hand");
}

TEST_F(HintTargetsTest, CuttingRingSitsOnTheFirstBowl) {
    Cutting_view* s = bootIntoStage<Cutting_view>(2, 2);
    expectOnTarget({"the ring over the tomatoes", s->hint_sprite, [s] { return s->bowl_item[1]; }});
}

TEST_F(HintTargetsTest, CookingHintsSitOnWhatIsTappedNext) {
    cooking_view* s = bootIntoStage<cooking_view>(3, 3);
    game().advance(3.1);  // the flour bag is in its place
    expectHandPath(s->hint_hand, s->flour_pack, s->dough_bowl_back, "the hint hand");

    const eng::Point rest{177, 129};
    const eng::Point bowl{621, 300};
    drag(rest, bowl, s->flour_pack);
    untilInputOn();
    game().advance(1.1);
    drag(rest, bowl, s->salt_pack);
    untilInputOn();
    game().advance(1.1);
    drag(rest, bowl, s->water_jug);
    untilInputOn();
    game().advance(2.1);
    drag({900, 139}, bowl, s->kneading_machine);

    const eng::Point balls[5] = {{}, {100, 222}, {185, 223}, {82, 173}, {178, 174}};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("dough ball " + std::to_string(k));
        expectOnTarget(
            {"the ring over the plate of dough balls", s->hint_sprite_1, [s] { return s->dough_plate; }});
        tapWhenReady(balls[k]);
        expectOnTarget({"the ring over the rolling pin", s->hint_sprite_2, [s] { return s->rolling_pin; }});
        tapWhenReady({556, 270});
    }

    untilInputOn();
    game().advance(3.1);
    expectOnTarget({"the ring over the oil bottle", s->hint_sprite_1, [s] { return s->oil_bottle; }});
    tap({697, 335});
    expectOnTarget({"the ring by the stove's knob", s->hint_sprite_2, [s] { return s->stove_knob; }});
    tapWhenReady({490, 152});

    const eng::Point puris[5] = {{}, {829, 231}, {917, 231}, {814, 183}, {910, 184}};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("rolled puri " + std::to_string(k));
        expectOnTarget(
            {"the ring over the plate of rolled puris", s->hint_sprite_1, [s] { return s->fried_plate; }});
        tapWhenReady(puris[k]);
        expectOnTarget({"the ring over the spatula", s->hint_sprite_2, [s] { return s->spatula_sprite; }});
        tapWhenReady({504, 437});
        game().advance(6.2);
    }
}

TEST_F(HintTargetsTest, ServingHintsSitOnEveryStepOfEveryPuri) {
    dress_up* s = bootIntoStage<dress_up>(4, 4);
    const eng::Point puris[5] = {{}, {423, 283}, {533, 288}, {427, 228}, {533, 225}};
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("puri " + std::to_string(k));
        expectOnTarget({"the ring over the filling", s->hint_sprites[1], [s] { return s->mix_bowl_sprite; }});
        tapWhenReady({194, 289});
        expectOnTarget({"the ring over the sev", s->hint_sprites[3], [s] { return s->sav_sprite; }});
        tapWhenReady({792, 226});
        expectOnTarget({"the ring over the spoon", s->hint_sprites[2], [s] { return s->spatula_sprite; }});
        tapWhenReady({683, 393});
        expectOnTarget(
            {"the ring over the plate of puris", s->hint_sprites[4], [s] { return s->puri_plate_sprite; }});
        tapWhenReady(puris[k]);
    }
}

}  // namespace
