// The engine's guarantees in their awkward corners: nodes that enter or go mid-frame, touches whose
// phases were dropped, menus whose items go while they are pressed.
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/event_record.h"
#include "engine/http.h"
#include "engine/input_delivery.h"
#include "engine/menu.h"
#include "engine/scheduler.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/http_servers.h"

namespace {

using enginetest::EngineTest;

uint64_t frameNow() {
    return eng::Director::instance().frames();
}

// --- timers of a node that enters the running scene in the middle of a frame ----------------------

// A node kept out of the scene with a one-shot armed long before it enters.
class Waiting : public eng::Node {
public:
    std::vector<uint64_t> runs;
    void fire(float) { runs.push_back(frameNow()); }
};

// Adds `node` to `parent` from a timer of its own (step 3) or from an action callback (step 2).
class Adder : public eng::Node {
public:
    eng::Node* parent = nullptr;
    eng::Node* node = nullptr;
    uint64_t addedIn = 0;
    void add(float) {
        if (addedIn) return;
        parent->addChild(node);
        addedIn = frameNow();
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
        auto* waiting = eng::makeNode<Waiting>();
        waiting->retain();  // held out of the scene
        auto* adder = eng::makeNode<Adder>();
        adder->parent = layer();
        adder->node = waiting;
        layer()->addChild(adder);
        driver().step(2);

        if (c.fromAction) {
            waiting->scheduleOnce(&Waiting::fire, c.delay);
            adder->runAction(
                eng::sequence(eng::delayTime(1.0 / 60), eng::callFunc([adder] { adder->add(0); })));
        } else if (c.adderScheduledFirst) {
            adder->scheduleOnce(&Adder::add, 1.0 / 60);
            waiting->scheduleOnce(&Waiting::fire, c.delay);
        } else {
            waiting->scheduleOnce(&Waiting::fire, c.delay);
            adder->scheduleOnce(&Adder::add, 1.0 / 60);
        }
        driver().step(8);
        ASSERT_NE(adder->addedIn, 0u);
        ASSERT_EQ(waiting->runs.size(), 1u);
        EXPECT_EQ(waiting->runs[0], adder->addedIn + c.framesAfterEntering);
        waiting->release();
        driver_.reset();
    }
}

TEST_F(ContractTimers, ANodeAddedBetweenFramesCountsTheNextFrame) {
    boot();
    auto* waiting = eng::makeNode<Waiting>();
    waiting->retain();
    waiting->scheduleOnce(&Waiting::fire, 1.0 / 60);
    driver().step(3);
    layer()->addChild(waiting);
    waiting->release();
    const uint64_t before = frameNow();
    driver().step(3);
    EXPECT_EQ(waiting->runs, std::vector<uint64_t>{before + 1});
}

// --- entering and exiting children that change their siblings ---------------------------------------

int liveSiblings = 0;

// On entering (or exiting) removes the sibling named by `victim`.
class SiblingRemover : public eng::Node {
public:
    eng::Node* victim = nullptr;
    bool onExitToo = false;
    SiblingRemover() { ++liveSiblings; }
    ~SiblingRemover() override { --liveSiblings; }
    void onEnter() override {
        Node::onEnter();
        if (victim && !onExitToo) {
            victim->removeFromParent();
            victim = nullptr;
        }
    }
    void onExit() override {
        Node::onExit();
        if (victim && onExitToo) {
            victim->removeFromParent();
            victim = nullptr;
        }
    }
};

TEST_F(EngineTest, AChildEnteringOrExitingMayRemoveALaterSibling) {
    for (bool onExit : {false, true}) {
        SCOPED_TRACE(onExit ? "on exit" : "on enter");
        boot();
        liveSiblings = 0;
        auto* parent = eng::Node::create();
        auto* first = eng::makeNode<SiblingRemover>();
        auto* second = eng::makeNode<SiblingRemover>();
        parent->addChild(first);
        parent->addChild(second);
        first->victim = second;
        first->onExitToo = onExit;
        parent->retain();
        driver().step(1);  // out of the release pool: the children are held by their parent alone
        layer()->addChild(parent);
        parent->release();
        if (onExit) {
            driver().step(1);
            parent->removeFromParent();  // destroyed once it has exited
        }
        EXPECT_EQ(liveSiblings, onExit ? 0 : 1);
        if (!onExit) {
            EXPECT_TRUE(first->isRunning());
            EXPECT_EQ(parent->getChildren().size(), 1u);
        }
        driver_.reset();
    }
}

// --- a touch whose begin was dropped ----------------------------------------------------------------

class Claimer : public eng::Layer {
public:
    std::vector<std::string>* log = nullptr;
    bool onTouchBegan(eng::Touch*, eng::Event*) override {
        log->push_back("began");
        return true;
    }
    void onTouchMoved(eng::Touch*, eng::Event*) override { log->push_back("moved"); }
    void onTouchEnded(eng::Touch*, eng::Event*) override { log->push_back("ended"); }
};

class ContractInput : public EngineTest {
protected:
    Claimer* addClaimer() {
        auto* c = eng::makeNode<Claimer>();
        c->log = &log_;
        c->setTouchEnabled(true);
        layer()->addChild(c);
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
        {"switch off", [](eng::Driver&) { eng::EventDispatcher::instance().setEnabled(false); },
         [](eng::Driver&) { eng::EventDispatcher::instance().setEnabled(true); }},
        {"director paused", [](eng::Driver&) { eng::Director::instance().pause(); },
         [](eng::Driver&) { eng::Director::instance().resume(); }},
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
    eng::Menu* addMenu() {
        auto* menu = eng::Menu::create();
        menu->setPosition(500, 400);
        layer()->addChild(menu, 1);
        return menu;
    }
    eng::MenuItemImage* addItem(eng::Menu* menu, eng::Vec2 at, int tag) {
        auto* item = eng::MenuItemImage::create("none.png", "none.png", [this](eng::Ref* sender) {
            fired_.push_back(static_cast<eng::Node*>(sender)->getTag());
        });
        item->setContentSize({100, 100});
        item->setPosition(at);
        item->setTag(tag);
        menu->addChild(item);
        return item;
    }
    std::vector<int> fired_;
};

TEST_F(ContractMenu, APressedItemRemovedBeforeTheTouchEndsIsNeitherFiredNorTouched) {
    // The item goes while the finger is down; the touch then moves, ends on its place, or is forgotten.
    for (int ending : {0, 1, 2}) {
        SCOPED_TRACE(ending);
        boot();
        fired_.clear();
        eng::Menu* menu = addMenu();
        eng::MenuItemImage* item = addItem(menu, {0, 0}, 1);
        driver().down(500, 400);
        driver().step(1);
        ASSERT_TRUE(item->isSelected());
        item->removeFromParent();  // destroyed: nothing else holds it
        if (ending == 0) {
            driver().move(505, 400);
            driver().up(505, 400);
        } else if (ending == 1) {
            driver().up(500, 400);
        } else {
            eng::EventDispatcher::instance().setEnabled(false);
            driver().up(500, 400);
            driver().step(1);
            eng::EventDispatcher::instance().setEnabled(true);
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
        eng::Menu* menu = addMenu();
        eng::MenuItemImage* item = addItem(menu, {0, 0}, 1);
        driver().down(500, 400);
        driver().step(1);
        ASSERT_TRUE(item->isSelected());
        ASSERT_TRUE(item->getSelectedImage()->isVisible());
        eng::EventDispatcher::instance().setEnabled(false);
        driver().up(500, 400);  // dropped: the menu never hears of the end
        driver().step(1);
        if (c.higherSwallows) {
            eng::EventDispatcher::instance().setEnabled(true);
            auto* above = eng::Node::create();
            auto swallower = eng::EventListenerTouchOneByOne::create();
            swallower->setSwallowTouches(true);
            swallower->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
            eng::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(std::move(swallower),
                                                                                    above);
            layer()->addChild(above, 5);
        }
        driver().down(500, 400);
        driver().step(1);
        EXPECT_FALSE(item->isSelected());
        EXPECT_TRUE(item->getNormalImage()->isVisible());
        EXPECT_FALSE(item->getSelectedImage()->isVisible());
        eng::EventDispatcher::instance().setEnabled(true);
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
    void onEnter() override {
        Layer::onEnter();
        log->push_back(name + ":enter@" + std::to_string(frameNow()));
    }
    void everyFrame(float) { log->push_back(name + ":tick@" + std::to_string(frameNow())); }
    std::function<void()> onKey;
    void onKeyReleased(eng::KeyCode, eng::Event*) override {
        if (onKey) onKey();
    }
};

class ContractScenes : public EngineTest {
protected:
    eng::Scene* makeStage(const std::string& name, Stage** out = nullptr) {
        eng::Scene* scene = eng::Scene::create();
        auto* stage = eng::makeNode<Stage>();
        stage->name = name;
        stage->log = &log_;
        stage->schedule(&Stage::everyFrame);
        stage->setKeyboardEnabled(true);
        scene->addChild(stage);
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
    eng::Director::instance().replaceScene(makeStage("a", &a));
    driver().step(2);
    const int before = liveStages;
    a->onKey = [this] { eng::Director::instance().replaceScene(makeStage("from-input")); };
    a->runAction(eng::sequence(eng::delayTime(1.0 / 60), eng::callFunc([this] {
                                   eng::Director::instance().replaceScene(makeStage("from-action"));
                               })));
    driver().key(6);  // in the frame the action ends
    const std::string frame = std::to_string(frameNow() + 1);
    driver().step(1);
    EXPECT_EQ(count("a:tick@" + frame), 0);
    EXPECT_EQ(count("from-input:enter@" + frame), 0);
    EXPECT_EQ(count("from-action:enter@" + frame), 1);
    EXPECT_EQ(liveStages, before);  // "a" and the loser are gone
}

TEST_F(ContractScenes, TheLastOfSeveralReplacesWinsWithItsTransitionAndTheOthersNeverEnter) {
    boot();
    Stage* a = nullptr;
    eng::Director::instance().replaceScene(makeStage("a", &a));
    driver().step(1);
    const int before = liveStages;
    eng::Director::instance().replaceScene(makeStage("first"));
    eng::Director::instance().replaceScene(makeStage("second"));
    eng::Director::instance().replaceScene(makeStage("third"), eng::TransitionKind::Fade, 0.5);
    EXPECT_EQ(liveStages, before + 3);
    driver().step(1);
    EXPECT_EQ(liveStages, before + 1);  // "a" (outgoing) and "third"; the others never entered
    EXPECT_EQ(count("first:enter@2") + count("second:enter@2"), 0);
    EXPECT_EQ(count("third:enter@2"), 1);
    driver().advance(0.5);
    EXPECT_FALSE(eng::Director::instance().isInTransition());
    EXPECT_EQ(liveStages, before);
}

TEST_F(ContractScenes, APausedDirectorHoldsATransitionWhereItIsAndCarriesOutNoReplace) {
    boot();
    eng::Director::instance().replaceScene(makeStage("a"));
    driver().step(1);
    eng::Director::instance().replaceScene(makeStage("b"), eng::TransitionKind::CrossFade, 0.5);
    driver().step(1 + 15);  // the transition starts, then runs half way
    ASSERT_TRUE(eng::Director::instance().isInTransition());
    const double progress = eng::Director::instance().transitionProgress();
    EXPECT_NEAR(progress, 0.5, 1e-6);
    eng::Director::instance().pause();
    eng::Director::instance().replaceScene(makeStage("c"));
    const size_t logged = log_.size();
    driver().step(60);
    EXPECT_EQ(eng::Director::instance().transitionProgress(), progress);
    EXPECT_NE(eng::Director::instance().outgoingScene(), nullptr);
    EXPECT_EQ(log_.size(), logged);  // no timer ran, nothing entered
    eng::Director::instance().resume();
    const uint64_t resumed = frameNow();
    driver().step(15);
    EXPECT_FALSE(eng::Director::instance().isInTransition());
    // The replace asked during the transition was carried out in the frame it ended.
    EXPECT_EQ(log_.back(), "c:enter@" + std::to_string(resumed + 15));
    // "b", whose replace was asked while it was coming in, ran no timer from then on.
    EXPECT_EQ(std::count_if(log_.begin() + static_cast<std::ptrdiff_t>(logged), log_.end(),
                            [](const std::string& e) { return e.rfind("b:tick", 0) == 0; }),
              0);
}

TEST_F(ContractScenes, InputOfTheFrameATransitionEndsIsDroppedAndOfTheNextDelivered) {
    boot();
    eng::Director::instance().replaceScene(makeStage("a"));
    driver().step(1);
    Stage* b = nullptr;
    int keys = 0;
    eng::Director::instance().replaceScene(makeStage("b", &b), eng::TransitionKind::Fade, 0.5);
    b->onKey = [&keys] { ++keys; };
    driver().step(1 + 29);  // the transition ends in the next frame
    ASSERT_TRUE(eng::Director::instance().isInTransition());
    driver().key(6);
    driver().step(1);
    EXPECT_FALSE(eng::Director::instance().isInTransition());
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
    auto request = std::make_unique<eng::HttpRequest>();
    request->setUrl(server.url("/ok"));
    request->setResponseCallback(layer(), [&](eng::HttpClient*, eng::HttpResponse* r) {
        ++calls;
        at = eng::runClock();
        EXPECT_TRUE(r->isSucceed());
    });
    eng::Director::instance().pause();
    eng::HttpClient::getInstance()->send(std::move(request));
    driver().step(30);
    EXPECT_EQ(calls, 0);
    eng::Director::instance().resume();
    const double resumedAt = driver().time();
    driver().step(1);
    EXPECT_EQ(calls, 1);
    // Stamped on the run clock, which went on during the pause: the end of the first frame after it.
    EXPECT_NEAR(at, resumedAt + frame(), 1e-9);
    EXPECT_NEAR(eng::Director::instance().directorTime(), 2 * frame(), 1e-9);
}

}  // namespace
