/*
 * Checks in which frame a node's timers run and how much time each callback is handed. A test
 * boots the engine, puts a node into the layer, schedules its members and moves the frames on with
 * step or advance; the callbacks note what happened, and the test compares those notes afterwards.
 * Booting comes first throughout, and frames are counted from it: the first one stepped after boot
 * is number 1. A frame lasts 1/60 s, which turns delays into frame numbers.
 */
#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/timers.h"
#include "tests/engine/engine_fixture.h"

namespace {

using enginetest::EngineTest;

// A node whose timers note the frame they ran in.
class Probe : public eng::Node {
public:
    std::vector<uint64_t> onceRuns, everyRuns, otherRuns;
    std::vector<float> onceGiven, everyGiven;  // what each callback was handed
    bool unscheduleSelf = false;
    bool rearmSelf = false;

    // Notes the run before re-arming. The new call comes from inside the timer's own callback, so
    // the timer must already count as fired, or the call would be ignored as still pending.
    void once(float since) {
        onceRuns.push_back(engine().director().frames());
        onceGiven.push_back(since);
        if (rearmSelf) callAfter(0, &Probe::once);
    }
    // May cancel its own timer and, on the first run, schedules another, so the set of timers
    // changes while one of them is running.
    void every(float since) {
        everyRuns.push_back(engine().director().frames());
        everyGiven.push_back(since);
        if (unscheduleSelf) cancel(&Probe::every);
        if (everyRuns.size() == 1) callAfter(0, &Probe::other);
    }
    void other(float) { otherRuns.push_back(engine().director().frames()); }
};

class SchedulerTest : public EngineTest {
protected:
    // Makes the node on first use and adds it to the layer. probe_ is a plain pointer, so a test
    // that destroys the node or the engine must null it before calling this again.
    Probe* probe() {
        if (!probe_) {
            probe_ = eng::makeNode<Probe>(engine());
            layer()->add(probe_);
        }
        return probe_;
    }
    Probe* probe_ = nullptr;
};

TEST_F(SchedulerTest, DelayZeroFiresOnTheNextFrame) {
    boot();
    driver().step(3);
    const uint64_t now = engine().director().frames();
    probe()->callAfter(0, &Probe::once);
    driver().step(3);
    EXPECT_EQ(probe()->onceRuns, std::vector<uint64_t>{now + 1});
}

TEST_F(SchedulerTest, OneShotFiresInTheFrameItsTimeIsReached) {
    boot();
    probe()->callAfter(0.5, &Probe::once);
    // 29 frames make 0.483 s, short of the delay; the thirtieth reaches 0.5 s.
    driver().step(29);
    EXPECT_TRUE(probe()->onceRuns.empty());
    driver().step(1);
    ASSERT_EQ(probe()->onceRuns.size(), 1u);
    EXPECT_EQ(probe()->onceRuns[0], 30u);  // 30 frames of 1/60 s
}

// A callback is handed the time since its timer was scheduled or last ran, not the frame's interval.
TEST_F(SchedulerTest, CallbacksAreGivenTheTimeSinceScheduledOrLastRun) {
    struct Case {
        double delay;
        double given;
    };
    // A delay that ends inside a frame waits for that frame and is handed all of it: 0.01 s gives
    // 1/60 s, about 0.0167.
    const Case cases[] = {{2.0, 2.0}, {0.5, 0.5}, {0.0, 1.0 / 60}, {0.01, 1.0 / 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        driver_.reset();
        boot();
        probe_ = nullptr;
        probe()->callAfter(c.delay, &Probe::once);
        driver().advance(c.delay + 0.1);
        ASSERT_EQ(probe()->onceGiven.size(), 1u);
        EXPECT_NEAR(probe()->onceGiven[0], c.given, 1e-4);
    }
    // Run every frame: each run is handed one frame's time.
    probe()->callEveryFrame(&Probe::every);
    driver().step(3);
    ASSERT_EQ(probe()->everyGiven.size(), 3u);
    for (float given : probe()->everyGiven)
        EXPECT_NEAR(given, 1.0 / 60, 1e-6);
}

TEST_F(SchedulerTest, RearmingAPendingOneShotAddsNoRunAndKeepsItsTime) {
    boot();
    probe()->callAfter(1.0, &Probe::once);
    driver().advance(0.5);
    probe()->callAfter(1.0, &Probe::once);  // still pending: ignored
    driver().advance(2.0);
    ASSERT_EQ(probe()->onceRuns.size(), 1u);
    // Counted from the first call. Had the second restarted the delay, the run would come at 1.5
    // s, in frame 90.
    EXPECT_EQ(probe()->onceRuns[0], 60u);
}

TEST_F(SchedulerTest, AFiredOneShotCanBeScheduledAgainFromItsOwnCallback) {
    boot();
    probe()->rearmSelf = true;
    probe()->callAfter(0, &Probe::once);
    driver().step(3);
    EXPECT_EQ(probe()->onceRuns, (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(SchedulerTest, UnschedulingFromInsideTheCallbackAndSchedulingOthersIsSafe) {
    boot();
    probe()->unscheduleSelf = true;
    probe()->callEveryFrame(&Probe::every);
    driver().step(4);
    EXPECT_EQ(probe()->everyRuns, std::vector<uint64_t>{1});
    EXPECT_EQ(probe()->otherRuns, std::vector<uint64_t>{2});  // scheduled during frame 1, runs in frame 2
    EXPECT_FALSE(probe()->isPending(&Probe::every));
}

TEST_F(SchedulerTest, DelayCountsFromTheMomentTheNodeEnters) {
    boot();
    auto* loose = eng::makeNode<Probe>(engine());
    loose->keep();  // kept out of the scene for a while
    loose->callAfter(0.5, &Probe::once);
    driver().advance(1.0);
    EXPECT_TRUE(loose->onceRuns.empty());
    layer()->add(loose);
    loose->letGo();
    const uint64_t entered = engine().director().frames();
    driver().advance(1.0);
    ASSERT_EQ(loose->onceRuns.size(), 1u);
    // The second spent outside the scene counts for nothing: 0.5 s is 30 frames after entering.
    EXPECT_EQ(loose->onceRuns[0], entered + 30);
    EXPECT_NEAR(loose->onceGiven[0], 0.5, 1e-4);  // the time it counted, from entering
}

TEST_F(SchedulerTest, ATimerGoesWithItsNode) {
    boot();
    probe()->callEveryFrame(&Probe::every);
    driver().step(1);
    probe()->detach();  // destroyed: its timer must not run again
    probe_ = nullptr;
    driver().step(3);
    EXPECT_EQ(engine().timers().count(), 0u);
}

TEST_F(SchedulerTest, TimersDueInOneFrameRunInTheOrderScheduled) {
    boot();
    std::vector<int> order;
    struct Recorder : eng::Node {
        std::vector<int>* order = nullptr;
        void a(float) { order->push_back(1); }
        void b(float) { order->push_back(2); }
        void c(float) { order->push_back(3); }
    };
    auto* r = eng::makeNode<Recorder>(engine());
    r->order = &order;
    layer()->add(r);
    // Scheduled in neither name nor declaration order, so only the order of these calls gives 3,
    // 1, 2.
    r->callAfter(0.1, &Recorder::c);
    r->callAfter(0.1, &Recorder::a);
    r->callAfter(0.1, &Recorder::b);
    driver().advance(0.2);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
}

}  // namespace
