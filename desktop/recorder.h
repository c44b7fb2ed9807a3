// The recorder: the input a run delivers, written as a script that a headless run replays the same.
//
// Every touch and key reaches the game in step 1 of a frame and is recorded there (the record's `input`
// events, the window's and a script's alike), with the start of that frame as its time. The time is
// written rounded down to the microsecond, which a replay delivers in that same frame: frame starts are
// a sixtieth of a second apart. Points are written in design coordinates, chosen so that the replay's
// way through the drawing view (design point, window pixel, design point) arrives at the very point the
// game saw.
#pragma once

#include <string>
#include <vector>

#include "engine/base/event_record.h"
#include "engine/scene/geometry.h"

namespace desktop {

// A script time that a replay reaches at the frame starting at t: t rounded down to the microsecond.
std::string scriptTime(double t);
// The shortest text that reads back as the same double.
std::string scriptNumber(double v);
// The design point to write for a touch the game saw at `design`, given the drawing view of the run.
eng::Point replayablePoint(eng::Point design);

class Recorder {
public:
    // `header`: comment lines for the top of the file (without the '#').
    explicit Recorder(std::vector<std::string> header = {});

    // An `input` event of the record: down, move, up, cancel or key.
    void input(const eng::RecordedEvent& e);
    void appSwitch(double t, bool background);
    void quit(double t);

    std::string text() const;
    // Writes the script; answers false with the reason when it cannot.
    bool save(const std::string& path, std::string& error) const;

private:
    void add(double t, const std::string& event);

    std::string text_;
};

}  // namespace desktop
