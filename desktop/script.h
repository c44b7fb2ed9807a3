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

enum class RunEnd { Quit, DirectorEnded, TimeUp };

// Plays the script until `endAt` on the run clock, a quit line, or the director's end. `quitRequested`,
// when set, is asked before every frame; a yes ends the director at that frame.
RunEnd runScript(eng::Driver& driver, const Script& script, double endAt,
                 const std::function<bool()>& quitRequested = {});

}  // namespace desktop
