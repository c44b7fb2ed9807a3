/*
 * Drives simulated touches and keys through whole frames and checks which layers and button rows
 * they reach. Listener layers write into one log shared through the fixture, so the order of its
 * entries is the order of delivery across layers; button items put their tags into a second list.
 * A test boots first, because the layer that nodes are added to comes from there, then builds its
 * nodes, sends input through the driver and steps frames before it looks at either list.
 */
#include <string>
#include <vector>

#include "engine/input/input_router.h"
#include "engine/scene/button.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/button_rows.h"

namespace {

using enginetest::EngineTest;

// A layer that notes every touch and key it is given.
class Listener : public eng::Layer {
public:
    std::string name;
    // Borrowed from the fixture. The handlers use it unchecked, so it must be set before the first
    // event arrives.
    std::vector<std::string>* log = nullptr;
    // The answer given to a touch's start. With false the listener hears nothing more of that
    // touch.
    bool claims = true;
    bool switchOffOnBegan = false;

    bool touchDown(eng::Touch*) override {
        log->push_back(name + ":began");
        // Runs while the router is still handing out this very event, which is the case the
        // switch-off tests need.
        if (switchOffOnBegan) engine().input().setEnabled(false);
        return claims;
    }
    void touchUp(eng::Touch*) override { log->push_back(name + ":ended"); }
    void keyUp(eng::KeyCode code) override {
        log->push_back(name + ":key" + std::to_string(static_cast<int>(code)));
    }
};

class DispatcherTest : public EngineTest {
public:
    // Makes a listener with both switches on that writes to the shared log. Without a parent it
    // goes into the fixture's layer.
    Listener* addListener(const std::string& name, int z, eng::Node* parent = nullptr) {
        auto* l = eng::makeNode<Listener>(engine());
        l->name = name;
        l->log = &log_;
        l->setTouchSwitch(true);
        l->setKeySwitch(true);
        (parent ? parent : layer())->add(l, z);
        return l;
    }
    std::vector<std::string> log_;
};

TEST_F(DispatcherTest, AskedInSceneGraphOrderTopmostFirst) {
    boot();
    Listener* low = addListener("low", 0);
    addListener("high", 5);
    addListener("child", -1, low);  // drawn before its parent
    driver().tap(10, 10);
    driver().step(2);
    // Sent only after the tap has run its course, so the key entries stand together at the end of
    // the log.
    driver().key(6);
    driver().step(1);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"high:began", "low:began", "child:began", "high:ended", "low:ended",
                                        "child:ended", "high:key6", "low:key6", "child:key6"}));
}

TEST_F(DispatcherTest, OnlyClaimersGetTheLaterPhases) {
    boot();
    addListener("a", 0)->claims = false;
    addListener("b", 1);
    driver().tap(10, 10);
    driver().step(3);
    // A claim by "b" does not keep "a" below it from being asked; it only decides who gets the
    // end.
    EXPECT_EQ(log_, (std::vector<std::string>{"b:began", "a:began", "b:ended"}));
}

TEST_F(DispatcherTest, SwitchedOffDropsTouchesAndKeysAndTheRestOfTheFrame) {
    boot();
    Listener* top = addListener("top", 1);
    addListener("under", 0);
    top->switchOffOnBegan = true;
    driver().down(10, 10);
    driver().key(6);  // same frame, after the handler switched input off
    driver().step(2);
    // The event being delivered still reaches everyone; the next one in the frame is dropped.
    EXPECT_EQ(log_, (std::vector<std::string>{"top:began", "under:began"}));
    // Input is still off in this later frame, so the log must stay at its two entries.
    driver().up(10, 10);
    driver().step(2);
    EXPECT_EQ(log_.size(), 2u);
    const auto& events = driver().events();
    int dropped = 0;
    for (const auto& e : events)
        if (e.kind == eng::EventKind::Input && !e.flag) ++dropped;
    // The key from the first frame and the later up. The down was delivered before the switch-off
    // took hold, so it does not count.
    EXPECT_EQ(dropped, 2);
}

TEST_F(DispatcherTest, ATouchWhoseEndWasDroppedDoesNotBlockTheNext) {
    boot();
    Listener* l = addListener("l", 0);
    l->switchOffOnBegan = true;
    driver().down(10, 10);
    driver().step(1);
    driver().up(10, 10);  // dropped
    driver().step(1);
    engine().input().setEnabled(true);
    // Left on, the next touch would switch input off again and lose its own end.
    l->switchOffOnBegan = false;
    driver().tap(20, 20);
    driver().step(3);
    // The second "began" shows that a new touch is accepted although the first never saw its end.
    EXPECT_EQ(log_, (std::vector<std::string>{"l:began", "l:began", "l:ended"}));
}

TEST_F(DispatcherTest, AListenerAddedDuringAnEventIsAskedFromTheNextOne) {
    boot();
    struct Adder : Listener {
        DispatcherTest* test = nullptr;
        bool touchDown(eng::Touch* t) override {
            // The log is empty only during the first touch, so one listener is added and no more.
            // The check must come before the base handler, which writes to the log.
            if (log->empty()) test->addListener("late", 9);
            return Listener::touchDown(t);
        }
    };
    auto* adder = eng::makeNode<Adder>(engine());
    adder->name = "adder";
    adder->log = &log_;
    adder->test = this;
    adder->setTouchSwitch(true);
    layer()->add(adder);
    driver().tap(1, 1);
    driver().step(2);
    driver().tap(1, 1);
    driver().step(2);
    // "late" is missing from the whole first tap, its end included, and comes first in the second
    // because it lies in front.
    EXPECT_EQ(log_, (std::vector<std::string>{"adder:began", "adder:ended", "late:began", "adder:began",
                                              "late:ended", "adder:ended"}));
}

// The router's public call frees a layer's listeners behind its back: the layer's switches read off, switch
// off without touching freed memory, and switch on again to a working listener.
TEST_F(DispatcherTest, ALayersSwitchesSurviveItsListenersBeingRemovedByTheRouter) {
    boot();
    Listener* l = addListener("l", 0);
    engine().input().unlistenNode(l);
    EXPECT_FALSE(l->touchSwitch());
    EXPECT_FALSE(l->keySwitch());
    l->setTouchSwitch(false);
    l->setKeySwitch(false);
    driver().tap(1, 1);
    driver().key(6);
    driver().step(3);
    EXPECT_TRUE(log_.empty());

    // Nothing is registered for the layer by now, so this also covers removing a node's listeners
    // twice.
    engine().input().unlistenNode(l);
    l->setTouchSwitch(true);
    l->setKeySwitch(true);
    EXPECT_TRUE(l->touchSwitch());
    // One listener for touches and one for keys.
    EXPECT_EQ(engine().input().listenerCount(), 2u);
    driver().tap(1, 1);
    driver().key(6);
    driver().step(3);
    // The key was sent after the tap, yet it comes before the tap's end: the two halves of a tap
    // are not delivered together.
    EXPECT_EQ(log_, (std::vector<std::string>{"l:began", "l:key6", "l:ended"}));
}

class MenuTest : public DispatcherTest {
protected:
    // The position is relative to the menu, and the tag is what turns up in the fired list.
    eng::ImageButton* addItem(eng::ButtonRow* menu, eng::Point at, int tag) {
        return testsupport::addTaggedItem(menu, at, tag, fired_);
    }
    std::vector<int> fired_;
};

TEST_F(MenuTest, FiresOnTheEndOfATouchThatBeganOnAnEnabledVisibleItem) {
    boot();
    Listener* under = addListener("under", 0);
    auto* menu = eng::newButtonRow(engine());
    // Item positions add to this one: a lies at (500, 400), b at (700, 400) and c at (300, 400),
    // which are the points touched below.
    menu->setPosition(500, 400);
    layer()->add(menu, 1);
    eng::ImageButton* a = addItem(menu, {0, 0}, 1);
    eng::ImageButton* b = addItem(menu, {200, 0}, 2);
    eng::ImageButton* c = addItem(menu, {-200, 0}, 3);
    b->setEnabled(false);
    c->setVisible(false);
    a->setOpacity(0);  // still takes touches

    driver().down(540, 440);  // on a, near its corner
    driver().step(1);
    EXPECT_TRUE(fired_.empty());  // not before the end
    driver().up(540, 440);
    driver().step(1);
    driver().tap(700, 400);  // disabled
    driver().tap(300, 400);  // hidden
    driver().step(4);
    EXPECT_EQ(fired_, std::vector<int>{1});
    // The menu swallowed the touch on a; the others went through to the layer below.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "under:began"), 2);
    (void)under;
}

TEST_F(MenuTest, ClaimsNothingWhenAnAncestorIsHiddenOrScaledToNothingOrTheMenuIsOff) {
    boot();
    auto* holder = eng::newNode(engine());
    layer()->add(holder);
    auto* menu = eng::newButtonRow(engine());
    menu->setPosition(500, 400);
    holder->add(menu);
    addItem(menu, {0, 0}, 7);

    // Each obstacle is lifted before the next is set, so every tap fails for one reason alone. The
    // last tap, with all of them lifted, proves that the item was reachable.
    holder->setVisible(false);
    driver().tap(500, 400);
    driver().step(3);
    holder->setVisible(true);
    holder->setScale(0);
    driver().tap(500, 400);
    driver().step(3);
    holder->setScale(1);
    menu->setEnabled(false);
    driver().tap(500, 400);
    driver().step(3);
    EXPECT_TRUE(fired_.empty());
    menu->setEnabled(true);
    driver().tap(500, 400);
    driver().step(3);
    EXPECT_EQ(fired_, std::vector<int>{7});
}

// An item of size 0 (its picture is missing) claims nothing, not even a touch at exactly its position, and
// lets it through to the layer below.
TEST_F(MenuTest, AnItemOfSizeZeroClaimsNothing) {
    boot();
    addListener("under", 0);
    auto* menu = eng::newButtonRow(engine());
    menu->setPosition(500, 400);
    layer()->add(menu, 1);
    // Each side is also zero on its own, so a check of just the width or just the height would not
    // pass.
    const eng::Size sizes[] = {{0, 0}, {0, 100}, {100, 0}};
    for (eng::Size size : sizes) {
        SCOPED_TRACE(size.width);
        // Clears the item of the previous round, so that only the size under test lies beneath the
        // tap.
        menu->removeChildren();
        addItem(menu, {0, 0}, 5)->setSize(size);
        driver().tap(500, 400);
        driver().step(3);
    }
    EXPECT_TRUE(fired_.empty());
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "under:began"), 3);
}

TEST_F(MenuTest, ATouchEndingOffTheItemDoesNotFire) {
    boot();
    auto* menu = eng::newButtonRow(engine());
    menu->setPosition(500, 400);
    layer()->add(menu);
    addItem(menu, {0, 0}, 1);
    // Starts on the item and ends 300 away on both axes. The steps leave time for the whole drag
    // to play out.
    driver().drag(500, 400, 800, 100, 0.2);
    driver().step(20);
    EXPECT_TRUE(fired_.empty());
}

}  // namespace
