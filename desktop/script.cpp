/*
 * Reads a script file into a list of timed events and plays them against a driver. loadScript
 * reads the bytes, parseScript cuts them into lines, and parseLine checks each line against
 * kShapes; the first bad line refuses the whole script. Parsing guarantees that times never
 * decrease, and ScriptPlayer relies on this to walk the events with a single index. runScript then
 * repeats one frame at a time: deliver what is due, step the driver, call the hook.
 */
#include "desktop/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "desktop/options.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/scene/director.h"

namespace desktop {
namespace {

// The code that "key back" stands for. The recorder compares with the same number when it writes
// "back", so the two must change together.
constexpr int kBackKey = 6;
// A script is a page of text; anything this large is not one.
constexpr size_t kMaxScriptBytes = 16 << 20;

// One row per event name. `values` must agree with what parseLine reads for that kind, because the
// count check is what lets it index the words after the name.
struct Shape {
    const char* name;
    ScriptEventKind kind;
    int values;          // numbers after the name
    const char* fields;  // for the message on a wrong count
};

const Shape kShapes[] = {
    {"tap", ScriptEventKind::Tap, 2, "X Y"},
    {"down", ScriptEventKind::Down, 2, "X Y"},
    {"move", ScriptEventKind::Move, 2, "X Y"},
    {"up", ScriptEventKind::Up, 2, "X Y"},
    {"cancel", ScriptEventKind::Cancel, 0, ""},
    {"drag", ScriptEventKind::Drag, 5, "X1 Y1 X2 Y2 D"},
    {"key", ScriptEventKind::Key, 1, "back or CODE"},
    {"background", ScriptEventKind::Background, 0, ""},
    {"foreground", ScriptEventKind::Foreground, 0, ""},
    {"screenshot", ScriptEventKind::Screenshot, 1, "FILE"},
    {"quit", ScriptEventKind::Quit, 0, ""},
};

// Splits at runs of blanks and tabs, so leading, trailing and doubled ones give no empty words. A
// carriage return is not a separator, which is why parseScript strips it first.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Parses one line that holds an event; `previous` is the time of the event before it.
bool parseLine(const std::vector<std::string>& words, double previous, ScriptEvent& e, std::string& why) {
    if (words[0] != "at") {
        why = "expected \"at TIME EVENT\", not " + quoteForMessage(words[0]);
        return false;
    }
    if (words.size() < 2) {
        why = "missing the time after \"at\"";
        return false;
    }
    if (!parseNumber(words[1], e.t)) {
        why = "the time " + quoteForMessage(words[1]) + " is not a number";
        return false;
    }
    if (e.t < 0) {
        why = "the time " + escapeForMessage(words[1]) + " is negative";
        return false;
    }
    if (e.t > kMostGameSeconds) {
        why = "the time " + escapeForMessage(words[1]) + " is beyond a day of game time (86400 s)";
        return false;
    }
    // An equal time is accepted: events of one time keep the file's order. Refusing only earlier
    // ones keeps the list sorted for ScriptPlayer, which stops at the first event not yet due.
    if (e.t < previous) {
        why = "the time " + escapeForMessage(words[1]) + " is before the previous event's";
        return false;
    }
    if (words.size() < 3) {
        why = "missing the event after the time";
        return false;
    }
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes)
        if (words[2] == s.name) shape = &s;
    if (!shape) {
        why = "unknown event " + quoteForMessage(words[2]);
        return false;
    }
    e.kind = shape->kind;
    // The words before the values are "at", the time and the name: "at 2 tap 10 20" has five
    // words, so two values are given. Past this check words[3] up to the last value exist.
    const int given = static_cast<int>(words.size()) - 3;
    if (given != shape->values) {
        why = std::string("\"") + shape->name + "\" takes " +
              (shape->values == 0 ? std::string("no values")
                                  : plural(shape->values, "value", "values") + " (" + shape->fields + ")") +
              ", not " + std::to_string(given);
        return false;
    }
    if (e.kind == ScriptEventKind::Screenshot) {
        // The file is checked while parsing, so a bad path refuses the script before any of it is
        // played.
        std::string whyNot;
        if (!checkOutputFile(words[3], true, whyNot)) {
            why = "screenshot: " + whyNot;
            return false;
        }
        e.file = words[3];
        return true;
    }
    if (e.kind == ScriptEventKind::Key) {
        // Bounded by INT_MAX so that the cast to int below keeps the value.
        uint64_t code = 0;
        if (words[3] == "back") {
            e.code = kBackKey;
        } else if (parseUnsigned(words[3], INT_MAX, code)) {
            e.code = static_cast<int>(code);
        } else {
            why = "the key " + quoteForMessage(words[3]) + " is neither back nor a key code";
            return false;
        }
        return true;
    }
    // Five slots fit the longest row, the drag's; a row with more numbers needs a larger array.
    // Kinds without numbers skip the loop and leave the coordinates at zero.
    double v[5] = {};
    for (int i = 0; i < shape->values; ++i) {
        if (!parseNumber(words[3 + i], v[i])) {
            why = quoteForMessage(words[3 + i]) + " is not a number";
            return false;
        }
    }
    e.x1 = v[0];
    e.y1 = v[1];
    if (e.kind == ScriptEventKind::Drag) {
        e.x2 = v[2];
        e.y2 = v[3];
        e.duration = v[4];
        // The duration is the fifth value, hence words[7] in the messages. The start alone passed
        // the limit above, but the end must too: a drag at 86000 lasting 500 would end at 86500,
        // past 86400, and is refused.
        if (e.duration < 0) {
            why = "the drag's duration " + escapeForMessage(words[7]) + " is negative";
            return false;
        }
        // A drag is a move a frame: one longer than the run could be is a mistake.
        if (e.t + e.duration > kMostGameSeconds) {
            why = "the drag of " + escapeForMessage(words[7]) + " s ends beyond a day of game time (86400 s)";
            return false;
        }
    }
    return true;
}

void deliver(eng::Driver& driver, const ScriptEvent& e) {
    switch (e.kind) {
        case ScriptEventKind::Tap:
            driver.tap(e.x1, e.y1);
            break;
        case ScriptEventKind::Down:
            driver.down(e.x1, e.y1);
            break;
        case ScriptEventKind::Move:
            driver.move(e.x1, e.y1);
            break;
        case ScriptEventKind::Up:
            driver.up(e.x1, e.y1);
            break;
        case ScriptEventKind::Cancel:
            driver.cancelAtLastPosition();
            break;
        case ScriptEventKind::Drag:
            driver.drag(e.x1, e.y1, e.x2, e.y2, e.duration);
            break;
        case ScriptEventKind::Key:
            driver.key(e.code);
            break;
        // In step 1 of the frame, after the input of the lines before: the file's order holds.
        case ScriptEventKind::Background:
            driver.queueBackground();
            break;
        case ScriptEventKind::Foreground:
            driver.queueForeground();
            break;
        // Screenshots are taken after frames, by the run; quit is the runner's own.
        case ScriptEventKind::Screenshot:
        case ScriptEventKind::Quit:
            break;
    }
}

}  // namespace

// Starts from an empty script, so nothing from an earlier parse remains. On failure `out` still
// holds the events of the lines before the bad one; use it only when the answer is true. Text with
// no events is accepted.
bool parseScript(const std::string& text, Script& out, std::string& error) {
    out = Script{};
    double previous = 0;
    int number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // Steps over the newline. When the last line has none, pos ends up one past the size and
        // the loop stops.
        pos = end + 1;
        // Blank and comment lines are counted too, so the numbers in messages match the file as an
        // editor shows it.
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        // Drops the carriage return of a CRLF line end; left in place it would stick to the last
        // word, and "20\r" would be read as a value. A line with a comment has already lost its
        // own with the cut at '#'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> words = splitWords(line);
        if (words.empty()) continue;
        ScriptEvent e;
        e.line = number;
        std::string why;
        if (!parseLine(words, previous, e, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        previous = e.t;
        out.events.push_back(std::move(e));
    }
    return true;
}

bool loadScript(const std::string& path, Script& out, std::string& error) {
    // Without waiting: a FIFO opened for reading would wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error =
            "cannot read the script " + quoteForMessage(path, kQuotedPathCap) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // Asked of the open descriptor rather than the path, so the answer is about the very file that
    // is read next.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "the script " + quoteForMessage(path, kQuotedPathCap) +
                " is not a regular file (a pipe, a device or a folder): give the script as a file";
        ::close(fd);
        return false;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; nothing is lost, so it is simply
        // tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read the script " + quoteForMessage(path, kQuotedPathCap) + ": " +
                    std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        // Measured on what was actually read, not on the size the file reported, so a file that
        // grows meanwhile is stopped too. The text passes the limit by at most one buffer.
        if (text.size() > kMaxScriptBytes) {
            error = "the script " + quoteForMessage(path, kQuotedPathCap) + " is too large to be a script";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    if (!parseScript(text, out, error)) {
        error = escapeForMessage(path, kQuotedPathCap) + ": " + error;
        return false;
    }
    return true;
}

// The latest end, not the last line's time, because a drag can outlast the events after it: a drag
// at 3 for 4 s followed by a tap at 5 ends at 7, and the answer is 9. The 2 s added let the game
// go on after the last event. A script without events gives -1.
double naturalEnd(const Script& script) {
    double last = -1;
    for (const ScriptEvent& e : script.events) {
        const double t = e.t + (e.kind == ScriptEventKind::Drag ? e.duration : 0);
        if (t > last) last = t;
    }
    return last < 0 ? -1 : last + 2;
}

// Delivers the events due at the start of the coming frame and answers false on reaching a quit.
// The index stays on the quit, so the events after it are never delivered and another call answers
// false again.
bool ScriptPlayer::deliverDue(eng::Driver& driver,
                              const std::function<void(const ScriptEvent&)>& onAppSwitch) {
    const double now = driver.time();
    // The tolerance takes in an event whose time equals the frame's start but for rounding, rather
    // than leaving it to the next frame.
    for (; next_ < script_.events.size() && script_.events[next_].t <= now + kTimeEpsilon; ++next_) {
        const ScriptEvent& e = script_.events[next_];
        if (e.kind == ScriptEventKind::Quit) return false;
        deliver(driver, e);
        if (onAppSwitch && (e.kind == ScriptEventKind::Background || e.kind == ScriptEventKind::Foreground))
            onAppSwitch(e);
    }
    return true;
}

// The order within a turn matters: the end is tested before delivery, so events due at endAt
// itself are not delivered, and delivery comes before the step, so the input is there for the
// frame that starts now. Each hook may be empty.
RunEnd runScript(eng::Driver& driver, const Script& script, double endAt, const RunHooks& hooks) {
    ScriptPlayer player(script);
    for (;;) {
        if (driver.ended()) return RunEnd::DirectorEnded;
        // The start of the frame about to run.
        if (driver.time() + kTimeEpsilon >= endAt) return RunEnd::TimeUp;
        // Returns without a step, so events delivered just before the quit in this same turn get
        // no frame from this loop.
        if (!player.deliverDue(driver, hooks.onAppSwitch)) return RunEnd::Quit;
        if (hooks.quitRequested && hooks.quitRequested()) {
            // The hook is told the time of the frame that would have come next, before the
            // director is ended.
            if (hooks.onQuit) hooks.onQuit(driver.time());
            driver.engine().director().end();
            return RunEnd::DirectorEnded;
        }
        driver.step();
        if (hooks.afterFrame) hooks.afterFrame();
    }
}

}  // namespace desktop
