// The engine's guarantees in their awkward corners: nodes that enter or go mid-frame, touches whose
// phases were dropped, menus whose items go while they are pressed.
#include <string>
#include <vector>

#include "engine/base/event_record.h"
#include "engine/input/input_delivery.h"
#include "engine/input/input_router.h"
#include "engine/net/http.h"
#include "engine/scene/button.h"
#include "engine/scene/director.h"
#include "engine/scene/timers.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/net/http_servers.h"
#include "tests/support/button_rows.h"

namespace {

using enginetest::EngineTest;

uint64_t frameNow(eng::Driver& driver) {
    return driver.engine().director().frames();
}
uint64_t frameNow(const eng::Node& node) {
    return node.engine().director().frames();
}

// --- timers of a node that enters the running scene in the middle of a frame ----------------------

// A node kept out of the scene with a one-shot armed long before it enters.
class Waiting : public eng::Node {
public:
    std::vector<uint64_t> runs;
    void fire(float) { runs.push_back(frameNow(*this)); }
};

// Adds `node` to `parent` from a timer of its own (step 3) or from an action callback (step 2).
class Adder : public eng::Node {
public:
    eng::Node* parent = nullptr;
    eng::Node* node = nullptr;
    uint64_t addedIn = 0;
    void add(float) {
        if (addedIn) return;
        parent->add(node);
        addedIn = frameNow(*this);
    }
};

class ContractTimers : public EngineTest {};

TEST_F(ContractTimers, ANodeEnteringMidFrameStartsCountingItsDelaysInTheNextFrame) {
    struct Case {
        const char* how;
        bool adderScheduledFirst;  // the order of the two timers in the scheduler
        bool fromAction;           // the add happens in an action callback instead of a timer
        double delay;
        uint64_t framesAfterEntering;  // the frame of the first run, counted from the frame of entering
    };
    const Case cases[] = {
        {"timer, adder scheduled first, delay 0", true, false, 0.0, 1},
        {"timer, waiting one scheduled first, delay 0", false, false, 0.0, 1},
        {"timer, adder scheduled first, one frame", true, false, 1.0 / 60, 1},
        {"timer, adder scheduled first, three frames", true, false, 3.0 / 60, 3},
        {"action callback, delay 0", true, true, 0.0, 1},
        {"action callback, two frames", true, true, 2.0 / 60, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        boot();
        auto* waiting = eng::makeNode<Waiting>(engine());
        waiting->keep();  // held out of the scene
        auto* adder = eng::makeNode<Adder>(engine());
        adder->parent = layer();
        adder->node = waiting;
        layer()->add(adder);
        driver().step(2);

        if (c.fromAction) {
            waiting->callAfter(c.delay, &Waiting::fire);
            adder->run(eng::sequence(eng::wait(1.0 / 60), eng::call([adder] { adder->add(0); })));
        } else if (c.adderScheduledFirst) {
            adder->callAfter(1.0 / 60, &Adder::add);
            waiting->callAfter(c.delay, &Waiting::fire);
        } else {
            waiting->callAfter(c.delay, &Waiting::fire);
            adder->callAfter(1.0 / 60, &Adder::add);
        }
        driver().step(8);
        ASSERT_NE(adder->addedIn, 0u);
        ASSERT_EQ(waiting->runs.size(), 1u);
        EXPECT_EQ(waiting->runs[0], adder->addedIn + c.framesAfterEntering);
        waiting->letGo();
        driver_.reset();
    }
}

TEST_F(ContractTimers, ANodeAddedBetweenFramesCountsTheNextFrame) {
    boot();
    auto* waiting = eng::makeNode<Waiting>(engine());
    waiting->keep();
    waiting->callAfter(1.0 / 60, &Waiting::fire);
    driver().step(3);
    layer()->add(waiting);
    waiting->letGo();
    const uint64_t before = frameNow(driver());
    driver().step(3);
    EXPECT_EQ(waiting->runs, std::vector<uint64_t>{before + 1});
}

// --- entering and exiting children that change their siblings ---------------------------------------

int liveSiblings = 0;

// On entering (or exiting) removes the sibling named by `victim`.
class SiblingRemover : public eng::Node {
public:
    eng::Node* victim = nullptr;
    bool alsoOnExit = false;
    SiblingRemover() { ++liveSiblings; }
    ~SiblingRemover() override { --liveSiblings; }
    void didEnter() override {
        Node::didEnter();
        if (victim && !alsoOnExit) {
            victim->detach();
            victim = nullptr;
        }
    }
    void willExit() override {
        Node::willExit();
        if (victim && alsoOnExit) {
            victim->detach();
            victim = nullptr;
        }
    }
};

TEST_F(EngineTest, AChildEnteringOrExitingMayRemoveALaterSibling) {
    for (bool willExit : {false, true}) {
        SCOPED_TRACE(willExit ? "on exit" : "on enter");
        boot();
        liveSiblings = 0;
        auto* parent = eng::newNode(engine());
        auto* first = eng::makeNode<SiblingRemover>(engine());
        auto* second = eng::makeNode<SiblingRemover>(engine());
        parent->add(first);
        parent->add(second);
        first->victim = second;
        first->alsoOnExit = willExit;
        parent->keep();
        driver().step(1);  // out of the nursery: the children are held by their parent alone
        layer()->add(parent);
        parent->letGo();
        if (willExit) {
            driver().step(1);
            parent->detach();  // destroyed once it has exited
        }
        EXPECT_EQ(liveSiblings, willExit ? 0 : 1);
        if (!willExit) {
            EXPECT_TRUE(first->isLive());
            EXPECT_EQ(parent->children().size(), 1u);
        }
        driver_.reset();
    }
}

// --- a touch whose begin was dropped ----------------------------------------------------------------

class Claimer : public eng::Layer {
public:
    std::vector<std::string>* log = nullptr;
    bool touchDown(eng::Touch*) override {
        log->push_back("began");
        return true;
    }
    void touchMove(eng::Touch*) override { log->push_back("moved"); }
    void touchUp(eng::Touch*) override { log->push_back("ended"); }
};

class ContractInput : public EngineTest {
protected:
    Claimer* addClaimer() {
        auto* c = eng::makeNode<Claimer>(engine());
        c->log = &log_;
        c->setTouchSwitch(true);
        layer()->add(c);
        return c;
    }
    std::vector<std::string> log_;
};

TEST_F(ContractInput, ATouchThatBeganWhileInputWasOffReachesNoneOfThePreviousTouchsClaimers) {
    struct Case {
        const char* how;
        void (*off)(eng::Driver&);
        void (*on)(eng::Driver&);
    };
    const Case cases[] = {
        {"switch off", [](eng::Driver& d) { d.engine().input().setEnabled(false); },
         [](eng::Driver& d) { d.engine().input().setEnabled(true); }},
        {"director paused", [](eng::Driver& d) { d.engine().director().pause(); },
         [](eng::Driver& d) { d.engine().director().resume(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        boot();
        log_.clear();
        addClaimer();
        driver().down(100, 100);  // claimed
        driver().step(1);
        c.off(driver());
        driver().up(100, 100);  // the end of the first touch is dropped
        driver().step(1);
        driver().down(300, 300);  // a new touch begins, dropped too
        driver().step(1);
        c.on(driver());
        driver().move(310, 300);
        driver().step(1);
        driver().up(320, 300);
        driver().step(1);
        EXPECT_EQ(log_, std::vector<std::string>{"began"});
        driver_.reset();
    }
}

// --- menus whose touch is forgotten, or whose pressed item goes --------------------------------------

class ContractMenu : public ContractInput {
protected:
    eng::ButtonRow* addMenu() {
        auto* menu = eng::newButtonRow(engine());
        menu->setPosition(500, 400);
        layer()->add(menu, 1);
        return menu;
    }
    eng::ImageButton* addItem(eng::ButtonRow* menu, eng::Point at, int tag) {
        return testsupport::addTaggedItem(menu, at, tag, fired_);
    }
    std::vector<int> fired_;
};

TEST_F(ContractMenu, APressedItemRemovedBeforeTheTouchEndsIsNeitherFiredNorTouched) {
    // The item goes while the finger is down; the touch then moves, ends on its place, or is forgotten.
    for (int ending : {0, 1, 2}) {
        SCOPED_TRACE(ending);
        boot();
        fired_.clear();
        eng::ButtonRow* menu = addMenu();
        eng::ImageButton* item = addItem(menu, {0, 0}, 1);
        driver().down(500, 400);
        driver().step(1);
        ASSERT_TRUE(item->isPressed());
        item->detach();  // destroyed: nothing else holds it
        if (ending == 0) {
            driver().move(505, 400);
            driver().up(505, 400);
        } else if (ending == 1) {
            driver().up(500, 400);
        } else {
            engine().input().setEnabled(false);
            driver().up(500, 400);
            driver().step(1);
            engine().input().setEnabled(true);
            driver().tap(500, 400);
        }
        driver().step(3);
        EXPECT_TRUE(fired_.empty());
        driver_.reset();
    }
}

TEST_F(ContractMenu, AMenuWhoseTouchIsForgottenGoesIdleEvenWhenTheNextTouchIsNotItsOwn) {
    struct Case {
        const char* how;
        bool higherSwallows;  // the next touch begins on a listener above the menu
        bool nextDropped;     // the next touch begins while input is off
    };
    const Case cases[] = {
        {"the next touch is taken by a listener above", true, false},
        {"the next touch begins while input is off", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        boot();
        fired_.clear();
        log_.clear();
        eng::ButtonRow* menu = addMenu();
        eng::ImageButton* item = addItem(menu, {0, 0}, 1);
        driver().down(500, 400);
        driver().step(1);
        ASSERT_TRUE(item->isPressed());
        ASSERT_TRUE(item->pressedSprite()->visible());
        engine().input().setEnabled(false);
        driver().up(500, 400);  // dropped: the menu never hears of the end
        driver().step(1);
        if (c.higherSwallows) {
            engine().input().setEnabled(true);
            auto* above = eng::newNode(engine());
            auto swallower = std::make_unique<eng::TouchListener>();
            swallower->setSwallowing(true);
            swallower->touchDown = [](eng::Touch*) { return true; };
            engine().input().listen(std::move(swallower), above);
            layer()->add(above, 5);
        }
        driver().down(500, 400);
        driver().step(1);
        EXPECT_FALSE(item->isPressed());
        EXPECT_TRUE(item->normalSprite()->visible());
        EXPECT_FALSE(item->pressedSprite()->visible());
        engine().input().setEnabled(true);
        driver().up(500, 400);
        driver().step(2);
        EXPECT_TRUE(fired_.empty());
        driver_.reset();
    }
}

// --- scenes: replaces from different steps of one frame, a pause in the middle of a transition -----------

int liveStages = 0;

// A screen that notes its entering, its every-frame timer and its key presses in a shared log.
class Stage : public eng::Layer {
public:
    std::string name;
    std::vector<std::string>* log = nullptr;
    Stage() { ++liveStages; }
    ~Stage() override { --liveStages; }
    void didEnter() override {
        Layer::didEnter();
        log->push_back(name + ":enter@" + std::to_string(frameNow(*this)));
    }
    void everyFrame(float) { log->push_back(name + ":tick@" + std::to_string(frameNow(*this))); }
    std::function<void()> onKey;
    void keyUp(eng::KeyCode) override {
        if (onKey) onKey();
    }
};

class ContractScenes : public EngineTest {
protected:
    eng::Scene* makeStage(const std::string& name, Stage** out = nullptr) {
        eng::Scene* scene = eng::newScene(engine());
        auto* stage = eng::makeNode<Stage>(engine());
        stage->name = name;
        stage->log = &log_;
        stage->callEveryFrame(&Stage::everyFrame);
        stage->setKeySwitch(true);
        scene->add(stage);
        if (out) *out = stage;
        return scene;
    }
    int count(const std::string& entry) const {
        return static_cast<int>(std::count(log_.begin(), log_.end(), entry));
    }
    std::vector<std::string> log_;
};

TEST_F(ContractScenes, OfReplacesAskedByInputAndByAnActionInOneFrameTheLaterWins) {
    // Once input has asked for the replace, the leaving screen runs no timer, but its actions go on: an
    // action callback of the same frame asks again, and wins.
    boot();
    Stage* a = nullptr;
    engine().director().switchTo(makeStage("a", &a));
    driver().step(2);
    const int before = liveStages;
    a->onKey = [this] { engine().director().switchTo(makeStage("from-input")); };
    a->run(eng::sequence(eng::wait(1.0 / 60),
                         eng::call([this] { engine().director().switchTo(makeStage("from-action")); })));
    driver().key(6);  // in the frame the action ends
    const std::string frame = std::to_string(frameNow(driver()) + 1);
    driver().step(1);
    EXPECT_EQ(count("a:tick@" + frame), 0);
    EXPECT_EQ(count("from-input:enter@" + frame), 0);
    EXPECT_EQ(count("from-action:enter@" + frame), 1);
    EXPECT_EQ(liveStages, before);  // "a" and the loser are gone
}

TEST_F(ContractScenes, TheLastOfSeveralReplacesWinsWithItsTransitionAndTheOthersNeverEnter) {
    boot();
    Stage* a = nullptr;
    engine().director().switchTo(makeStage("a", &a));
    driver().step(1);
    const int before = liveStages;
    engine().director().switchTo(makeStage("first"));
    engine().director().switchTo(makeStage("second"));
    engine().director().switchTo(makeStage("third"), eng::TransitionKind::ThroughBlack, 0.5);
    EXPECT_EQ(liveStages, before + 3);
    driver().step(1);
    EXPECT_EQ(liveStages, before + 1);  // "a" (outgoing) and "third"; the others never entered
    EXPECT_EQ(count("first:enter@2") + count("second:enter@2"), 0);
    EXPECT_EQ(count("third:enter@2"), 1);
    driver().advance(0.5);
    EXPECT_FALSE(engine().director().inTransition());
    EXPECT_EQ(liveStages, before);
}

TEST_F(ContractScenes, APausedDirectorHoldsATransitionWhereItIsAndCarriesOutNoReplace) {
    boot();
    engine().director().switchTo(makeStage("a"));
    driver().step(1);
    engine().director().switchTo(makeStage("b"), eng::TransitionKind::Blend, 0.5);
    driver().step(1 + 15);  // the transition starts, then runs half way
    ASSERT_TRUE(engine().director().inTransition());
    const double progress = engine().director().transitionProgress();
    EXPECT_NEAR(progress, 0.5, 1e-6);
    engine().director().pause();
    engine().director().switchTo(makeStage("c"));
    const size_t logged = log_.size();
    driver().step(60);
    EXPECT_EQ(engine().director().transitionProgress(), progress);
    EXPECT_NE(engine().director().outgoingScene(), nullptr);
    EXPECT_EQ(log_.size(), logged);  // no timer ran, nothing entered
    engine().director().resume();
    const uint64_t resumed = frameNow(driver());
    driver().step(15);
    EXPECT_FALSE(engine().director().inTransition());
    // The replace asked during the transition was carried out in the frame it ended.
    EXPECT_EQ(log_.back(), "c:enter@" + std::to_string(resumed + 15));
    // "b", whose replace was asked while it was coming in, ran no timer from then on.
    EXPECT_EQ(std::count_if(log_.begin() + static_cast<std::ptrdiff_t>(logged), log_.end(),
                            [](const std::string& e) { return e.rfind("b:tick", 0) == 0; }),
              0);
}

TEST_F(ContractScenes, InputOfTheFrameATransitionEndsIsDroppedAndOfTheNextDelivered) {
    boot();
    engine().director().switchTo(makeStage("a"));
    driver().step(1);
    Stage* b = nullptr;
    int keys = 0;
    engine().director().switchTo(makeStage("b", &b), eng::TransitionKind::ThroughBlack, 0.5);
    b->onKey = [&keys] { ++keys; };
    driver().step(1 + 29);  // the transition ends in the next frame
    ASSERT_TRUE(engine().director().inTransition());
    driver().key(6);
    driver().step(1);
    EXPECT_FALSE(engine().director().inTransition());
    EXPECT_EQ(keys, 0);
    driver().key(6);
    driver().step(1);
    EXPECT_EQ(keys, 1);
}

// --- HTTP replies while the director is paused ---------------------------------------------------------

TEST_F(EngineTest, HttpRepliesAreHeldWhileThePausedDirectorStandsStill) {
    httptest::PlainServer server;
    boot();
    driver().step(1);
    int calls = 0;
    double at = -1;
    engine().director().pause();
    engine().http().get(server.url("/ok"), layer(), [&](eng::Http*, eng::HttpReply* r) {
        ++calls;
        at = engine().director().runTime();
        EXPECT_TRUE(r->ok());
    });
    driver().step(30);
    EXPECT_EQ(calls, 0);
    engine().director().resume();
    const double resumedAt = driver().time();
    driver().step(1);
    EXPECT_EQ(calls, 1);
    // Stamped on the run clock, which went on during the pause: the end of the first frame after it.
    EXPECT_NEAR(at, resumedAt + frame(), 1e-9);
    EXPECT_NEAR(engine().director().directorTime(), 2 * frame(), 1e-9);
}

}  // namespace
