// Feeds arbitrary text to the script reader and arbitrary argument lists to the command line: neither may
// crash, and whatever either accepts keeps within the run's bounds (times in order, every time and length
// within a day of game time, no number that is not finite).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/options.h"
#include "desktop/script.h"

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "script fuzz: %s\n", what);
        std::abort();
    }
}

bool withinADay(double t) {
    return std::isfinite(t) && t >= 0 && t <= desktop::kMostGameSeconds;
}

void checkScript(const std::string& text) {
    desktop::Script script;
    std::string error;
    if (!desktop::parseScript(text, script, error)) {
        check(error.rfind("line ", 0) == 0, "a refusal without its line number");
        check(error.find('\n') == std::string::npos, "a refusal of more than one line");
        return;
    }
    double previous = 0;
    for (const desktop::ScriptEvent& e : script.events) {
        check(withinADay(e.t) && e.t >= previous, "an event time out of order or beyond a day");
        previous = e.t;
        check(std::isfinite(e.x1) && std::isfinite(e.y1) && std::isfinite(e.x2) && std::isfinite(e.y2),
              "a point that is not finite");
        if (e.kind == desktop::ScriptEventKind::Drag)
            check(withinADay(e.duration) && withinADay(e.t + e.duration), "a drag beyond a day");
    }
    check(desktop::naturalEnd(script) <= desktop::kMostGameSeconds + 2, "a run that ends beyond a day");
}

// The arguments are the input's pieces between NUL bytes.
void checkCommandLine(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    desktop::Options options;
    std::string error;
    if (!desktop::parseOptions(args, options, error)) {
        check(!error.empty() && error.find('\n') == std::string::npos, "a refusal that is not one line");
        return;
    }
    check(options.seconds < 0 || withinADay(options.seconds), "--seconds beyond a day");
    check(std::isfinite(options.scaleFactor) && options.scaleFactor > 0, "a scale factor not above 0");
    for (const desktop::ScreenshotRequest& shot : options.screenshots)
        check(withinADay(shot.t), "a screenshot beyond a day");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses: a script, or a command line.
    if (data[0] % 2 == 0) {
        checkScript(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } else {
        checkCommandLine(data + 1, size - 1);
    }
    return 0;
}
