// The serving stage: what is built, the girls' blinking, the four steps of every puri on their
// timelines, the order of the puris and the girls, the back key and a whole visit.
#include <cmath>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "engine/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"
#include "screens/setting_playarea.h"
#include "stages/serving/dress_up.h"
#include "tests/support/game_test.h"

namespace {

using gametest::kFrame;

// Where the tap targets stand.
constexpr eng::Point kMixBowl{194, 289};
constexpr eng::Point kTopping{792, 226};
constexpr eng::Point kSpatula{683, 393};
constexpr eng::Point kPuri[5] = {{}, {423, 283}, {533, 288}, {427, 228}, {533, 225}};
constexpr eng::Point kDecoTarget[5] = {{}, {432, 304}, {542, 310}, {433, 247}, {541, 242}};
constexpr eng::Point kPour[5] = {{}, {378, 427}, {491, 434}, {385, 371}, {490, 368}};
// Where the two portions wait on their bowls.
constexpr eng::Point kMixDecoHome{190, 337};
constexpr eng::Point kSavDecoHome{809, 229};
constexpr eng::Point kGirl1Mouth{156, 610};
constexpr eng::Point kGirl2Mouth{562, 557};

using Target = dress_up::TargetState;

class ServingTest : public gametest::GameTest {
protected:
    // Boots with every stage unlocked and enters the stage, one frame in.
    dress_up* enter() { return bootIntoStage<dress_up>(4, 4); }
    // A touch going down at p: answers the time of the frame that delivered it (the step's t = 0).
    double tapAt(eng::Point p) {
        game().tap(p.x, p.y);
        game().step();
        return game().time();
    }
    // Steps until input is on again (at most `limit` seconds); answers how long after `since` that was.
    double inputBackAfter(double since, double limit = 8) {
        while (!inputOn() && game().time() - since < limit)
            game().step();
        return game().time() - since;
    }
    // Serves puri k from the mix bowl to the girl's mouth, waiting out each step's lock.
    void servePuri() {
        for (eng::Point p : {kMixBowl, kTopping, kSpatula}) {
            inputBackAfter(tapAt(p));
        }
        dress_up* s = screen<dress_up>();
        inputBackAfter(tapAt(kPuri[s->current_puri]));
    }
    static void expectAt(const eng::Node* node, eng::Point p, const std::string& what) {
        EXPECT_NEAR(node->x(), p.x, 0.001) << what;
        EXPECT_NEAR(node->y(), p.y, 0.001) << what;
    }
};

// ---- what is built ------------------------------------------------------------------------------------

TEST_F(ServingTest, BuildsItsNodesInPlace) {
    dress_up* s = enter();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->anchor(), eng::Point(0.5, 1.0));
    EXPECT_EQ(s->current_puri, 1);
    struct Built {
        const eng::Sprite* sprite;
        std::string picture;
        eng::Point at;
        double scale;
    };
    const std::vector<Built> built = {
        {s->background_sprite, "Dress_up_bg.jpg", {512, 384}, 1},
        {s->table_sprite, "tabel_1.png", {507, 151}, 1},
        {s->water_sprite, "water.png", {779, 327}, 1},
        {s->puri_plate_sprite, "deco_plate.png", {492, 241}, 1},
        {s->mix_bowl_sprite, "dress_up_mix.png", {194, 289}, 1},
        {s->sav_bowl[1], "dress_up_bowl_2.png", {792, 220}, 1},
        {s->sav_sprite, "sav.png", {792, 226}, 1},
        {s->sav_bowl[2], "dress_up_bowl_1.png", {791, 182}, 1},
        {s->puri_sprites[1], "empty_puri.png", {423, 283}, 1},
        {s->puri_sprites[2], "empty_puri.png", {533, 288}, 1},
        {s->puri_sprites[3], "empty_puri.png", {427, 228}, 1},
        {s->puri_sprites[4], "empty_puri.png", {533, 225}, 1},
        {s->sav_deco_sprite, "sav_deco.png", {809, 229}, 1},
        {s->mix_deco_sprite, "mix_deco.png", {190, 337}, 0.7},
        {s->spatula_sprite, "spatula.png", {683, 393}, 1},
        {s->girl1_parts[1], "dress_up_girls_1_1.png", {134, 330}, 1},
        {s->girl1_parts[2], "dress_up_girls_1_2.png", {158, 510}, 1},
        {s->girl1_parts[3], "dress_up_girls_1_3.png", {156, 666}, 1},
        {s->girl1_parts[4], "dress_up_girls_1_4.png", {156, 610}, 1},
        {s->girl1_parts[5], "dress_up_girls_1_5.png", {156, 610}, 1},
        {s->girl2_parts[1], "dress_up_girls_2_1.png", {583, 285}, 1},
        {s->girl2_parts[2], "dress_up_girls_2_2.png", {562, 530}, 1},
        {s->girl2_parts[3], "dress_up_girls_2_3.png", {562, 616}, 1},
        {s->girl2_parts[4], "dress_up_girls_2_4.png", {562, 557}, 1},
        {s->girl2_parts[5], "dress_up_girls_2_5.png", {562, 557}, 1},
    };
    for (const Built& b : built) {
        ASSERT_NE(b.sprite, nullptr) << b.picture;
        EXPECT_EQ(b.sprite->parent(), s) << b.picture;
        EXPECT_EQ(b.sprite->zOrder(), 0) << b.picture;
        EXPECT_EQ(b.sprite->fileName(), b.picture);
        expectAt(b.sprite, b.at, b.picture);
        EXPECT_DOUBLE_EQ(b.sprite->scaleX(), b.scale) << b.picture;
        EXPECT_DOUBLE_EQ(b.sprite->scaleY(), b.scale) << b.picture;
    }
    // Only the mix bowl is armed; the other targets wait for their steps.
    EXPECT_EQ(s->targetState(s->mix_bowl_sprite), Target::Armed);
    for (const eng::Sprite* target : {s->sav_sprite, s->spatula_sprite, s->puri_sprites[1],
                                      s->puri_sprites[2], s->puri_sprites[3], s->puri_sprites[4]})
        EXPECT_EQ(s->targetState(target), Target::Waiting) << target->fileName();
    for (eng::Sprite* const* girl : {s->girl1_parts, s->girl2_parts}) {
        EXPECT_EQ(girl[2]->anchor(), eng::Point(0.5, 0));
        for (int i : {1, 3, 4, 5})
            EXPECT_EQ(girl[i]->anchor(), eng::Point(0.5, 0.5)) << i;
        EXPECT_TRUE(girl[1]->visible());
        EXPECT_TRUE(girl[2]->visible());
        EXPECT_FALSE(girl[3]->visible());
        EXPECT_TRUE(girl[4]->visible());
        EXPECT_FALSE(girl[5]->visible());
    }
    const eng::Point hintAt[5] = {{}, {195, 443}, {755, 490}, {803, 60}, {481, 367}};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(s->hint_sprites[k]->fileName(), "WobbleAID_Hint.png");
        EXPECT_DOUBLE_EQ(s->hint_sprites[k]->scale(), k == 1 ? 1 : 0) << k;
        EXPECT_DOUBLE_EQ(s->hint_sprites[k]->rotation(), k == 3 ? 180 : 0) << k;
        EXPECT_NEAR(s->hint_sprites[k]->x(), hintAt[k].x, 0.001) << k;
        EXPECT_EQ(s->deco_targets[k], kDecoTarget[k]) << k;
    }
    EXPECT_EQ(s->deco_targets[0], eng::Point(0, 0));
    EXPECT_EQ(s->deco_targets[5], eng::Point(0, 0));

    // The sprites in the order they are drawn, the panel above them all.
    ASSERT_NE(setting_panel_d, nullptr);
    EXPECT_EQ(setting_panel_d->zOrder(), 100);
    expectAt(setting_panel_d, {851, 580}, "panel");
    EXPECT_EQ(setting_panel_open_mode, 1);
    std::vector<const eng::Node*> order = {s->background_sprite};
    for (int i = 1; i <= 5; ++i) {
        order.push_back(s->girl1_parts[i]);
        order.push_back(s->girl2_parts[i]);
    }
    for (const eng::Node* n : {s->table_sprite, s->water_sprite, s->puri_plate_sprite, s->mix_bowl_sprite,
                               s->sav_bowl[1], s->sav_sprite, s->sav_bowl[2]})
        order.push_back(n);
    for (int k = 1; k <= 4; ++k)
        order.push_back(s->puri_sprites[k]);
    for (const eng::Node* n : {s->sav_deco_sprite, s->mix_deco_sprite, s->spatula_sprite})
        order.push_back(n);
    for (int k = 1; k <= 4; ++k)
        order.push_back(s->hint_sprites[k]);
    order.push_back(setting_panel_d);
    EXPECT_EQ(std::vector<const eng::Node*>(s->children().begin(), s->children().end()), order);
}

TEST_F(ServingTest, HintsHopOnTheSpotEvenWhileHidden) {
    dress_up* s = enter();
    const double start = game().time();
    game().advanceTo(start + 0.35);
    // Half-way through a 0.7 s hop: 10 up, and hint 3 (upside down) 10 down.
    EXPECT_NEAR(s->hint_sprites[1]->y(), 453, 0.001);
    EXPECT_NEAR(s->hint_sprites[2]->y(), 500, 0.001);
    EXPECT_NEAR(s->hint_sprites[3]->y(), 50, 0.001);
    EXPECT_NEAR(s->hint_sprites[4]->y(), 377, 0.001);
    game().advanceTo(start + 0.7);
    expectAt(s->hint_sprites[1], {195, 443}, "hint 1");
    expectAt(s->hint_sprites[3], {803, 60}, "hint 3");
}

TEST_F(ServingTest, EachGirlBlinksWithAPauseOfHerOwn) {
    dress_up* s = enter();
    const double start = game().time();
    // Per girl: the times at which her eyes opened and closed.
    std::vector<double> shown[2], hidden[2];
    bool was[2] = {false, false};
    while (game().time() - start < 12) {
        game().step();
        for (int g = 0; g < 2; ++g) {
            const bool now = (g == 0 ? s->girl1_parts : s->girl2_parts)[3]->visible();
            if (now && !was[g]) shown[g].push_back(game().time() - start);
            if (!now && was[g]) hidden[g].push_back(game().time() - start);
            was[g] = now;
        }
    }
    double pause[2];
    for (int g = 0; g < 2; ++g) {
        ASSERT_GE(shown[g].size(), 3u) << g;
        ASSERT_GE(hidden[g].size(), 2u) << g;
        EXPECT_NEAR(shown[g][0], 1.5, kFrame) << g;
        EXPECT_NEAR(hidden[g][0] - shown[g][0], 0.5, kFrame) << g;
        // Every cycle: 1.5 s wait, 0.5 s open, then the girl's own pause.
        pause[g] = shown[g][1] - shown[g][0] - 2;
        EXPECT_GE(pause[g], 0.5 - kFrame) << g;
        EXPECT_LE(pause[g], 1.5 + kFrame) << g;
        for (size_t i = 2; i < shown[g].size(); ++i)
            EXPECT_NEAR(shown[g][i] - shown[g][i - 1], pause[g] + 2, kFrame) << g << " cycle " << i;
    }
    EXPECT_GT(std::abs(pause[0] - pause[1]), kFrame);
}

// ---- the steps of one puri ----------------------------------------------------------------------------

TEST_F(ServingTest, FirstPuriOnItsTimeline) {
    dress_up* s = enter();

    // The mix bowl: the portion of filling flies onto puri 1.
    double t = tapAt(kMixBowl);
    EXPECT_FALSE(inputOn());
    ASSERT_EQ(soundFiles(), std::vector<std::string>{"click.mp3"});
    EXPECT_DOUBLE_EQ(s->hint_sprites[1]->scale(), 0);
    EXPECT_EQ(s->targetState(s->mix_bowl_sprite), Target::Used);
    EXPECT_EQ(s->targetState(s->sav_sprite), Target::Armed);
    game().advance(0.5);
    expectAt(s->mix_deco_sprite, {311, 320.5}, "filling half-way");
    game().advance(0.5);
    expectAt(s->mix_deco_sprite, kDecoTarget[1], "filling landed");
    EXPECT_DOUBLE_EQ(s->mix_deco_sprite->scale(), 0.7);
    game().advanceTo(t + 1.5 - kFrame);
    EXPECT_DOUBLE_EQ(s->hint_sprites[3]->scale(), 0);
    EXPECT_NEAR(inputBackAfter(t), 1.5, kFrame);
    game().advanceTo(t + 1.5 + 0.01 + kFrame);
    EXPECT_DOUBLE_EQ(s->hint_sprites[3]->scale(), 1);

    // The topping.
    t = tapAt(kTopping);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(soundFiles().size(), 2u);
    EXPECT_DOUBLE_EQ(s->hint_sprites[3]->scale(), 0);
    EXPECT_DOUBLE_EQ(s->sav_deco_sprite->scale(), 1);
    EXPECT_EQ(s->targetState(s->sav_sprite), Target::Used);
    EXPECT_EQ(s->targetState(s->spatula_sprite), Target::Armed);
    game().advance(0.5);
    expectAt(s->sav_deco_sprite, {620.5, 266.5}, "topping half-way");
    game().advance(0.5);
    expectAt(s->sav_deco_sprite, kDecoTarget[1], "topping landed");
    game().advanceTo(t + 1.5 - kFrame);
    EXPECT_DOUBLE_EQ(s->hint_sprites[2]->scale(), 0);
    EXPECT_NEAR(inputBackAfter(t), 1.5, kFrame);
    game().advanceTo(t + 1.5 + 0.01 + kFrame);
    EXPECT_DOUBLE_EQ(s->hint_sprites[2]->scale(), 1);

    // The spatula: to the pouring point, the pouring frames, the filled puri, back home.
    t = tapAt(kSpatula);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(soundFiles().size(), 3u);
    EXPECT_EQ(s->spatula_sprite->fileName(), "spatula_2.png");
    EXPECT_EQ(s->targetState(s->spatula_sprite), Target::Used);
    EXPECT_DOUBLE_EQ(s->hint_sprites[2]->scale(), 0);
    game().advance(1.0);
    expectAt(s->spatula_sprite, kPour[1], "pouring point");
    // The pouring frames, 0.3 s each from 1.5 s; at 2.5 s the puri is filled and armed.
    const std::vector<std::pair<double, std::string>> frames = {{1.4, "spatula_2.png"},
                                                                {1.6, "spatula_anim_1.png"},
                                                                {1.9, "spatula_anim_2.png"},
                                                                {2.2, "spatula_anim_3.png"},
                                                                {2.5 - kFrame, "spatula_anim_4.png"},
                                                                {2.5 + kFrame, "spatula_anim_4.png"},
                                                                {2.8, "spatula.png"},
                                                                {3.4, "spatula.png"}};
    for (const auto& [at, picture] : frames) {
        game().advanceTo(t + at);
        const bool filled = at > 2.5;
        EXPECT_EQ(s->spatula_sprite->fileName(), picture) << at;
        EXPECT_EQ(s->puri_sprites[1]->fileName(), filled ? "water_puri.png" : "empty_puri.png") << at;
        EXPECT_EQ(s->targetState(s->puri_sprites[1]), filled ? Target::Armed : Target::Waiting) << at;
        EXPECT_DOUBLE_EQ(s->mix_deco_sprite->scale(), filled ? 0 : 0.7) << at;
        EXPECT_DOUBLE_EQ(s->sav_deco_sprite->scale(), filled ? 0 : 1) << at;
        expectAt(s->mix_deco_sprite, filled ? eng::Point{190, 337} : kDecoTarget[1], "filling");
        expectAt(s->sav_deco_sprite, filled ? eng::Point{809, 229} : kDecoTarget[1], "topping");
        // Hint 4 pops up half a second after the puri is filled.
        EXPECT_DOUBLE_EQ(s->hint_sprites[4]->scale(), at > 3.01 ? 1 : 0) << at;
    }
    EXPECT_DOUBLE_EQ(s->hint_sprites[4]->scale(), 1);
    EXPECT_NEAR(inputBackAfter(t), 3.5, kFrame);
    game().advance(0.5);
    expectAt(s->spatula_sprite, {530.5, 410}, "spatula half-way home");
    game().advance(0.5);
    expectAt(s->spatula_sprite, {683, 393}, "spatula home");
    EXPECT_EQ(soundFiles().size(), 4u);  // three clicks and the pour

    // The puri: to girl 2's mouth, eaten while she chews twice.
    t = tapAt(kPuri[1]);
    EXPECT_FALSE(inputOn());
    EXPECT_DOUBLE_EQ(s->hint_sprites[4]->scale(), 0);
    game().advance(0.5);
    expectAt(s->puri_sprites[1], {492.5, 420}, "flying to the mouth");
    EXPECT_NEAR(s->puri_sprites[1]->scale(), 0.65, 0.001);
    game().advanceTo(t + 1 - kFrame);
    EXPECT_EQ(s->current_puri, 1);
    EXPECT_EQ(s->targetState(s->mix_bowl_sprite), Target::Used);
    EXPECT_FALSE(s->girl2_parts[5]->visible());
    // eat at 1 s: the next puri comes up, the mix bowl is armed, the puri shrinks away (1 s to 2 s).
    game().advance(kFrame);
    expectAt(s->puri_sprites[1], kGirl2Mouth, "at the mouth");
    EXPECT_NEAR(s->puri_sprites[1]->scale(), 0.3, 0.001);
    EXPECT_EQ(s->current_puri, 2);
    EXPECT_EQ(s->targetState(s->mix_bowl_sprite), Target::Armed);
    game().advance(0.5);
    EXPECT_NEAR(s->puri_sprites[1]->scale(), 0.15, 0.001);
    // She chews twice: 1 s to 1.4 s and 1.8 s to 2.2 s.
    const std::vector<std::pair<double, bool>> chewing = {
        {1.6, false}, {1.9, true}, {2.1, true}, {2.3, false}};
    for (const auto& [at, open] : chewing) {
        game().advanceTo(t + at);
        EXPECT_EQ(s->girl2_parts[5]->visible(), open) << at;
        EXPECT_FALSE(s->girl1_parts[5]->visible()) << at;
    }
    EXPECT_NEAR(s->puri_sprites[1]->scale(), 0, 0.001);
    game().advanceTo(t + 2 + 0.01 + kFrame);
    EXPECT_DOUBLE_EQ(s->hint_sprites[1]->scale(), 1);
    EXPECT_NEAR(inputBackAfter(t), 2.5, kFrame);
    EXPECT_EQ(soundFiles().size(), 6u);  // and the crunch and the hum
}

// ---- order, arming and the girls ----------------------------------------------------------------------

// Every hint and its target, each tapped in the first frame the input comes back: the hint is hidden and
// stays hidden, though its pop-up was due in that very frame.
TEST_F(ServingTest, ATapInTheFirstFrameOfInputLeavesNoHintShowing) {
    struct Step {
        const char* what;
        eng::Point target;
        int hint;
    };
    const Step steps[] = {{"mix bowl", kMixBowl, 1}, {"topping", kTopping, 3},  {"spatula", kSpatula, 2},
                          {"puri 1", kPuri[1], 4},   {"mix bowl", kMixBowl, 1}, {"topping", kTopping, 3},
                          {"spatula", kSpatula, 2},  {"puri 2", kPuri[2], 4}};
    dress_up* s = enter();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        inputBackAfter(game().time());
        const double t = tapAt(step.target);
        EXPECT_FALSE(inputOn());
        EXPECT_DOUBLE_EQ(s->hint_sprites[step.hint]->scale(), 0);
        game().advanceTo(t + 0.4);  // past any pop-up that was on its way
        EXPECT_DOUBLE_EQ(s->hint_sprites[step.hint]->scale(), 0);
    }
    EXPECT_EQ(s->current_puri, 2);
}

TEST_F(ServingTest, PurisAreServedInOrderToGirlTwoThenGirlOne) {
    dress_up* s = enter();
    for (int k = 1; k <= 4; ++k) {
        ASSERT_EQ(s->current_puri, k);
        double t = tapAt(kMixBowl);
        game().advance(1.0);
        expectAt(s->mix_deco_sprite, kDecoTarget[k], "filling");
        inputBackAfter(t);
        t = tapAt(kTopping);
        game().advance(1.0);
        expectAt(s->sav_deco_sprite, kDecoTarget[k], "topping");
        inputBackAfter(t);
        t = tapAt(kSpatula);
        game().advance(1.0);
        expectAt(s->spatula_sprite, kPour[k], "pouring point");
        inputBackAfter(t);
        for (int j = 1; j <= 4; ++j)
            EXPECT_EQ(s->targetState(s->puri_sprites[j]), j <= k ? Target::Armed : Target::Waiting)
                << k << " " << j;
        t = tapAt(kPuri[k]);
        game().advance(1.0);
        const bool girlTwo = k % 2 == 1;
        expectAt(s->puri_sprites[k], girlTwo ? kGirl2Mouth : kGirl1Mouth, "mouth");
        game().advance(0.2);
        EXPECT_EQ(s->girl2_parts[5]->visible(), girlTwo) << k;
        EXPECT_EQ(s->girl1_parts[5]->visible(), !girlTwo) << k;
        if (k < 4) inputBackAfter(t);
    }
    EXPECT_EQ(s->current_puri, 4);
}

TEST_F(ServingTest, OnlyTheArmedTargetReacts) {
    dress_up* s = enter();
    // Before the mix bowl: the topping, the spatula and every puri are inert.
    for (eng::Point p : {kTopping, kSpatula, kPuri[1], kPuri[2], kPuri[3], kPuri[4]}) {
        tapAt(p);
        game().step();
        EXPECT_TRUE(inputOn()) << p.x;
    }
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(s->targetState(s->sav_sprite), Target::Waiting);
    EXPECT_EQ(s->targetState(s->spatula_sprite), Target::Waiting);

    // The mix bowl once used stays inert until the puri is eaten; the spatula waits for the topping.
    inputBackAfter(tapAt(kMixBowl));
    for (eng::Point p : {kMixBowl, kSpatula, kPuri[1]}) {
        tapAt(p);
        game().step();
        EXPECT_TRUE(inputOn()) << p.x;
    }
    EXPECT_EQ(sounds().size(), 1u);
    inputBackAfter(tapAt(kTopping));
    inputBackAfter(tapAt(kSpatula));
    // Puri 1 is ready: the other puris still never react.
    for (eng::Point p : {kPuri[2], kPuri[3], kPuri[4], kMixBowl, kTopping, kSpatula}) {
        tapAt(p);
        game().step();
        EXPECT_TRUE(inputOn()) << p.x;
    }
    EXPECT_EQ(s->current_puri, 1);
    EXPECT_EQ(sounds().size(), 4u);  // three clicks and the pour
    tapAt(kPuri[1]);
    EXPECT_FALSE(inputOn());
}

TEST_F(ServingTest, InputStaysOffThroughEveryStep) {
    dress_up* s = enter();
    // A second tap and the back key in the middle of each step change nothing.
    const std::vector<std::pair<eng::Point, double>> steps = {
        {kMixBowl, 1.5}, {kTopping, 1.5}, {kSpatula, 3.5}, {kPuri[1], 2.5}};
    for (const auto& [p, lock] : steps) {
        const double t = tapAt(p);
        game().advance(lock / 2);
        game().back();
        game().tap(kPuri[1].x, kPuri[1].y);
        game().tap(kMixBowl.x, kMixBowl.y);
        EXPECT_NEAR(inputBackAfter(t), lock, kFrame) << p.x;
        EXPECT_EQ(sceneName(), "dress_up");
    }
    EXPECT_EQ(s->current_puri, 2);
    EXPECT_EQ(sounds().size(), 6u);  // three clicks, the pour, the crunch and the hum
}

// ---- leaving ------------------------------------------------------------------------------------------

TEST_F(ServingTest, WholeVisitEndsOnTheLevelScreenStoringNothing) {
    dress_up* s = enter();
    const auto writesBefore = storeWrites().size();
    for (int k = 1; k <= 3; ++k)
        servePuri();
    for (eng::Point p : {kMixBowl, kTopping, kSpatula})
        inputBackAfter(tapAt(p));
    const double t = tapAt(kPuri[4]);
    game().advanceTo(t + 1.5);
    // After the last puri the mix bowl is armed again, but nothing can be tapped any more.
    EXPECT_EQ(s->targetState(s->mix_bowl_sprite), Target::Armed);
    EXPECT_EQ(s->current_puri, 4);
    EXPECT_FALSE(inputOn());
    EXPECT_DOUBLE_EQ(s->hint_sprites[1]->scale(), 0);
    game().tap(kMixBowl.x, kMixBowl.y);
    game().back();
    game().advanceTo(t + 2 - kFrame);
    EXPECT_FALSE(engine().director().inTransition());
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(sounds().size(), 24u);  // six sounds a puri
    game().advance(kFrame);
    // goto_level at 2 s: input on, a 1 s fade-down of tiles to a new Level screen.
    EXPECT_TRUE(inputOn());
    ASSERT_TRUE(engine().director().inTransition());
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::TilesTopDown);
    game().advance(1.0);
    EXPECT_FALSE(engine().director().inTransition());
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_EQ(storeWrites().size(), writesBefore);
    EXPECT_EQ(storedInteger("panipuri_level"), 4);
}

TEST_F(ServingTest, BackKeyReturnsThroughAFadeWhenInputIsOn) {
    enter();
    inputBackAfter(tapAt(kMixBowl));
    game().back();
    game().step();
    ASSERT_TRUE(engine().director().inTransition());
    EXPECT_EQ(engine().director().transitionKind(), eng::TransitionKind::ThroughBlack);
    game().advance(1.0);
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_TRUE(inputOn());
}

// ---- touches ------------------------------------------------------------------------------------------

TEST_F(ServingTest, EveryTouchIsClaimedAndItsEndLogged) {
    dress_up* s = enter();
    game().down(600, 100);
    game().step();
    EXPECT_EQ(s->touch_location, eng::Point(600, 100));
    game().move(610, 120);
    game().step();
    EXPECT_EQ(s->touch_location, eng::Point(610, 120));
    game().up(640, 130);
    game().step();
    EXPECT_EQ(s->touch_location, eng::Point(640, 130));
    EXPECT_EQ(countLogged("X=640,130"), 1);
    game().down(20, 20);
    game().step();
    game().cancel();
    game().step();
    EXPECT_EQ(countLogged("touch cancelled"), 1);
    EXPECT_TRUE(sounds().empty());
    EXPECT_TRUE(inputOn());
}

TEST_F(ServingTest, TargetsAreHitOnTheSqueezedScreen) {
    activity.reportScale(0.8f);
    dress_up* s = enter();
    game().advance(0.2);
    ASSERT_NEAR(s->scaleY(), 0.8, 0.001);
    // The mix bowl where it shows on the squeezed screen, not where it stands in design points.
    const eng::Point onScreen = s->localToWorld(kMixBowl);
    ASSERT_GT(std::abs(onScreen.y - kMixBowl.y), 20);
    tapAt(onScreen);
    EXPECT_FALSE(inputOn());
    EXPECT_EQ(s->targetState(s->mix_bowl_sprite), Target::Used);
}

TEST_F(ServingTest, SettingsPanelFansOutDownwards) {
    enter();
    tapAt({951, 680});
    game().advance(1.4);
    auto* panel = dynamic_cast<Setting_Playarea*>(setting_panel_d);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->button_menus[5], nullptr);
    // The last button ends 400 points below the settings button.
    EXPECT_NEAR(panel->button_menus[5]->y(), 100 - 400, 0.001);
    EXPECT_NEAR(panel->button_menus[5]->x(), 100, 0.001);
    EXPECT_EQ(sceneName(), "dress_up");
}

// After the first puri the portions are hidden (scale 0) and back on their bowls; each later tap of the
// mix bowl and of the topping must give its portion its scale again before it flies.
TEST_F(ServingTest, EveryPuriGetsBothPortionsAtTheirScales) {
    dress_up* s = enter();
    for (int k = 1; k <= 4; ++k) {
        ASSERT_EQ(s->current_puri, k);
        if (k > 1) {
            EXPECT_DOUBLE_EQ(s->mix_deco_sprite->scale(), 0) << k;
            EXPECT_DOUBLE_EQ(s->sav_deco_sprite->scale(), 0) << k;
            expectAt(s->mix_deco_sprite, kMixDecoHome, "filling before puri " + std::to_string(k));
            expectAt(s->sav_deco_sprite, kSavDecoHome, "topping before puri " + std::to_string(k));
        }
        tapAt(kMixBowl);
        EXPECT_DOUBLE_EQ(s->mix_deco_sprite->scale(), 0.7) << k;
        game().advance(1.0);
        expectAt(s->mix_deco_sprite, kDecoTarget[k], "filling landed puri " + std::to_string(k));
        inputBackAfter(game().time());
        tapAt(kTopping);
        EXPECT_DOUBLE_EQ(s->sav_deco_sprite->scale(), 1) << k;
        EXPECT_DOUBLE_EQ(s->mix_deco_sprite->scale(), 0.7) << k;
        game().advance(1.0);
        expectAt(s->sav_deco_sprite, kDecoTarget[k], "topping landed puri " + std::to_string(k));
        inputBackAfter(game().time());
        tapAt(kSpatula);
        inputBackAfter(game().time());
        EXPECT_EQ(s->puri_sprites[k]->fileName(), "water_puri.png") << k;
        tapAt(kPuri[k]);
        if (k < 4) inputBackAfter(game().time());
    }
}

// Hint 1 comes back 1 s after each of the first three puris is eaten, but not after the fourth: the scene
// keeps running its actions through the 1 s fade, and the hint stays hidden all that time.
TEST_F(ServingTest, HintOneReturnsAfterEachPuriButTheLast) {
    dress_up* s = enter();
    for (int k = 1; k <= 4; ++k) {
        for (eng::Point p : {kMixBowl, kTopping, kSpatula}) {
            tapAt(p);
            inputBackAfter(game().time());
        }
        const double t = tapAt(kPuri[k]);
        game().advanceTo(t + 2 - kFrame);
        EXPECT_DOUBLE_EQ(s->hint_sprites[1]->scale(), 0) << k;
        if (k < 4) {
            game().advanceTo(t + 2 + 0.01 + 2 * kFrame);
            EXPECT_DOUBLE_EQ(s->hint_sprites[1]->scale(), 1) << k;
            inputBackAfter(game().time());
            continue;
        }
        // goto_level runs at 2 s; sample the outgoing scene through its fade.
        for (double at : {2.1, 2.5, 2.9}) {
            game().advanceTo(t + at);
            ASSERT_TRUE(engine().director().inTransition()) << at;
            EXPECT_DOUBLE_EQ(s->hint_sprites[1]->scale(), 0) << at;
        }
    }
}

}  // namespace
