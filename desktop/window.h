// The program's window: the game played on the real clock, shown in a 1024 x 768 window with sound.
//
// The loop steps whole frames of the animation interval as real time passes (at most five to catch up
// per displayed frame), so a window run plays the very frames a headless run does: in step 1 of each
// frame the script's due events and then the window's input (what arrived since the frame before) reach
// the game through the driver, and the run's screenshots are taken after it. Closing the window ends the
// director before the next frame. The build may lack SDL2: then no window opens.
//
// The exit dialog the activity asks for is drawn by the window over the game, in the game's language, and
// the frames go on under it; its Yes ends the director at the next frame.
#pragma once

#include <functional>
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

    // Opens the window; `keepAspect` keeps the picture's shape with bars (--keep-aspect) instead of the
    // fit the game asks for. Answers false, with the reason, where there is no display or no SDL2.
    bool open(std::string& error, bool keepAspect = false);
    // Where the activity's requests for the exit dialog come from: answers true once for each request.
    void setExitDialogRequests(std::function<bool()> take);
    // Sends the game's sounds to the audio device, and silences them again.
    void startAudio(eng::Engine& engine);
    void stopAudio();
    // Plays until the window is closed, the director ends, a quit line, or `endAt` on the run clock.
    RunEnd run(eng::Driver& driver, const Script& script, double endAt, const RunHooks& hooks);
    // Closes the window.
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The language of the exit dialog's words: the game's own (the one chosen in its language popup, or else
// the device's), as a two-letter code of the game's eleven languages; English for any other.
std::string exitDialogLanguage(const eng::Engine& engine);
// The exit dialog's picture for a language, in an asset folder.
std::string exitDialogPicture(const std::string& assetsDir, const std::string& language);

}  // namespace desktop
