// Scripts: the timed touches, keys and app switches of a headless run, one "at T EVENT" a line.
//
// A script is read and checked whole before the game boots; the runner then plays it on the headless
// driver, so a scripted run and a test drive the same game. An event at time T is delivered in step 1 of
// the first frame whose start is at or after T.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {
class Driver;
}

namespace desktop {

enum class ScriptEventKind {
    Tap,
    Down,
    Move,
    Up,
    Cancel,
    Drag,
    Key,
    Background,
    Foreground,
    Screenshot,
    Quit
};

struct ScriptEvent {
    int line = 0;  // where it stands in the file, from 1
    double t = 0;
    ScriptEventKind kind = ScriptEventKind::Tap;
    double x1 = 0, y1 = 0;  // tap, down, move, up; a drag's start
    double x2 = 0, y2 = 0;  // a drag's end
    double duration = 0;    // a drag's
    int code = 0;           // a key's (back is 6)
    std::string file;       // a screenshot's
};

struct Script {
    std::vector<ScriptEvent> events;  // in time order
};

// Reads a script's text. A refused line answers false with "line N: " and what is wrong.
bool parseScript(const std::string& text, Script& out, std::string& error);
// Reads and parses a script file; an unreadable file is refused naming it.
bool loadScript(const std::string& path, Script& out, std::string& error);

// When a run of this script ends by itself: 2 s after its last event (a drag's last event is its end);
// negative for a script without events.
double naturalEnd(const Script& script);

enum class RunEnd { Quit, DirectorEnded, TimeUp, WindowClosed };

// Hands a script's events to the driver as the run clock reaches them.
class ScriptPlayer {
public:
    explicit ScriptPlayer(const Script& script) : script_(script) {}
    // Queues on the driver every event due at the start of the frame about to run, in the file's order
    // (background and foreground too, acting in step 1 after the input before them; they are told to
    // `onAppSwitch` now). Answers false at a quit line: that frame and everything after it do not run.
    bool deliverDue(eng::Driver& driver, const std::function<void(const ScriptEvent&)>& onAppSwitch = {});

private:
    const Script& script_;
    size_t next_ = 0;
};

// What a run tells its companions: the program's quit request, the screenshots and the recorder.
struct RunHooks {
    // Asked before every frame; a yes ends the director at that frame (that frame does not run).
    std::function<bool()> quitRequested;
    // Told the start of the frame that a quit request or a closed window kept from running.
    std::function<void(double t)> onQuit;
    // After every frame.
    std::function<void()> afterFrame;
    // A script's background or foreground, as it acts.
    std::function<void(const ScriptEvent&)> onAppSwitch;
};

// When a frame start counts as having reached a time: frame starts are sums of the interval.
inline constexpr double kTimeEpsilon = 1e-9;

// Plays the script headless until `endAt` on the run clock, a quit line, or the director's end.
RunEnd runScript(eng::Driver& driver, const Script& script, double endAt, const RunHooks& hooks = {});

}  // namespace desktop
