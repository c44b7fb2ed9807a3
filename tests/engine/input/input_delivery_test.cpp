// The window's path into the game: window pixels become design points through the view, and every event
// is recorded, delivered or not.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/event_record.h"
#include "engine/input/input_delivery.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/view.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Notes where its touches land, in design points.
class TouchNotes : public eng::Layer {
public:
    std::vector<std::string> notes;
    // Returning true claims the touch, and the first test expects its later move and end to arrive
    // here as well.
    bool touchDown(eng::Touch* t) override {
        notes.push_back(at("began", t));
        return true;
    }
    void touchMove(eng::Touch* t) override { notes.push_back(at("moved", t)); }
    void touchUp(eng::Touch* t) override { notes.push_back(at("ended", t)); }
    void keyUp(eng::KeyCode code) override {
        notes.push_back("key " + std::to_string(static_cast<int>(code)));
    }
    // Gives the current point and the point where the touch began, each to one decimal, so one
    // string shows both the mapping and that the start is kept.
    static std::string at(const char* what, const eng::Touch* t) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s %.1f %.1f from %.1f %.1f", what, t->point().x, t->point().y,
                      t->startPoint().x, t->startPoint().y);
        return buf;
    }
};

class InputDeliveryTest : public enginetest::EngineTest {
protected:
    // boot() has to come first: engine() reads the driver it creates, and layer() is set while
    // that driver starts the scene.
    void SetUp() override {
        boot();
        notes_ = eng::makeNode<TouchNotes>(engine());
        notes_->setTouchSwitch(true);
        notes_->setKeySwitch(true);
        layer()->add(notes_);
        driver().step();
    }
    // Copies out the Input events in recorded order, so events of other kinds, such as log lines,
    // don't upset the counts and indexes the tests rely on.
    std::vector<eng::RecordedEvent> inputs() const {
        std::vector<eng::RecordedEvent> out;
        for (const auto& e : driver_->events())
            if (e.kind == eng::EventKind::Input) out.push_back(e);
        return out;
    }
    // A plain pointer to a node in the driver's scene; TearDown resets that driver, so it must not
    // be used afterwards.
    TouchNotes* notes_ = nullptr;
};

TEST_F(InputDeliveryTest, WindowPixelsBecomeDesignPointsThroughTheView) {
    // A frame twice the design size: pixel (200, 568) is design (100, 100).
    engine().director().view()->setFrameSize(2048, 1536);
    eng::Point design;
    // The y axis flips as well as scales: x is 200 / 2 = 100, y is (1536 - 1336) / 2 = 100.
    EXPECT_TRUE(eng::deliverTouch(engine(), eng::TouchPhase::Began, {200, 1336}, &design));
    EXPECT_EQ(design, eng::Point(100, 100));
    eng::deliverTouch(engine(), eng::TouchPhase::Moved, {400, 1136});
    eng::deliverTouch(engine(), eng::TouchPhase::Ended, {400, 1136});
    EXPECT_TRUE(eng::deliverKey(engine(), 6));
    // The move to pixel (400, 1136) gives (200, 200), while "from" stays at the first point.
    EXPECT_EQ(notes_->notes, (std::vector<std::string>{"began 100.0 100.0 from 100.0 100.0",
                                                       "moved 200.0 200.0 from 100.0 100.0",
                                                       "ended 200.0 200.0 from 100.0 100.0", "key 6"}));
    const auto in = inputs();
    ASSERT_EQ(in.size(), 4u);
    EXPECT_EQ(in[0].text, "down");
    EXPECT_EQ(in[1].text, "move");
    EXPECT_EQ(in[2].text, "up");
    EXPECT_EQ(in[3].text, "key");
    EXPECT_EQ(in[3].value, 6);
    // The record holds design points: pixel x 400 is stored as 200.
    EXPECT_DOUBLE_EQ(in[1].x, 200);
    EXPECT_DOUBLE_EQ(in[1].y, 200);
    // The flag tells whether the event was delivered; the paused test expects false.
    EXPECT_TRUE(in[2].flag);
}

TEST_F(InputDeliveryTest, NothingIsDeliveredWhilePausedButItIsRecorded) {
    engine().director().pause();
    EXPECT_FALSE(eng::deliverTouch(engine(), eng::TouchPhase::Began, {100, 100}));
    EXPECT_FALSE(eng::deliverKey(engine(), 6));
    engine().director().resume();
    // No frame is stepped after resuming, so this covers only what was delivered at once.
    EXPECT_TRUE(notes_->notes.empty());
    const auto in = inputs();
    ASSERT_EQ(in.size(), 2u);
    EXPECT_FALSE(in[0].flag);
    EXPECT_FALSE(in[1].flag);
}

}  // namespace
