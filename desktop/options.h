// The program's command line: every option read and checked before anything boots.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/settings.h"

namespace desktop {

// A headless run with neither a script nor --seconds plays this long.
inline constexpr double kDefaultSeconds = 30;

// Times and lengths of a run, in game seconds, go no further than a day: a script's times and a drag's
// end, --seconds and the screenshots' times.
inline constexpr double kMostGameSeconds = 24 * 3600;

// Exit status of a refused command line or script.
inline constexpr int kExitUsage = 2;

// A PNG of the frame at run-clock time t: taken after the first frame whose end reaches t.
struct ScreenshotRequest {
    double t = 0;
    std::string file;
    std::string
        from;  // where it was asked for, for messages: "--screenshot 4:a.png", "x.script: line 3: screenshot"
};

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::string script;     // empty: no script
    double seconds = -1;    // negative: not given
    std::string dataDir;    // empty: a fresh folder, removed at the end
    std::string assetsDir;  // defaultAssetsDir() unless given
    std::string lang;       // two-letter code; empty: from the environment
    std::string probeUrl;   // empty: the game's own
    double scaleFactor = 1.0;
    double scaleFactorAt = 0;
    uint32_t seed = 1;
    bool noJvm = false;
    bool keepAspect = false;  // the window keeps the picture's shape, with bars that take no touch
    std::string trace;        // empty: none; "-": stdout
    bool verbose = false;
    bool traceOnce = false;  // the trace leaves out repeated debug lines and activity look-ups
    bool autoplay = false;   // the built-in script instead of --script
    std::string record;      // empty: no recording
    std::vector<ScreenshotRequest> screenshots;  // in the order given
};

// Reads the arguments after the program name. On a refused command line answers false with a message
// naming the option and what is wrong.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

// A finite decimal number, the whole of the text ("1.5", "-2", "3e2"); no hex, inf or nan.
bool parseNumber(const std::string& text, double& out);
// A decimal integer from 0 to max, the whole of the text.
bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& out);

// Where a screenshot or a recording can go: a file name ending in .png (for a screenshot), in a folder that
// exists, and not a folder itself. Answers false with what is wrong.
bool checkOutputFile(const std::string& file, bool png, std::string& why);

// "T:FILE" of --screenshot.
bool parseScreenshot(const std::string& text, ScreenshotRequest& out, std::string& why);

// Bad text as a message quotes it, in double quotes: at most `cap` bytes of it (then how long it was), and
// every byte that is not printable ASCII, the quote and the backslash escaped, so that nothing a file or
// argument holds can flood or drive the terminal.
inline constexpr size_t kQuotedCap = 64;
inline constexpr size_t kQuotedPathCap = 256;
std::string quoteForMessage(std::string_view text, size_t cap = kQuotedCap);
// The same without the quotes (a number, a file name that starts a message).
std::string escapeForMessage(std::string_view text, size_t cap = kQuotedCap);

// The engine's settings for a run with these options.
eng::Settings runSettings(const Options& o);

// The installed program's asset folder (PREFIX/share/panipuri/assets), or else the build's own.
std::string defaultAssetsDir();

// The line of --version: "panipuri 0.1".
std::string versionLine();

// The text of --help.
std::string usage();

}  // namespace desktop
