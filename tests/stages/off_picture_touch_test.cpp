// Touches beside the picture, in every phase of every stage: the items that wait out of sight until their
// turn (the rolling pin, the kneading machine, the oil bottle, the salt and the jug) take none of them, no
// step is taken out of its order, and the stage still plays to its end.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "stages/cooking/cooking_view.h"
#include "stages/cutting/cutting_view.h"
#include "stages/serving/dress_up.h"
#include "stages/shopping/shopping_view.h"
#include "tests/support/game_test.h"

namespace {

// One step of play: wait `before`, then until input is on, then `after`, then tap `from` (or drag from it
// to `to`).
struct Step {
    double before;
    double after;
    eng::Point from;
    bool drag = false;
    eng::Point to = {};
};

// Off the 1024 x 768 picture: on the items waiting beside it, and above and below it.
constexpr eng::Point kOffTaps[] = {
    {-230, 200},               // the rolling pin's waiting place
    {-323, 129},               // where the flour, the salt and the jug wait
    {-100, 300}, {1100, 129},  // the kneading machine's waiting place
    {1180, 300},               // the oil bottle's
    {1200, 414}, {1100, 400}, {512, -30}, {512, 800},
};
// Drags from beside the picture onto it: onto the mixing bowl, the board, the trolley and the middle.
struct Drag {
    eng::Point from, to;
};
constexpr Drag kOffDrags[] = {
    {{1100, 129}, {621, 300}}, {{-323, 129}, {621, 300}}, {{-230, 200}, {556, 270}},
    {{-100, 367}, {787, 297}}, {{1180, 300}, {512, 384}}, {{512, 800}, {512, 384}},
};

class OffPictureTouchTest : public gametest::GameTest {
protected:
    void untilInputOn(double limit = 20) {
        const double end = game().time() + limit;
        while (!inputOn() && game().time() < end)
            game().step();
    }

    // Every off-picture tap and drag, one after the other.
    void touchBesideThePicture() {
        for (const eng::Point p : kOffTaps) {
            game().tap(p.x, p.y);
            game().step(3);
        }
        for (const Drag& d : kOffDrags) {
            game().drag(d.from.x, d.from.y, d.to.x, d.to.y, 0.3);
            game().advance(0.4);
        }
    }

    // Plays `steps`; before each, touches beside the picture and expects nothing to come of it: no sound,
    // input still on, the stage's progress (`progress`) as it was, the same stage on screen.
    void playWithTouchesBeside(const std::string& stage, const std::vector<Step>& steps,
                               const std::function<std::string()>& progress) {
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(stage + " before step " + std::to_string(i + 1));
            const Step& s = steps[i];
            game().advance(s.before);
            untilInputOn();
            ASSERT_TRUE(inputOn());
            const size_t sounds = soundFiles().size();
            const std::string before = progress();
            touchBesideThePicture();
            EXPECT_EQ(soundFiles().size(), sounds);
            EXPECT_TRUE(inputOn());
            EXPECT_EQ(progress(), before);
            ASSERT_EQ(sceneName(), stage);
            game().advance(s.after);
            if (s.drag) {
                game().drag(s.from.x, s.from.y, s.to.x, s.to.y, 0.5);
                game().advance(0.6);
            } else {
                game().tap(s.from.x, s.from.y);
                game().step(2);
            }
        }
        stepUntilScene("LevelScreen", 30);
        EXPECT_EQ(sceneName(), "LevelScreen") << stage << " did not come to its end";
    }
};

TEST_F(OffPictureTouchTest, ShoppingTakesNoneAndStillCompletes) {
    Shopping_view* s = bootIntoStage<Shopping_view>(1, 1);
    ASSERT_NE(s, nullptr);
    constexpr eng::Point kHome[12] = {{},         {245, 362}, {150, 367}, {419, 364}, {351, 365}, {518, 365},
                                      {167, 478}, {327, 483}, {507, 479}, {512, 220}, {334, 223}, {164, 212}};
    // From entering on, as the list pops up and while it is open; then before every good.
    std::vector<Step> steps = {{0, 0, {671, 603}}};
    for (int k = 1; k <= 11; ++k)
        steps.push_back({0.6, 0, kHome[k], true, {787, 297}});
    playWithTouchesBeside("Shopping_view", steps, [s] {
        return std::to_string(s->selected_item) + " " + std::to_string(s->items_in_trolley);
    });
}

TEST_F(OffPictureTouchTest, CuttingTakesNoneAndStillCompletes) {
    Cutting_view* s = bootIntoStage<Cutting_view>(2, 2);
    ASSERT_NE(s, nullptr);
    playWithTouchesBeside("Cutting_view", {{0, 0, {140, 350}}, {0, 0, {450, 350}}, {0, 0, {887, 350}}}, [s] {
        return std::to_string(s->selected_item) + " " + std::to_string(s->cut_count);
    });
}

TEST_F(OffPictureTouchTest, CookingTakesNoneAndStillCompletes) {
    cooking_view* s = bootIntoStage<cooking_view>(3, 3);
    ASSERT_NE(s, nullptr);
    constexpr eng::Point kBowl{621, 300}, kItemRest{177, 129}, kPin{556, 270};
    constexpr eng::Point kBall[5] = {{}, {100, 222}, {185, 223}, {82, 173}, {178, 174}};
    constexpr eng::Point kPuri[5] = {{}, {829, 231}, {917, 231}, {814, 183}, {910, 184}};
    std::vector<Step> steps = {
        {0, 3.1, kItemRest, true, kBowl},   // the flour (the salt, the jug and the machine wait)
        {0, 1.1, kItemRest, true, kBowl},   // the salt
        {0, 1.1, kItemRest, true, kBowl},   // the jug
        {0, 2.1, {900, 139}, true, kBowl},  // the machine
    };
    for (int k = 1; k <= 4; ++k) {  // the balls (the pin waits left of the picture before the first)
        steps.push_back({0, k == 1 ? 2.1 : 0.2, kBall[k]});
        steps.push_back({0, 0.2, kPin});
    }
    steps.push_back({0, 3.1, {697, 335}});  // the oil bottle (it waits right of the picture first)
    steps.push_back({0, 0.2, {490, 152}});  // the knob
    for (int k = 1; k <= 4; ++k) {
        steps.push_back({k == 1 ? 3.1 : 6.2, 0, kPuri[k]});
        steps.push_back({0, 0.2, {504, 437}});  // the spatula
    }
    playWithTouchesBeside("cooking_view", steps, [s] {
        std::string out;
        for (const eng::Sprite* item : {s->flour_pack, s->salt_pack, s->water_jug, s->kneading_machine,
                                        s->rolling_pin, s->oil_bottle, s->stove_knob})
            out += std::to_string(static_cast<int>(s->itemState(item))) + " ";
        return out + std::to_string(s->rolled_count) + " " + std::to_string(s->fried_count) + " " +
               std::to_string(s->current_puri);
    });
}

TEST_F(OffPictureTouchTest, ServingTakesNoneAndStillCompletes) {
    dress_up* s = bootIntoStage<dress_up>(4, 4);
    ASSERT_NE(s, nullptr);
    constexpr eng::Point kPuri[5] = {{}, {423, 283}, {533, 288}, {427, 228}, {533, 225}};
    std::vector<Step> steps;
    for (int k = 1; k <= 4; ++k)
        for (eng::Point p : {eng::Point{194, 289}, eng::Point{792, 226}, eng::Point{683, 393}, kPuri[k]})
            steps.push_back({0, 0, p});
    playWithTouchesBeside("dress_up", steps, [s] { return std::to_string(s->current_puri); });
}

}  // namespace
