// Actions on nodes of a running scene, stepped frame by frame through the headless driver.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "tests/engine/engine_fixture.h"

namespace {

using eng::Point;
using enginetest::EngineTest;

// Each axis is compared on its own with a slack of a thousandth, because a position here is the
// sum of many frame-sized displacements and may carry rounding.
void expectAt(const eng::Node* n, Point want) {
    EXPECT_NEAR(n->x(), want.x, 1e-3);
    EXPECT_NEAR(n->y(), want.y, 1e-3);
}

// Shared ground for the tests: a freshly booted engine, sprites in its running layer, and a list
// of marks. Times turn into frames at 60 a second, so an action of 0.5 s ends in frame 30, and the
// first step after boot() is frame 1.
class ActionTest : public EngineTest {
protected:
    void SetUp() override { boot(); }
    uint64_t frameNow() const { return engine().director().frames(); }

    // A sprite in the running scene; actions run now first advance in the next frame.
    eng::Sprite* sprite(Point at = {100, 100}) {
        // The layer holds the reference that keeps the sprite alive, so the returned pointer is
        // borrowed: it must not be used once the sprite is detached and its step is over, or once
        // the engine is booted anew.
        eng::Sprite* s = eng::newSprite(engine(), "hero.png");
        s->setPosition(at);
        layer()->add(s);
        return s;
    }
    // An instant action noting the frame it fires in.
    eng::ActionPtr mark() {
        // Noting the frame number, not just a count, lets one comparison check how often an action
        // fired, in what frame and in what order.
        return eng::call([this] { marks.push_back(frameNow()); });
    }
    void steps(int n) { driver().step(n); }

    // Frame numbers from mark(); a few tests push plain tags 1 and 2 instead, to check order.
    std::vector<uint64_t> marks;
};

// ---- intervals, sequences, spawns and repeats ---------------------------------------------------------

TEST_F(ActionTest, IntervalReachesItsEndInTheFrameItsTimeIsReached) {
    eng::Sprite* s = sprite({0, 0});
    // The mark takes no time, so it must fire in the very frame the move ends, not one later.
    s->run(eng::sequence(eng::moveBy(0.5, {60, 0}), mark()));
    steps(29);
    // After 29 of 30 frames the sprite is at about 58, which tells an end in frame 30 from one a
    // frame early.
    EXPECT_LT(s->x(), 59.9);
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(s->actionCount(), 1u);
    steps(1);
    EXPECT_DOUBLE_EQ(s->x(), 60);
    EXPECT_EQ(marks, std::vector<uint64_t>{30});
    EXPECT_EQ(s->actionCount(), 0u);
    // Ten more frames would show a finished action that still adds to the position.
    steps(10);
    EXPECT_DOUBLE_EQ(s->x(), 60);
}

TEST_F(ActionTest, CompositionBoundariesHandOnTheLeftoverTime) {
    struct Case {
        const char* name;
        // A builder, not a finished action, so that each case's action is made after its own
        // boot().
        std::function<eng::ActionPtr()> build;
        int frames;
        std::vector<uint64_t> want;
    };
    // The leftover case, traced: rounds of 1.5 frames end at 1.5, 3, 4.5 and 6 frames, so the
    // marks fall in frames 2, 3, 5 and 6; dropping the leftovers would give 2, 4, 6 and 8. Note
    // also that a counted repeat of instants runs all its rounds in one frame, while an endless
    // one is held to a round a frame.
    const std::vector<Case> cases = {
        {"instants at both ends", [&] { return eng::sequence(mark(), eng::wait(0.5), mark()); }, 40, {1, 30}},
        {"parts add up", [&] { return eng::sequence(eng::wait(0.3), eng::wait(0.2), mark()); }, 40, {30}},
        {"spawn lasts as its longest part",
         [&] {
             // The inner mark is due after 15 frames, but the outer one waits for the longest
             // part, the 30-frame wait.
             return eng::sequence(eng::together(eng::wait(0.5), eng::sequence(eng::wait(0.25), mark())),
                                  mark());
         },
         40,
         {15, 30}},
        {"spawn of instants", [&] { return eng::together(mark(), mark()); }, 3, {1, 1}},
        // Rounds of 1.5 frames: carried leftovers put the marks at 0.025 s steps, not every second frame.
        {"repeat carries the leftover",
         [&] { return eng::repeat(eng::sequence(eng::wait(0.025), mark()), 4); },
         10,
         {2, 3, 5, 6}},
        {"repeat then an instant",
         [&] { return eng::sequence(eng::repeat(eng::sequence(mark(), eng::wait(0.5)), 2), mark()); },
         70,
         {1, 30, 60}},
        {"repeat of an instant", [&] { return eng::repeat(mark(), 3); }, 3, {1, 1, 1}},
        {"repeat zero times", [&] { return eng::sequence(eng::repeat(mark(), 0), mark()); }, 3, {1}},
        {"empty sequence then an instant", [&] { return eng::sequence(eng::sequence(), mark()); }, 3, {1}},
        {"forever", [&] { return eng::forever(eng::sequence(eng::wait(0.5), mark())); }, 95, {30, 60, 90}},
        {"forever of an instant: one round a frame", [&] { return eng::forever(mark()); }, 4, {1, 2, 3, 4}},
        {"forever of a zero-length sequence",
         [&] { return eng::forever(eng::sequence(eng::wait(0), mark())); },
         3,
         {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Booting again starts the frame count over, so each `want` counts from its own first
        // frame. The marks belong to the fixture and outlive the engine, hence the clear() below.
        driver_.reset();
        boot();
        marks.clear();
        sprite()->run(c.build());
        steps(c.frames);
        EXPECT_EQ(marks, c.want);
    }
}

// The runner steps the timed part a frame does not finish without the composites around it: every frame
// must come out bit for bit as stepping through them does (a `together` of one part hides its part, so the
// runner always steps through it).
TEST_F(ActionTest, StepsOfARunningPartAloneMatchSteppingThroughItsComposites) {
    auto build = [] {
        // Odd lengths, so parts end between frames and hand on their leftovers.
        return eng::forever(eng::sequence(eng::moveBy(0.37, {10, 5}), eng::repeat(eng::scaleTo(0.11, 1.5), 2),
                                          eng::overshoot(eng::rotateBy(0.23, 40)),
                                          eng::flipbook({"walk1.png", "walk2.png", "walk3.png"}, 0.07),
                                          eng::jumpBy(0.29, {-10, 0}, 8, 2), eng::wait(0.013)));
    };
    eng::Sprite* alone = sprite();
    eng::Sprite* through = sprite();
    alone->run(build());
    through->run(eng::together(build()));
    // One round lasts 1.333 s, about 80 frames, so 400 frames cover five rounds, each meeting the
    // frame boundaries at other offsets.
    for (int frame = 1; frame <= 400; ++frame) {
        steps(1);
        // Exact equality on purpose: a tolerance would hide a path that adds the same times in
        // another order. ASSERT stops at the first frame that differs, as later ones would most
        // likely differ too.
        ASSERT_EQ(alone->x(), through->x()) << "frame " << frame;
        ASSERT_EQ(alone->y(), through->y()) << "frame " << frame;
        ASSERT_EQ(alone->scaleX(), through->scaleX()) << "frame " << frame;
        ASSERT_EQ(alone->rotation(), through->rotation()) << "frame " << frame;
        ASSERT_EQ(alone->fileName(), through->fileName()) << "frame " << frame;
    }
}

TEST_F(ActionTest, ForeverOfNothingDoesNotHang) {
    eng::Sprite* s = sprite();
    // None of these rounds uses up any time, so a loop that repeats until the frame's time is
    // spent would not return. Being endless, all three still count as running afterwards.
    s->run(eng::forever(eng::wait(0)));
    s->run(eng::forever(eng::sequence()));
    s->run(eng::forever(eng::together(eng::show(), eng::hide())));
    steps(5);
    EXPECT_EQ(s->actionCount(), 3u);
    // Show and hide both run in a round, in order, so the later hide decides.
    EXPECT_FALSE(s->visible());
}

TEST_F(ActionTest, ActionsRunDuringAFrameFirstAdvanceInTheNext) {
    eng::Sprite* s = sprite();
    // The wait ends in frame 3, where the callback adds a new action to the node being stepped.
    // That one must wait for frame 4, even though it was added while the frame's actions were
    // still advancing.
    s->run(eng::sequence(eng::wait(0.05), eng::call([&, this] {
                             marks.push_back(frameNow());
                             s->run(mark());
                         })));
    steps(6);
    EXPECT_EQ(marks, (std::vector<uint64_t>{3, 4}));
}

TEST_F(ActionTest, NodeOutsideTheRunningSceneKeepsItsActionsWaiting) {
    eng::Sprite* s = eng::newSprite(engine(), "hero.png");
    // With no parent yet, the test holds the node itself. It lets go only after add(), when the
    // layer holds it too; the other way round the last reference would go first.
    s->keep();
    s->run(eng::moveBy(0.5, {100, 0}));
    steps(40);
    EXPECT_DOUBLE_EQ(s->x(), 0);
    layer()->add(s);
    s->letGo();
    steps(15);
    // Half of the move after 15 frames in the scene: the 40 frames spent outside it did not count.
    EXPECT_NEAR(s->x(), 50, 1e-3);
}

TEST_F(ActionTest, ANodesActionsAdvanceInTheOrderTheyWereRun) {
    eng::Sprite* s = sprite();
    // Both actions write the same rotation every frame, so the one run later has the last word and
    // the sprite ends at 30, not 90.
    s->run(eng::rotateTo(0.5, 90));
    s->run(eng::rotateTo(0.5, 30));
    s->run(eng::call([&] { marks.push_back(1); }));
    s->run(eng::call([&] { marks.push_back(2); }));
    steps(30);
    EXPECT_DOUBLE_EQ(s->rotation(), 30);
    EXPECT_EQ(marks, (std::vector<uint64_t>{1, 2}));
}

// ---- moves stack -------------------------------------------------------------------------------------

TEST_F(ActionTest, OverlappingMovesAddUp) {
    eng::Sprite* s = sprite({100, 100});
    s->run(eng::moveBy(1, {120, 0}));
    steps(30);
    s->run(eng::moveBy(1, {0, 60}));
    steps(30);
    // The first move is complete (100 + 120) and the second half done (100 + 30): each adds its
    // own share per frame without knowing of the other.
    expectAt(s, {220, 130});
    steps(30);
    expectAt(s, {220, 160});
}

TEST_F(ActionTest, MoveToTakesItsDisplacementFromWhereTheNodeIsWhenItStarts) {
    eng::Sprite* s = sprite({0, 0});
    s->run(eng::moveBy(1, {100, 0}));
    steps(30);
    s->run(eng::moveTo(1, {0, 100}));  // from (50, 0): a displacement of (-50, 100)
    steps(30);
    // In these 30 frames the older move adds its last 50 and the newer one takes off 25, so x is
    // 50 + 50 - 25 = 75.
    expectAt(s, {75, 50});
    steps(30);
    // The end is not the (0, 100) asked for: the older move went on adding 50 after the
    // displacement was fixed.
    expectAt(s, {50, 100});
}

TEST_F(ActionTest, SettingThePositionDoesNotStopAMove) {
    eng::Sprite* s = sprite({0, 0});
    s->run(eng::moveBy(1, {100, 0}));
    steps(30);
    // This replaces the 50 already travelled; the 50 still to come is added to the new position.
    s->setPosition(0, 200);
    steps(30);
    expectAt(s, {50, 200});
}

TEST_F(ActionTest, RepeatCapturesAToActionsStartOnEveryRound) {
    eng::Sprite* s = sprite({0, 0});
    s->run(
        eng::repeat(eng::sequence(eng::moveTo(0.5, {100, 0}), eng::call([s] { s->setPosition(0, 50); })), 2));
    steps(45);
    expectAt(s, {50, 25});  // half-way from (0, 50) to (100, 0)
    steps(15);
    expectAt(s, {0, 50});
}

TEST_F(ActionTest, JumpsArcAtTheirHeightAndHopTheirCount) {
    struct Case {
        double height;
        int jumps;
    };
    // A negative height makes the arc dip below the baseline instead of rising.
    for (const Case c : {Case{50, 3}, Case{-40, 1}, Case{30, 2}}) {
        SCOPED_TRACE(testing::Message() << c.height << " x" << c.jumps);
        driver_.reset();
        boot();
        eng::Sprite* s = sprite({100, 200});
        s->run(eng::jumpBy(0.4 * c.jumps, {60.0 * c.jumps, 30.0 * c.jumps}, c.height, c.jumps));
        for (int hop = 0; hop < c.jumps; ++hop) {  // each hop lasts 0.4 s, 24 frames
            steps(12);                             // the top of the hop: the baseline plus the height
            // The share of the whole jump done at the top of this hop. For the second of three
            // hops it is 1.5 / 3 = 0.5: the baseline is at (190, 245), and a height of 50 puts the
            // sprite at (190, 295).
            const double t = (hop + 0.5) / c.jumps;
            expectAt(s, {100 + 60.0 * c.jumps * t, 200 + 30.0 * c.jumps * t + c.height});
            steps(12);  // landed
            expectAt(s, {100 + 60.0 * (hop + 1), 200 + 30.0 * (hop + 1)});
        }
        EXPECT_EQ(s->actionCount(), 0u);
    }
}

TEST_F(ActionTest, JumpToOwnPositionIsABounceInPlace) {
    eng::Sprite* s = sprite({300, 300});
    // The displacement is zero, so all the motion has to come from the height.
    s->run(eng::jumpTo(1, {300, 300}, 80, 1));
    steps(30);
    expectAt(s, {300, 380});
    steps(30);
    expectAt(s, {300, 300});
}

TEST_F(ActionTest, BezierPassesItsCurveAndEndsAtItsEndPoint) {
    const Point p0{100, 100}, c1{100, 300}, c2{400, 300}, p3{400, 100};
    eng::Sprite* to = sprite(p0);
    eng::Sprite* by = sprite(p0);
    // The "to" form takes points in the layer, the "by" form the same points relative to the
    // start; both must trace one curve.
    to->run(eng::bezierTo(1, c1, c2, p3));
    by->run(eng::bezierBy(1, c1 - p0, c2 - p0, p3 - p0));
    steps(30);  // B(0.5) = (P0 + 3 P1 + 3 P2 + P3) / 8
    // For x: (100 + 300 + 1200 + 400) / 8 = 250.
    expectAt(to, {250, 250});
    expectAt(by, {250, 250});
    steps(30);
    expectAt(to, p3);
    expectAt(by, p3);

    eng::Sprite* bounce = sprite({500, 500});
    // Start and end are the same point, yet the control points still pull the sprite away: y at
    // half time is (500 + 2100 + 2100 + 500) / 8 = 650.
    bounce->run(eng::bezierTo(1, {500, 700}, {500, 700}, {500, 500}));
    steps(30);
    expectAt(bounce, {500, 650});
    steps(30);
    expectAt(bounce, {500, 500});
}

// ---- scale, rotation, easing --------------------------------------------------------------------------

TEST_F(ActionTest, ScaleToGoesFromTheScaleAtItsStart) {
    eng::Sprite* s = sprite();
    s->setScale(0.5, 1);
    s->run(eng::scaleTo(0.5, 1.5, 2));
    steps(15);
    EXPECT_NEAR(s->scaleX(), 1.0, 1e-6);
    EXPECT_NEAR(s->scaleY(), 1.5, 1e-6);
    steps(15);
    EXPECT_DOUBLE_EQ(s->scaleX(), 1.5);
    EXPECT_DOUBLE_EQ(s->scaleY(), 2);
}

TEST_F(ActionTest, RotateToTurnsTheShortWayAndRotateByExactly) {
    struct Case {
        double from, to, end;
    };
    // `end` is where the rotation is left, which is not brought back into one turn: 350 to 10 adds
    // 20 and ends at 370. An exact half turn goes the way the numbers point, so 0 to -180 ends at
    // -180, and a target whole turns away (-30 to 330) does not turn at all.
    const Case cases[] = {{0, 90, 90},    {0, 270, -90}, {350, 10, 370}, {0, 180, 180},  {0, -180, -180},
                          {10, 190, 190}, {190, 10, 10}, {0, 540, 180},  {720, 30, 750}, {-30, 330, -30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        eng::Sprite* s = sprite();
        s->setRotation(c.from);
        s->run(eng::rotateTo(0.5, c.to));
        steps(15);
        // The midpoint shows which way it turned: for 0 to 270 it is -45, where the long way would
        // pass 135.
        EXPECT_NEAR(s->rotation(), (c.from + c.end) / 2, 1e-3);
        steps(15);
        EXPECT_NEAR(s->rotation(), c.end, 1e-9);
    }
    eng::Sprite* s = sprite();
    s->setRotation(10);
    // Unlike the "to" form, the full turn inside 450 is kept.
    s->run(eng::rotateBy(0.5, 450));
    steps(30);
    EXPECT_DOUBLE_EQ(s->rotation(), 460);
}

TEST_F(ActionTest, BackEasingsEndExactlyAndOvershoot) {
    eng::Sprite* out = sprite({0, 0});
    eng::Sprite* inOut = sprite({0, 0});
    out->run(eng::overshoot(eng::moveBy(1, {100, 0})));
    inOut->run(eng::overshootBoth(eng::moveBy(1, {100, 0})));
    double outMax = 0, inOutMin = 0, inOutMax = 0;
    for (int f = 1; f <= 60; ++f) {
        steps(1);
        outMax = std::max(outMax, out->x());
        inOutMin = std::min(inOutMin, inOut->x());
        inOutMax = std::max(inOutMax, inOut->x());
        // Half-way the in-out curve crosses the middle of the path, its two overshoots mirroring
        // each other.
        if (f == 30) {
            EXPECT_NEAR(inOut->x(), 50, 1e-3);
        }
    }
    // Both overshoots are a tenth of the way (the in-out one at each end).
    EXPECT_NEAR(outMax, 110, 0.05);
    EXPECT_NEAR(inOutMin, -10, 0.1);
    EXPECT_NEAR(inOutMax, 110, 0.1);
    expectAt(out, {100, 0});
    expectAt(inOut, {100, 0});
    steps(5);
    expectAt(out, {100, 0});
}

// ---- frame animation ----------------------------------------------------------------------------------

TEST_F(ActionTest, AnimateShowsEachFrameForItsDelayAndKeepsTheLast) {
    eng::Sprite* s = sprite();
    s->run(eng::flipbook({"walk1.png", "walk2.png", "walk3.png"}, 0.1));
    EXPECT_EQ(s->fileName(), "walk1.png");  // at once, before any frame
    struct At {
        int frame;
        const char* picture;
    };
    int done = 0;
    // A delay of 0.1 s is 6 frames, so the probes sit on both sides of the changes in frames 6 and
    // 12, and at and after the end in frame 18.
    for (const At at : {At{5, "walk1.png"}, At{6, "walk2.png"}, At{11, "walk2.png"}, At{12, "walk3.png"},
                        At{18, "walk3.png"}, At{40, "walk3.png"}}) {
        // The table holds frames counted from the start, so only the difference is stepped.
        steps(at.frame - done);
        done = at.frame;
        EXPECT_EQ(s->fileName(), at.picture) << "frame " << at.frame;
    }
    EXPECT_EQ(s->actionCount(), 0u);
}

TEST_F(ActionTest, AnimateInARepeatStartsOverFromTheFirstFrame) {
    eng::Sprite* s = sprite();
    s->run(eng::forever(eng::flipbook({"a.png", "b.png"}, 0.25)));
    // Each picture lasts 15 frames. The last one gets its full delay too, so the new round shows
    // the first picture in frame 30, not earlier.
    steps(29);
    EXPECT_EQ(s->fileName(), "b.png");
    steps(1);
    EXPECT_EQ(s->fileName(), "a.png");
    steps(15);
    EXPECT_EQ(s->fileName(), "b.png");
}

// ---- stopping and safety ------------------------------------------------------------------------------

TEST_F(ActionTest, StopAllActionsStopsThemWhereTheyAre) {
    eng::Sprite* s = sprite({0, 0});
    s->run(eng::moveBy(0.5, {100, 0}));
    s->run(eng::sequence(eng::wait(0.5), mark()));
    steps(15);
    s->stopActions();
    EXPECT_EQ(s->actionCount(), 0u);
    steps(30);
    expectAt(s, {50, 0});
    EXPECT_TRUE(marks.empty());
    s->run(eng::moveBy(0.5, {100, 0}));  // the node takes new actions afterwards
    steps(30);
    expectAt(s, {150, 0});
}

// One action stopped by its id, its node's entry moved up meanwhile by another node's that went: the
// others go on in their order, a second stop or a stale id changes nothing.
TEST_F(ActionTest, StoppingOneActionByItsIdLeavesTheOthersInTheirOrder) {
    eng::Sprite* other = sprite();
    other->run(eng::wait(0.05));  // the first node with actions, gone after three frames
    eng::Sprite* s = sprite({0, 0});
    // The id is kept, not the pointer, as it can still be handed to stopAction() when the action
    // is gone.
    const uint64_t move = s->run(eng::moveBy(1, {60, 0}))->id();
    s->run(eng::forever(eng::sequence(eng::wait(0.1), eng::call([this] { marks.push_back(1); }))));
    s->run(eng::forever(eng::sequence(eng::wait(0.1), eng::call([this] { marks.push_back(2); }))));
    steps(15);
    EXPECT_EQ(other->actionCount(), 0u);
    expectAt(s, {15, 0});
    s->stopAction(move);
    s->stopAction(move);
    s->stopAction(0);
    EXPECT_EQ(s->actionCount(), 2u);
    steps(15);
    expectAt(s, {15, 0});
    // Rounds of 6 frames end in frames 6, 12, 18, 24 and 30: five pairs, each in the order the
    // actions were run, with the stop falling between the second and third.
    EXPECT_EQ(marks, (std::vector<uint64_t>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
    other->run(eng::moveBy(0.25, {10, 0}));  // a node whose entry went takes actions again
    steps(15);
    expectAt(other, {110, 100});
    EXPECT_EQ(s->actionCount(), 2u);
}

TEST_F(ActionTest, StoppingFromInsideACallbackStopsTheRestAtOnce) {
    eng::Sprite* s = sprite({0, 0});
    s->run(eng::sequence(eng::wait(0.1), eng::call([&, this] {
                             marks.push_back(frameNow());
                             // This stops the sequence that is running the callback as well, so
                             // its place() and mark() must not follow. The move run on the next
                             // line comes after the stop and so survives it.
                             s->stopActions();
                             s->run(eng::moveBy(0.5, {0, 100}));
                         }),
                         eng::place({999, 999}), mark()));
    s->run(eng::moveBy(1, {60, 0}));  // a later action of the same node: stopped before it steps
    steps(6);
    expectAt(s, {5, 0});  // the later move did not advance in frame 6
    steps(30);
    EXPECT_EQ(marks, std::vector<uint64_t>{6});
    // x still shows the five frames of the stopped move, while y has the whole of the move started
    // in the callback.
    expectAt(s, {5, 100});
}

TEST_F(ActionTest, StoppingInsideAForeverCallback) {
    eng::Sprite* s = sprite();
    int rounds = 0;
    s->run(eng::forever(eng::call([&] {
        // The loop is stopped from within its own third round and must not begin a fourth.
        if (++rounds == 3) s->stopActions();
    })));
    steps(10);
    EXPECT_EQ(rounds, 3);
}

TEST_F(ActionTest, NodesDestroyedFromInsideCallbacksAreSafe) {
    eng::Sprite* self = sprite({0, 0});
    eng::Sprite* other = sprite({0, 0});
    eng::Sprite* survivor = sprite({0, 0});
    bool otherRan = false;
    // `self` removes itself (its parent held the only reference) and `other`, whose actions come later.
    self->run(eng::sequence(eng::wait(0.1), eng::call([&] {
                                self->detach();
                                self->setVisible(false);  // still alive until its step is over
                                // `other` was due to set otherRan in this same frame, right after
                                // `self`, so the flag shows that a node removed mid-frame is
                                // skipped at once.
                                other->detach();
                            }),
                            eng::moveBy(0.1, {10, 0})));
    self->run(eng::moveBy(1, {10, 0}));
    other->run(eng::sequence(eng::wait(0.1), eng::call([&] { otherRan = true; })));
    survivor->run(eng::moveBy(0.5, {100, 0}));
    steps(30);
    EXPECT_FALSE(otherRan);
    expectAt(survivor, {100, 0});
    EXPECT_EQ(layer()->children().size(), 1u);
}

TEST_F(ActionTest, DestroyingANodeWithRunningActionsOutsideAFrame) {
    eng::Sprite* s = sprite();
    int calls = 0;
    s->run(eng::forever(eng::sequence(eng::wait(0.1), eng::call([&] { ++calls; }))));
    steps(6);
    // One call has been made by frame 6; the next would be in frame 12, so a count still at 1
    // shows that the actions went with their node.
    s->detach();
    steps(30);
    EXPECT_EQ(calls, 1);
    eng::Sprite* again = sprite();  // may reuse the address
    again->run(eng::moveBy(0.5, {10, 0}));
    steps(30);
    // Only its own move shows: nothing left from the old node may act on a new one at the same
    // address.
    expectAt(again, {110, 100});
}

// ---- tickers ------------------------------------------------------------------------------------------

class Ticking : public eng::Node {
public:
    std::vector<double> seen;  // the node's x at each tick: the actions of the frame have advanced
    // Kept outside the node, so that the count can still be read after the node is destroyed.
    int* ticks = nullptr;
    void tick(double) override {
        seen.push_back(x());
        if (ticks) ++*ticks;
    }
};

TEST_F(ActionTest, TickersRunAfterTheActionsOfRunningNodesAndMayGoMidFrame) {
    auto* t = eng::makeNode<Ticking>(engine());
    layer()->add(t);
    t->setTicking(true);
    t->run(eng::moveBy(0.05, {30, 0}));
    steps(3);
    EXPECT_EQ(t->seen.size(), 3u);
    // The move adds 10 a frame, so a first tick that ran before the actions would have seen 0.
    EXPECT_NEAR(t->seen.front(), 10, 1e-3);
    EXPECT_NEAR(t->seen.back(), 30, 1e-3);

    // A ticker destroyed by an action callback in the same frame is not ticked.
    int ticks = 0;
    auto* doomed = eng::makeNode<Ticking>(engine());
    doomed->ticks = &ticks;
    layer()->add(doomed);
    doomed->setTicking(true);
    steps(2);
    EXPECT_EQ(ticks, 2);
    // The callback fires in the next frame's actions, before its tickers, so `doomed` gets no
    // third tick.
    t->run(eng::call([&] { doomed->detach(); }));
    steps(3);
    EXPECT_EQ(ticks, 2);
}

}  // namespace
