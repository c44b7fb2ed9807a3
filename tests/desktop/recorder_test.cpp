// The recorder: a window run's input, written as a script, replays headless to the same trace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "desktop/options.h"
#include "desktop/recorder.h"
#include "desktop/script.h"
#include "desktop/trace.h"
#include "engine/base/event_record.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/input/input_delivery.h"
#include "engine/scene/director.h"

namespace {

const double kFrame = static_cast<double>(0.016666668f);

eng::Settings quietSettings() {
    eng::Settings s;
    s.connectivityProbeUrl = "http://127.0.0.1:9/";
    s.language = "en";
    s.seed = 3;
    return s;
}

// A time written by the recorder is reached by the frame it was recorded in, and by no earlier frame, over
// the first hour of frames as the run clock sums them.
TEST(Recorder, TimesLandInTheirOwnFrame) {
    double start = 0;
    for (int frame = 0; frame < 60 * 3600; ++frame, start += kFrame) {
        double t = 0;
        ASSERT_TRUE(desktop::parseNumber(desktop::scriptTime(start), t)) << desktop::scriptTime(start);
        ASSERT_LE(t, start + desktop::kTimeEpsilon) << frame;
        ASSERT_GT(t, start - kFrame + desktop::kTimeEpsilon) << frame;
    }
    EXPECT_EQ(desktop::scriptTime(0), "0");
    EXPECT_EQ(desktop::scriptTime(12.0166669), "12.016666");
    EXPECT_EQ(desktop::scriptNumber(0.1), "0.1");
    EXPECT_EQ(desktop::scriptNumber(1.0 / 3), "0.3333333333333333");
}

// One input that reaches the game in the window: window pixels, in a frame's step 1.
struct WindowInput {
    int frame;
    eng::TouchPhase phase;
    eng::Point pixel;
    int key = 0;  // a key release when not 0
};

struct Played {
    std::vector<std::string> trace;
    std::vector<eng::RecordedEvent> input;  // the exact values
    std::string summary;
};

Played finish(eng::Driver& driver) {
    Played run;
    for (const eng::RecordedEvent& e : driver.events()) {
        run.trace.push_back(desktop::traceLine(e));
        if (e.kind == eng::EventKind::Input) run.input.push_back(e);
    }
    run.summary = desktop::summaryLine(driver.time(), driver.engine().director().frames(), driver.sceneName(),
                                       driver.ended(), {});
    return run;
}

// A window run: the player's touches in pixels of a window that is not the design size (odd fractions, as
// a resized window gives), a script's events beside them, an app switch, and the window closed at the end.
TEST(Recorder, ReplayHeadlessGivesTheRecordedTrace) {
    const double sx = 1024.0 / 1000, sy = 768.0 / 700;  // window points to frame pixels
    auto px = [&](double x, double yFromTop) { return eng::Point(x * sx, yFromTop * sy); };
    std::vector<WindowInput> window = {
        // A touch in the very first frame (recorded at 0), on the Loading screen.
        {1, eng::TouchPhase::Began, px(500.5, 300.25)},
        {2, eng::TouchPhase::Ended, px(500.5, 300.25)},
        // On the Main screen: the title, then a drag that wanders over it.
        {12 * 60 + 3, eng::TouchPhase::Began, px(716.3, 183.7)},
        {12 * 60 + 4, eng::TouchPhase::Ended, px(716.3, 183.7)},
        // At the very bottom, where a design y of a tenth of a point has far finer steps than its pixel.
        {12 * 60 + 30, eng::TouchPhase::Began, px(3.3, 699.91)},
        {12 * 60 + 31, eng::TouchPhase::Ended, px(3.3, 699.93)},
        {13 * 60, eng::TouchPhase::Began, px(100.1, 500.3)},
        {13 * 60 + 1, eng::TouchPhase::Moved, px(130.7, 480.9)},
        {13 * 60 + 1, eng::TouchPhase::Moved, px(170.2, 460.1)},
        {13 * 60 + 2, eng::TouchPhase::Ended, px(170.2, 460.1)},
        // Play (860, 115 in design points), and the back key on the Level screen.
        {16 * 60 + 7, eng::TouchPhase::Began, px(860 / sx, (768 - 115) / sy)},
        {16 * 60 + 8, eng::TouchPhase::Ended, px(860 / sx, (768 - 115) / sy)},
        {19 * 60 + 11, eng::TouchPhase::Began, {}, 6},
    };
    desktop::Script script;
    std::string error;
    ASSERT_TRUE(
        desktop::parseScript("at 11.3 tap 50.54 710.27\n"  // the language popup...
                             "at 14.2 tap 815 725\n"       // ...closed
                             "at 14.5 background\n"
                             "at 14.6 tap 400 400\n"  // dropped: the app is away
                             "at 15.1 foreground\n",
                             script, error))
        << error;
    const int closedAt = 21 * 60 + 5;

    // The library-load hook runs once a process: a boot beforehand lets both runs start alike.
    { eng::Driver warmUp(quietSettings()); }
    Played recorded;
    std::string recording;
    {
        desktop::Recorder recorder({"a test"});
        auto engine = std::make_unique<eng::Engine>(quietSettings());
        engine->record().setListener([&](const eng::RecordedEvent& e) { recorder.input(e); });
        eng::Driver driver(std::move(engine));
        desktop::ScriptPlayer player(script);
        for (int frame = 1; frame < closedAt; ++frame) {
            ASSERT_TRUE(player.deliverDue(driver, [&](const desktop::ScriptEvent& e) {
                recorder.appSwitch(driver.time(), e.kind == desktop::ScriptEventKind::Background);
            }));
            driver.stepWith([&] {
                for (const WindowInput& in : window) {
                    if (in.frame != frame) continue;
                    if (in.key) {
                        eng::deliverKey(driver.engine(), in.key);
                    } else {
                        eng::deliverTouch(driver.engine(), in.phase, in.pixel);
                    }
                }
            });
        }
        recorder.quit(driver.time());
        driver.engine().record().setListener(nullptr);
        recorded = finish(driver);
        recording = recorder.text();
    }
    EXPECT_EQ(recording.rfind("# a test\n", 0), 0u);
    EXPECT_NE(recording.find(" background\n"), std::string::npos);
    EXPECT_NE(recording.find(" key back\n"), std::string::npos);
    ASSERT_EQ(recorded.input.size(), window.size() + 3 * 2);  // the window's, and the script's three taps

    desktop::Script replay;
    ASSERT_TRUE(desktop::parseScript(recording, replay, error)) << error << "\n" << recording;
    Played replayed;
    {
        eng::Driver driver(quietSettings());
        EXPECT_EQ(desktop::runScript(driver, replay, 1e9), desktop::RunEnd::Quit);
        replayed = finish(driver);
    }
    EXPECT_EQ(replayed.trace, recorded.trace);
    EXPECT_EQ(replayed.summary, recorded.summary);
    // To the bit, not only to the trace's three decimals.
    ASSERT_EQ(replayed.input.size(), recorded.input.size());
    for (size_t i = 0; i < recorded.input.size(); ++i) {
        SCOPED_TRACE(recorded.trace.empty() ? "" : std::to_string(i));
        EXPECT_EQ(replayed.input[i].t, recorded.input[i].t);
        EXPECT_EQ(replayed.input[i].x, recorded.input[i].x);
        EXPECT_EQ(replayed.input[i].y, recorded.input[i].y);
        EXPECT_EQ(replayed.input[i].flag, recorded.input[i].flag);
    }
    // The run went where the input took it: the Level screen, and back to the Main screen by the key.
    int levelScreens = 0;
    for (const std::string& line : recorded.trace)
        levelScreens += line.find("\"name\":\"LevelScreen\"") != std::string::npos;
    EXPECT_EQ(levelScreens, 1);
    EXPECT_NE(recorded.summary.find("\"scene\":\"MainScreen\""), std::string::npos) << recorded.summary;
}

}  // namespace
