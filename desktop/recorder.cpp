/*
 * Builds a script's text in memory, one "at TIME EVENT" line per event in the order the calls
 * arrive, after the header's "#" lines. Input events, app switches and the quit all pass through
 * add, which formats the time; touch points are first adjusted by replayablePoint. Nothing reaches
 * the disk until save writes the whole text.
 */
#include "desktop/recorder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/float_chars.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"

namespace desktop {
namespace {

// Where a replay's touch at `written` arrives: the driver's way through the game's drawing view (its
// 1024 x 768 frame with the design canvas stretched over it).
eng::Point replayed(eng::Point written) {
    static const eng::View view("replay");
    return view.toDesign(view.toPixels(written));
}

// A value a few units in the last place from v that, put in place by `set`, replays to `want`.
template <class Set>
bool nudge(double v, double want, Set set) {
    // Nine slots: v itself, then four steps up and four down in pairs, so the closest values are
    // tried first. On a fit `set` has already left that value in place; with no fit v is put back.
    double candidates[9];
    candidates[0] = v;
    double up = v, down = v;
    for (int i = 1; i <= 4; ++i) {
        up = std::nextafter(up, INFINITY);
        down = std::nextafter(down, -INFINITY);
        candidates[2 * i - 1] = up;
        candidates[2 * i] = down;
    }
    for (double c : candidates)
        if (set(c) == want) return true;
    set(v);
    return false;
}

}  // namespace

std::string scriptTime(double t) {
    // Written as a negation so that NaN takes this branch too, along with zero and negatives.
    // Otherwise 1/60 gives 16666 micros and "0.016666"; rounding to the nearest would give
    // 0.016667, later than the frame's start.
    if (!(t > 0)) return "0";
    const long long micro = static_cast<long long>(std::floor(t * 1e6));
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld.%06lld", micro / 1000000, micro % 1000000);
    return buffer;
}

std::string scriptNumber(double v) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

eng::Point replayablePoint(eng::Point design) {
    eng::Point written = design;
    if (replayed(written).x == design.x && replayed(written).y == design.y) return written;
    // Exact fit maps the two axes apart, so each can be put right on its own.
    nudge(design.x, design.x, [&](double x) {
        written.x = x;
        return replayed(written).x;
    });
    nudge(design.y, design.y, [&](double y) {
        written.y = y;
        return replayed(written).y;
    });
    return written;
}

Recorder::Recorder(std::vector<std::string> header) {
    for (const std::string& line : header)
        text_ += "# " + line + "\n";
}

void Recorder::add(double t, const std::string& event) {
    text_ += "at " + scriptTime(t) + " " + event + "\n";
}

// Events of another kind or with another text are dropped without a line. Key 6 is written as
// "back", which parseLine turns into 6 again.
void Recorder::input(const eng::RecordedEvent& e) {
    if (e.kind != eng::EventKind::Input) return;
    if (e.text == "key") {
        add(e.t, e.value == 6 ? std::string("key back") : "key " + std::to_string(e.value));
    } else if (e.text == "cancel") {
        add(e.t, "cancel");
    } else if (e.text == "down" || e.text == "move" || e.text == "up") {
        const eng::Point p = replayablePoint({e.x, e.y});
        add(e.t, e.text + " " + scriptNumber(p.x) + " " + scriptNumber(p.y));
    }
}

void Recorder::appSwitch(double t, bool background) {
    add(t, background ? "background" : "foreground");
}

void Recorder::quit(double t) {
    add(t, "quit");
}

std::string Recorder::text() const {
    return text_;
}

bool Recorder::save(const std::string& path, std::string& error) const {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        error = "cannot write the recording \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text_.data(), 1, text_.size(), out) == text_.size();
    // Kept before fclose, which may change errno, so that a failed write reports its own reason.
    // The close counts as well, since buffered text may only fail to reach the disk there.
    const int writeErrno = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = "cannot write the recording \"" + path + "\": " + std::strerror(written ? errno : writeErrno);
        return false;
    }
    return true;
}

}  // namespace desktop
