// The built-in autoplay read directly: its script, and the data folder it starts from.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/autoplay.h"

namespace {

namespace fs = std::filesystem;

// Every touch the script makes lies on the 1024 x 768 screen and begins after the one before it ended,
// and the script ends by quitting, so that a window run ends too.
TEST(Autoplay, ScriptTouchesOneAtATimeOnTheScreenAndQuits) {
    const desktop::Script script = desktop::autoplayScript();
    ASSERT_FALSE(script.events.empty());
    // A tap's touch ends one frame after it began.
    const double kFrame = 1.0 / 60;
    double busyUntil = -1;
    auto onScreen = [](double x, double y) { return x >= 0 && x <= 1024 && y >= 0 && y <= 768; };
    for (const desktop::ScriptEvent& e : script.events) {
        SCOPED_TRACE("line " + std::to_string(e.line));
        if (e.kind != desktop::ScriptEventKind::Tap && e.kind != desktop::ScriptEventKind::Drag) continue;
        const bool drag = e.kind == desktop::ScriptEventKind::Drag;
        EXPECT_GT(e.t, busyUntil);
        EXPECT_TRUE(onScreen(e.x1, e.y1));
        if (drag) {
            EXPECT_TRUE(onScreen(e.x2, e.y2));
        }
        busyUntil = e.t + (drag ? e.duration : kFrame);
    }
    EXPECT_EQ(script.events.back().kind, desktop::ScriptEventKind::Quit);
}

// The autoplay starts as a first launch: only an empty folder will do, and nothing is written to it.
TEST(Autoplay, StartsOnlyFromAnEmptyFolderAndWritesNothing) {
    std::string pattern = (fs::temp_directory_path() / "panipuri-autoplay-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    std::string error;
    EXPECT_TRUE(desktop::prepareAutoplayStore(dir.string(), error)) << error;
    EXPECT_TRUE(fs::is_empty(dir));

    std::ofstream(dir / "store") << "x";
    EXPECT_FALSE(desktop::prepareAutoplayStore(dir.string(), error));
    EXPECT_NE(error.find("is not empty"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(desktop::prepareAutoplayStore((dir / "store").string(), error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(desktop::prepareAutoplayStore((dir / "missing").string(), error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
    fs::remove_all(dir);
}

}  // namespace
