// The trace's option to write a polling line once: repeated debug lines and activity look-ups are left out
// until something else happens; every other line, and every line by default, is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/trace.h"
#include "engine/base/log.h"

namespace {

// Debug is the default priority because only debug lines count as polling; a test passes a higher
// one, such as kLogWarn, for a line that must be kept even when repeated.
eng::RecordedEvent logLine(const std::string& text, int priority = eng::kLogDebug) {
    eng::RecordedEvent e;
    e.kind = eng::EventKind::Log;
    e.text = text;
    e.priority = priority;
    e.tag = "panipuri";
    return e;
}

// Two calls with the same method build equal events, which is what makes the second a repeat.
eng::RecordedEvent lookUp(const std::string& method) {
    eng::RecordedEvent e;
    e.kind = eng::EventKind::Activity;
    e.text = method;
    return e;
}

// Neither a debug line nor a look-up, so it ends a run of polling and lets the same lines be
// written again.
eng::RecordedEvent scene(const std::string& name) {
    eng::RecordedEvent e;
    e.kind = eng::EventKind::Scene;
    e.text = name;
    return e;
}

// Sends the events through a real TraceWriter into a temporary file and returns the lines read
// back, so the size of the result is the number of lines kept.
std::vector<std::string> written(bool once, const std::vector<eng::RecordedEvent>& events) {
    // The process id keeps test processes that run at the same time off each other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("panipuri-trace-once-" + std::to_string(::getpid())))
            .string();
    desktop::TraceWriter trace;
    std::string error;
    EXPECT_TRUE(trace.open(path, error)) << error;
    // Set before the first write, so that the choice covers all the events.
    trace.setLeaveOutRepeats(once);
    for (const eng::RecordedEvent& e : events)
        trace.write(e);
    EXPECT_TRUE(trace.finish(error)) << error;
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::filesystem::remove(path);
    return lines;
}

TEST(TraceOnce, LeavesOutRepeatedPollingLinesUntilSomethingElseHappens) {
    // Three frames of polling, a scene, two more frames; a warning repeated; a debug line that changes.
    const std::vector<eng::RecordedEvent> events = {lookUp("getScaleLevel"),
                                                    logLine("continues call= 1.000000"),
                                                    lookUp("getScaleLevel"),
                                                    logLine("continues call= 1.000000"),
                                                    lookUp("getScaleLevel"),
                                                    logLine("continues call= 1.000000"),
                                                    scene("MainScreen"),
                                                    lookUp("getScaleLevel"),
                                                    logLine("continues call= 1.000000"),
                                                    lookUp("getScaleLevel"),
                                                    logLine("continues call= 2.000000"),
                                                    logLine("low", eng::kLogWarn),
                                                    logLine("low", eng::kLogWarn)};
    // With the option off, 13 events give 13 lines: one line an event, which the count below
    // relies on.
    EXPECT_EQ(written(false, events).size(), events.size());
    const std::vector<std::string> once = written(true, events);
    // Five of the 13 are left out: the second and third rounds of polling (four lines) and the
    // second look-up after the scene.
    ASSERT_EQ(once.size(), 8u);
    EXPECT_NE(once[0].find("getScaleLevel"), std::string::npos);
    EXPECT_NE(once[1].find("continues call= 1.000000"), std::string::npos);
    EXPECT_NE(once[2].find("MainScreen"), std::string::npos);
    // The same look-up and debug line as before the scene, written afresh after it.
    EXPECT_NE(once[3].find("getScaleLevel"), std::string::npos);
    EXPECT_NE(once[4].find("continues call= 1.000000"), std::string::npos);
    // The changed number makes this a new line. The look-up just before it is left out although a
    // debug line separates it from its twin, so alternating lines still count as repeats.
    EXPECT_NE(once[5].find("continues call= 2.000000"), std::string::npos);
    EXPECT_NE(once[6].find("low"), std::string::npos);
    EXPECT_NE(once[7].find("low"), std::string::npos);
}

}  // namespace
