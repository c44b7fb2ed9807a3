// The program's window: the game played on the real clock, shown in a 1024 x 768 window with sound.
//
// The loop steps whole frames of the animation interval as real time passes (at most five to catch up
// per displayed frame), so a window run plays the very frames a headless run does: in step 1 of each
// frame the script's due events and then the window's input (what arrived since the frame before) reach
// the game through the driver, and the run's screenshots are taken after it. Closing the window ends the
// director before the next frame. The build may lack SDL2: then no window opens.
#pragma once

#include <memory>
#include <string>

#include "desktop/script.h"

namespace eng {
class Driver;
}

namespace eng {
class Engine;
}

namespace desktop {

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window. Answers false, with the reason, where there is no display or no SDL2.
    bool open(std::string& error);
    // Sends the game's sounds to the audio device, and silences them again.
    void startAudio(eng::Engine& engine);
    void stopAudio();
    // Plays until the window is closed, the director ends, a quit line, or `endAt` on the run clock.
    RunEnd run(eng::Driver& driver, const Script& script, double endAt, const RunHooks& hooks);
    // A yes / no dialog box in the window, on the main thread: 1 yes, 0 no, -1 when none can be shown.
    int askYesNo(const std::string& title, const std::string& question);
    // Closes the window.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace desktop
