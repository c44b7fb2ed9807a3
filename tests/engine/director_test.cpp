/*
 * Replaces scenes on a headless engine and checks in which frame they enter, tick, receive input
 * and are destroyed. Tests boot the fixture, pass a scene from makeScreen to replaceScene, step
 * the driver and then look at the strings the screens pushed to log_, the count of live screens or
 * the driver's events. Enter and tick entries end in the director's frame number, so "next:tick@3"
 * ties a tick to frame 3. A request is carried out by a later step, never inside the replaceScene
 * call, so a step has to come before the checks.
 */
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/scheduler.h"
#include "tests/engine/engine_fixture.h"

namespace {

using enginetest::EngineTest;

// Lets a test see when a screen is really freed, not just replaced. It is shared by all tests of
// the process, so the first test compares with the value it found.
int liveScreens = 0;

// A screen layer that notes when it enters, when its timer runs and when it is destroyed.
class Screen : public eng::Layer {
public:
    std::string name;
    // Not owned. The handlers use it unchecked, so it must be set before the screen enters;
    // TearDown drops the driver before log_ is destroyed, so it stays valid while the engine runs.
    std::vector<std::string>* log = nullptr;
    Screen() { ++liveScreens; }
    ~Screen() override { --liveScreens; }
    void onEnter() override {
        Layer::onEnter();
        log->push_back(name + ":enter@" + std::to_string(eng::Director::instance().frames()));
    }
    void tickTimer(float) {
        log->push_back(name + ":tick@" + std::to_string(eng::Director::instance().frames()));
    }
    bool onTouchBegan(eng::Touch*, eng::Event*) override {
        log->push_back(name + ":touch");
        return true;
    }
    const char* className() const override { return "Screen"; }
};

// The members are public because Leaver, a layer local to one test, calls makeScreen through a
// plain DirectorTest pointer.
class DirectorTest : public EngineTest {
public:
    eng::Scene* makeScreen(const std::string& name, bool ticking = false) {
        eng::Scene* scene = eng::Scene::create();
        auto* s = eng::makeNode<Screen>();
        s->name = name;
        s->log = &log_;
        s->setTouchEnabled(true);
        // Scheduled before the scene runs, so the first tick comes in the frame after the entry:
        // enter@2, then tick@3.
        if (ticking) s->schedule(&Screen::tickTimer);
        scene->addChild(s);
        return scene;
    }
    std::vector<std::string> log_;
};

TEST_F(DirectorTest, TheLastOfTwoReplacesInOneFrameWinsAndTheOtherNeverEnters) {
    boot();
    const int before = liveScreens;
    eng::Director::instance().replaceScene(makeScreen("first"));
    eng::Director::instance().replaceScene(makeScreen("second"));
    // Nothing is freed at the second request; both scenes live until the frame runs.
    EXPECT_EQ(liveScreens, before + 2);
    driver().step(1);
    EXPECT_EQ(log_, std::vector<std::string>{"second:enter@1"});
    EXPECT_EQ(liveScreens, before + 1);  // the loser is gone at the end of the frame
}

TEST_F(DirectorTest, TheIncomingSceneEntersAndStartsItsTimersAtTheTransitionsStart) {
    boot();
    driver().step(1);
    eng::Director::instance().replaceScene(makeScreen("next", true), eng::TransitionKind::Fade, 1.0);
    driver().step(1);  // frame 2 carries out the replace
    EXPECT_TRUE(eng::Director::instance().isInTransition());
    driver().step(2);
    EXPECT_EQ(log_, (std::vector<std::string>{"next:enter@2", "next:tick@3", "next:tick@4"}));
}

TEST_F(DirectorTest, NoInputDuringATransitionAndTheOutgoingSceneGoesWithEverythingItHeld) {
    boot();
    eng::Director::instance().replaceScene(makeScreen("a", true));
    driver().step(1);
    const size_t listenersWithA = eng::EventDispatcher::instance().listenerCount();
    eng::Director::instance().replaceScene(makeScreen("b"), eng::TransitionKind::CrossFade, 0.5);
    driver().step(1);
    // Counted after the frame that starts the transition, so a tick logged up to then is not held
    // against the outgoing scene.
    const size_t ticksAtRequest =
        std::count_if(log_.begin(), log_.end(), [](auto& s) { return s.rfind("a:tick", 0) == 0; });
    driver().tap(100, 100);
    driver().step(10);
    // The outgoing scene's timers stopped at the request; input reached neither scene.
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](auto& s) { return s.rfind("a:tick", 0) == 0; }),
              static_cast<long>(ticksAtRequest));
    EXPECT_EQ(
        std::count(log_.begin(), log_.end(), "a:touch") + std::count(log_.begin(), log_.end(), "b:touch"), 0);
    driver().advance(0.5);
    EXPECT_FALSE(eng::Director::instance().isInTransition());
    // An exact 1: "a" is freed once the cross-fade is over and only "b" is left.
    EXPECT_EQ(liveScreens, 1);
    EXPECT_EQ(eng::EventDispatcher::instance().listenerCount(),
              listenersWithA);  // a's gone, b's in its place
    // "b" was made without a timer, so one left here could only belong to the old scene.
    EXPECT_EQ(eng::Scheduler::instance().count(), 0u);
    driver().tap(100, 100);
    driver().step(3);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:touch"), 1);
}

TEST_F(DirectorTest, AReplaceAskedDuringATransitionWaitsForItsEnd) {
    boot();
    eng::Director::instance().replaceScene(makeScreen("a"), eng::TransitionKind::Fade, 1.0);
    driver().step(1);
    eng::Director::instance().replaceScene(makeScreen("b"));
    // Half a second at about 1/60 s a frame is 30 frames, so the count goes from 1 to 31, midway
    // through the fade.
    driver().advance(0.5);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:enter@31"), 0);
    // The fade began in frame 1 and lasts 60 frames, so the waiting replace is carried out in
    // frame 61. "a" has no timer, so nothing is logged after that entry.
    driver().advance(1.0);
    EXPECT_EQ(log_.back(), "b:enter@61");
}

TEST_F(DirectorTest, InputAfterAReplaceWasAskedForInTheSameFrameIsDropped) {
    boot();
    eng::Director::instance().replaceScene(makeScreen("a"));
    driver().step(1);
    // "a" asks for its replacement on a key; a touch in the same frame must not reach it any more.
    struct Leaver : eng::Layer {
        DirectorTest* test;
        void onKeyReleased(eng::KeyCode, eng::Event*) override {
            eng::Director::instance().replaceScene(test->makeScreen("b"));
        }
    };
    auto* leaver = eng::makeNode<Leaver>();
    // Has to be set before a key arrives, as the member has no initial value.
    leaver->test = this;
    leaver->setKeyboardEnabled(true);
    eng::Director::instance().getRunningScene()->addChild(leaver);
    driver().key(6);
    driver().tap(100, 100);  // its down lands in the frame of the key
    driver().step(3);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:touch"), 0);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:touch"), 0);  // b entered after the frame's input
}

TEST_F(DirectorTest, PausedTheClockStandsStillAndInputIsDropped) {
    boot();
    eng::Director::instance().replaceScene(makeScreen("a", true));
    driver().step(1);
    eng::Director::instance().pause();
    const double clock = eng::Director::instance().directorTime();
    driver().tap(100, 100);
    driver().step(30);
    EXPECT_EQ(eng::Director::instance().directorTime(), clock);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:touch"), 0);
    eng::Director::instance().resume();
    driver().step(1);
    // Frames go on counting during a pause although the clock does not: 1 + 30 paused + 1 = 32.
    EXPECT_EQ(log_.back(), "a:tick@32");
}

TEST_F(DirectorTest, TheSceneEventNamesTheScreen) {
    boot();
    eng::Director::instance().replaceScene(makeScreen("a"));
    driver().step(1);
    EXPECT_EQ(driver().sceneName(), "Screen");
    int scenes = 0;
    for (const auto& e : driver().events())
        if (e.kind == eng::EventKind::Scene) ++scenes;
    // One event for the scene from boot() and one for its replacement.
    EXPECT_EQ(scenes, 2);
}

}  // namespace
