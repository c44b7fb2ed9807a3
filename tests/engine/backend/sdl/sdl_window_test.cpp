// Which video driver SDL chose counts as a window a player sees: never one that draws nowhere, and on
// Linux only the one of the display the environment names (or whatever SDL_VIDEODRIVER asks for).
#include <gtest/gtest.h>

#if PANIPURI_HAVE_SDL
#include "engine/backend/sdl/sdl_window.h"

namespace {

struct DriverCase {
    const char* chosen;
    const char* variable;  // SDL_VIDEODRIVER
    bool display, wayland;
    bool shows;
};

TEST(VideoDriverTest, OnlyADriverOfTheDisplayNamedShowsAWindow) {
    const DriverCase cases[] = {
        {"x11", nullptr, true, false, true},
        {"wayland", nullptr, false, true, true},
        {"x11", nullptr, true, true, true},
        // The display named could not be reached: SDL went on to one that draws nowhere.
        {"offscreen", nullptr, true, false, false},
        {"offscreen", nullptr, false, true, false},
        {"dummy", nullptr, true, true, false},
#ifdef __linux__
        {"kmsdrm", nullptr, true, false, false},  // DISPLAY named an X server: not the console's screen
        {"wayland", nullptr, true, false, false},
#endif
        {"offscreen", "offscreen", false, false, true},  // asked for by name
        {"x11", "wayland,x11", true, false, true},
        {"kmsdrm", "KMSDRM", false, false, true},
        {"offscreen", "x11", true, false, false},
        {nullptr, nullptr, true, false, false},
        {"", "", true, false, false},
    };
    for (const DriverCase& c : cases)
        EXPECT_EQ(eng::showsAWindow(c.chosen, c.variable, c.display, c.wayland), c.shows)
            << (c.chosen ? c.chosen : "(none)") << " with SDL_VIDEODRIVER=" << (c.variable ? c.variable : "")
            << " DISPLAY " << c.display << " WAYLAND_DISPLAY " << c.wayland;
}

}  // namespace
#endif
