#include <string>
#include <vector>

#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "engine/scene/timers.h"
#include "tests/engine/engine_fixture.h"

namespace {

using enginetest::EngineTest;

int liveScreens = 0;

// A screen layer that notes when it enters, when its timer runs and when it is destroyed.
class Screen : public eng::Layer {
public:
    std::string name;
    std::vector<std::string>* log = nullptr;
    Screen() { ++liveScreens; }
    ~Screen() override { --liveScreens; }
    void didEnter() override {
        Layer::didEnter();
        log->push_back(name + ":enter@" + std::to_string(engine().director().frames()));
    }
    void tickTimer(float) { log->push_back(name + ":tick@" + std::to_string(engine().director().frames())); }
    bool touchDown(eng::Touch*) override {
        log->push_back(name + ":touch");
        return true;
    }
    const char* typeName() const override { return "Screen"; }
};

class DirectorTest : public EngineTest {
public:
    eng::Scene* makeScreen(const std::string& name, bool ticking = false) {
        eng::Scene* scene = eng::newScene(engine());
        auto* s = eng::makeNode<Screen>(engine());
        s->name = name;
        s->log = &log_;
        s->setTouchSwitch(true);
        if (ticking) s->callEveryFrame(&Screen::tickTimer);
        scene->add(s);
        return scene;
    }
    std::vector<std::string> log_;
};

TEST_F(DirectorTest, TheLastOfTwoReplacesInOneFrameWinsAndTheOtherNeverEnters) {
    boot();
    const int before = liveScreens;
    engine().director().switchTo(makeScreen("first"));
    engine().director().switchTo(makeScreen("second"));
    EXPECT_EQ(liveScreens, before + 2);
    driver().step(1);
    EXPECT_EQ(log_, std::vector<std::string>{"second:enter@1"});
    EXPECT_EQ(liveScreens, before + 1);  // the loser is gone at the end of the frame
}

TEST_F(DirectorTest, TheIncomingSceneEntersAndStartsItsTimersAtTheTransitionsStart) {
    boot();
    driver().step(1);
    engine().director().switchTo(makeScreen("next", true), eng::TransitionKind::ThroughBlack, 1.0);
    driver().step(1);  // frame 2 carries out the replace
    EXPECT_TRUE(engine().director().inTransition());
    driver().step(2);
    EXPECT_EQ(log_, (std::vector<std::string>{"next:enter@2", "next:tick@3", "next:tick@4"}));
}

TEST_F(DirectorTest, NoInputDuringATransitionAndTheOutgoingSceneGoesWithEverythingItHeld) {
    boot();
    engine().director().switchTo(makeScreen("a", true));
    driver().step(1);
    const size_t listenersWithA = engine().input().listenerCount();
    engine().director().switchTo(makeScreen("b"), eng::TransitionKind::Blend, 0.5);
    driver().step(1);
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
    EXPECT_FALSE(engine().director().inTransition());
    EXPECT_EQ(liveScreens, 1);
    EXPECT_EQ(engine().input().listenerCount(),
              listenersWithA);  // a's gone, b's in its place
    EXPECT_EQ(engine().timers().count(), 0u);
    driver().tap(100, 100);
    driver().step(3);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:touch"), 1);
}

TEST_F(DirectorTest, AReplaceAskedDuringATransitionWaitsForItsEnd) {
    boot();
    engine().director().switchTo(makeScreen("a"), eng::TransitionKind::ThroughBlack, 1.0);
    driver().step(1);
    engine().director().switchTo(makeScreen("b"));
    driver().advance(0.5);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:enter@31"), 0);
    driver().advance(1.0);
    EXPECT_EQ(log_.back(), "b:enter@61");
}

TEST_F(DirectorTest, InputAfterAReplaceWasAskedForInTheSameFrameIsDropped) {
    boot();
    engine().director().switchTo(makeScreen("a"));
    driver().step(1);
    // "a" asks for its replacement on a key; a touch in the same frame must not reach it any more.
    struct Leaver : eng::Layer {
        DirectorTest* test;
        void keyUp(eng::KeyCode) override { engine().director().switchTo(test->makeScreen("b")); }
    };
    auto* leaver = eng::makeNode<Leaver>(engine());
    leaver->test = this;
    leaver->setKeySwitch(true);
    engine().director().currentScene()->add(leaver);
    driver().key(6);
    driver().tap(100, 100);  // its down lands in the frame of the key
    driver().step(3);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:touch"), 0);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:touch"), 0);  // b entered after the frame's input
}

// During the transition away from it, a scene's running actions try to switch input off and to ask for
// another replace: the incoming scene still gets its input, keeps its timers and is not replaced.
TEST_F(DirectorTest, ALeavingScenesActionsCannotSwitchInputOffNorReplaceAgain) {
    struct Case {
        bool inputOff;  // else: ask for another replace
        const char* logLine;
    };
    const Case cases[] = {{true, "a screen being replaced cannot switch input off"},
                          {false, "a screen being replaced cannot ask for another replace"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        driver_.reset();
        log_.clear();
        boot();
        eng::Scene* a = makeScreen("a");
        engine().director().switchTo(a);
        driver().step(1);
        const bool inputOff = c.inputOff;
        a->run(eng::sequence(eng::wait(0.3), eng::call([this, inputOff] {
                                 if (inputOff)
                                     engine().input().setEnabled(false);
                                 else
                                     engine().director().switchTo(makeScreen("c"));
                             })));
        engine().director().switchTo(makeScreen("b", true), eng::TransitionKind::Blend, 1.0);
        driver().advance(1.2);
        EXPECT_EQ(driver().countLogged(c.logLine), 1);
        EXPECT_TRUE(engine().input().enabled());
        driver().tap(100, 100);
        driver().step(2);
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "b:touch"), 1);
        for (const std::string& line : log_)
            EXPECT_NE(line.rfind("c:", 0), 0u) << line;
        EXPECT_EQ(log_.back().rfind("b:tick", 0), 0u);  // b's timers still run
    }
}

// Replacing the running scene with itself is refused: it stays running, with its timers and its input.
TEST_F(DirectorTest, ReplacingTheRunningSceneWithItselfIsRefused) {
    boot();
    eng::Scene* a = makeScreen("a", true);
    engine().director().switchTo(a);
    driver().step(1);
    engine().director().switchTo(a, eng::TransitionKind::Blend, 0.5);
    driver().step(2);
    EXPECT_EQ(driver().countLogged("Screen cannot replace itself"), 1);
    EXPECT_FALSE(a->isLeaving());
    EXPECT_FALSE(engine().director().inTransition());
    driver().tap(100, 100);
    driver().step(1);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:touch"), 1);
    EXPECT_EQ(log_.back(), "a:tick@4");
}

TEST_F(DirectorTest, PausedTheClockStandsStillAndInputIsDropped) {
    boot();
    engine().director().switchTo(makeScreen("a", true));
    driver().step(1);
    engine().director().pause();
    const double clock = engine().director().directorTime();
    driver().tap(100, 100);
    driver().step(30);
    EXPECT_EQ(engine().director().directorTime(), clock);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "a:touch"), 0);
    engine().director().resume();
    driver().step(1);
    EXPECT_EQ(log_.back(), "a:tick@32");
}

TEST_F(DirectorTest, TheSceneEventNamesTheScreen) {
    boot();
    engine().director().switchTo(makeScreen("a"));
    driver().step(1);
    EXPECT_EQ(driver().sceneName(), "Screen");
    int scenes = 0;
    for (const auto& e : driver().events())
        if (e.kind == eng::EventKind::Scene) ++scenes;
    EXPECT_EQ(scenes, 2);
}

}  // namespace
