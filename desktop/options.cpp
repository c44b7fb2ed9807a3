/*
 * Turns the command line into an Options value and, once that is accepted, into the engine's
 * settings. parseOptions walks the arguments from left to right and hands each value to takeValue,
 * which checks it and stores it; the first mistake ends the walk with a message for the caller to
 * print. Checks answer false and leave their reason in a string, so bad input throws nothing of
 * its own and prints nothing here. They look at the file system but create and open no output
 * file. Text from the user goes into messages through quoteForMessage, which cuts and escapes it.
 * The usage text at the end repeats these rules in words and has to follow them.
 */
#include "desktop/options.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "desktop/install_layout.h"
#include "engine/base/build_folder.h"
#include "engine/base/float_chars.h"

namespace desktop {

// The whole text must be one finite decimal number, and `out` is written only on success, so a
// caller's default survives a refusal. std::from_chars ignores the locale and skips no white
// space, so "1,5" and " 5" are refused on every machine. It takes no leading plus either, which is
// why one is stepped over by hand.
bool parseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (*begin == '+') ++begin;
    // A lone "+" leaves nothing to read, and "++5" still has a plus after the first is stepped
    // over.
    if (begin == end || *begin == '+') return false;
    double value = 0;
    // The general format takes both "0.85" and "1e3", but not hexadecimal: "0x10" reads as 0 and
    // stops at the x, which the end check then refuses.
    auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    // Three separate refusals: not a number or out of a double's range ("1e999"), something left
    // over ("12s"), and "inf" or "nan", which from_chars itself accepts. Range checks such as `t <
    // 0` rely on the last one, since every comparison with NaN is false.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Takes digits alone, without sign, space or point; leading zeros are allowed, so "007" is 7. As
// in parseNumber, `out` is left as it was on failure.
bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Two limits apply. A number too large for 64 bits is reported by from_chars through `ec`; one
    // that fits but exceeds the caller's limit is caught by the comparison, as 4294967296 is for a
    // limit of 4294967295.
    if (ec != std::errc() || ptr != text.data() + text.size() || value > max) return false;
    out = value;
    return true;
}

namespace {

// The error_code form keeps a missing or unreadable path from throwing: it just answers false.
bool isDirectory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// False both for a folder and for a path where nothing exists, so a caller can accept a folder
// that is still to be made.
bool existsAsOther(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

// Whether a folder holds a picture file of the game's kinds (an asset folder of something else does not).
bool holdsPictures(const std::string& folder) {
    // Looks at the folder's own entries, not at those of its subfolders, and stops at the first
    // match.
    std::error_code ec;
    // A folder that can't be opened, or a failed step, sets `ec` and ends the loop with the answer
    // false. The increment also resets `ec`, so an error left by the file check below on one entry
    // does not stop the walk.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string extension = it->path().extension().string();
        // Setting bit 0x20 turns an ASCII capital into its small letter ('P' is 0x50, 'p' is
        // 0x70), so "A.PNG" counts as well.
        for (char& c : extension)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
        if ((extension == ".png" || extension == ".jpg") && it->is_regular_file(ec)) return true;
    }
    return false;
}

// --scale-factor F[@T]
bool parseScaleFactor(const std::string& text, Options& out, std::string& why) {
    // Without an '@' the position is npos, and substr(0, npos) is the whole text. "0.85@2" gives
    // factor 0.85 and time 2; "0.85" alone gives time 0.
    const size_t at = text.find('@');
    const std::string factor = text.substr(0, at);
    double f = 0, t = 0;
    if (!parseNumber(factor, f) || f <= 0) {
        why = "expects a factor above 0, optionally followed by @TIME (\"0.85@2\"), not " +
              quoteForMessage(text);
        return false;
    }
    // "0.85@" is refused because its time is empty, and "1@2@3" because "2@3" is no number.
    if (at != std::string::npos && (!parseNumber(text.substr(at + 1), t) || t < 0)) {
        why = "expects a time of 0 or more after '@', not " + quoteForMessage(text.substr(at + 1));
        return false;
    }
    // Stored together after both halves have passed, so a refused value changes neither. A later
    // --scale-factor without a time also puts an earlier one's time back to 0.
    out.scaleFactor = f;
    out.scaleFactorAt = t;
    return true;
}

// Lets a check set its reason and refuse in a single return statement.
bool fail(std::string& why, std::string message) {
    why = std::move(message);
    return false;
}

// Five characters is the shortest accepted name, one before the ending: "a.png" passes and ".png"
// alone does not. The case of the ending does not matter.
bool endsWithPng(const std::string& file) {
    if (file.size() < 5) return false;
    std::string tail = file.substr(file.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    return tail == ".png";
}

// ASCII letters alone, whatever the locale. That makes it valid to lower-case an accepted letter
// by setting one bit, as --lang does.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Checks and stores the value of one option; `why` says what is wrong with it.
bool takeValue(const std::string& name, const std::string& value, Options& out, std::string& why) {
    if (name == "--script") {
        if (value.empty()) return fail(why, "expects a file name");
        out.script = value;
    } else if (name == "--seconds") {
        double s = 0;
        // A negative number has to be refused here because main reads a negative limit as no limit
        // given.
        if (!parseNumber(value, s) || s < 0)
            return fail(why, "expects a number of seconds, 0 or more, not " + quoteForMessage(value));
        // The message spells the limit out, so it must change together with kMostGameSeconds.
        if (s > kMostGameSeconds)
            return fail(why, "at most 86400 seconds (a day of game time), not " + quoteForMessage(value));
        out.seconds = s;
    } else if (name == "--data-dir") {
        if (value.empty()) return fail(why, "expects a folder");
        // A folder that does not exist yet is accepted; what is refused is a path that names
        // something else, such as a file.
        if (existsAsOther(value))
            return fail(why, quoteForMessage(value, kQuotedPathCap) + " is not a folder");
        out.dataDir = value;
    } else if (name == "--assets") {
        if (value.empty()) return fail(why, "expects a folder");
        if (!isDirectory(value)) return fail(why, "no folder " + quoteForMessage(value, kQuotedPathCap));
        // An existing folder is not enough: without this check a mistyped path to some other
        // folder would be accepted as the game's assets.
        if (!holdsPictures(value))
            return fail(why, "no pictures (.png or .jpg files) in " + quoteForMessage(value, kQuotedPathCap));
        out.assetsDir = value;
    } else if (name == "--lang") {
        if (value.size() != 2 || !isLetter(value[0]) || !isLetter(value[1]))
            return fail(why, "expects a two-letter language code (\"en\"), not " + quoteForMessage(value));
        // Stored in small letters, so "EN" and "en" give the same settings and the same recording
        // header.
        out.lang = {static_cast<char>(value[0] | 0x20), static_cast<char>(value[1] | 0x20)};
    } else if (name == "--probe-url") {
        if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
            return fail(why, "expects an http:// or https:// address, not " + quoteForMessage(value));
        out.probeUrl = value;
    } else if (name == "--scale-factor") {
        return parseScaleFactor(value, out, why);
    } else if (name == "--seed") {
        uint64_t seed = 0;
        // The limit guarantees that the narrowing to 32 bits below loses nothing.
        if (!parseUnsigned(value, UINT32_MAX, seed))
            return fail(why, "expects a whole number from 0 to 4294967295, not " + quoteForMessage(value));
        out.seed = static_cast<uint32_t>(seed);
    } else if (name == "--trace") {
        if (value.empty()) return fail(why, "expects a file name or -");
        // "-" means stdout, so the checks of a file name and its folder do not apply to it.
        if (value != "-" && !checkOutputFile(value, false, why)) return false;
        out.trace = value;
    } else if (name == "--screenshot") {
        ScreenshotRequest shot;
        if (!parseScreenshot(value, shot, why)) return false;
        // Keeps the option as the user wrote it, so that main can name it when the run turns out
        // to end before this time.
        shot.from = "--screenshot " + value;
        // Requests add up in the order given, whereas repeating one of the other options replaces
        // its earlier value.
        out.screenshots.push_back(std::move(shot));
    } else if (name == "--record") {
        if (!checkOutputFile(value, false, why)) return false;
        out.record = value;
    }
    return true;
}

// The names that need a value, each with its branch in takeValue. The two must be kept in step: a
// name listed here without a branch would be accepted and its value dropped, and a branch without
// a name here would not be reached.
const char* const kValueOptions[] = {"--script", "--seconds",    "--data-dir",     "--assets",
                                     "--lang",   "--probe-url",  "--scale-factor", "--seed",
                                     "--trace",  "--screenshot", "--record"};

bool takesValue(const std::string& name) {
    for (const char* o : kValueOptions)
        if (name == o) return true;
    return false;
}

}  // namespace

// `args` excludes the program's name. `out` is reset first, so nothing from an earlier call
// remains. After a failure it may hold the options taken before the mistake, so it is not to be
// used then.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
    out = Options{};
    // Set before the walk so that --assets can replace it. It is empty when neither an installed
    // program's folder nor a build folder is found.
    out.assetsDir = defaultAssetsDir();
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "--" ends the options; the program takes no other arguments.
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        // A second "--" ends up here too, as an unexpected argument.
        if (optionsEnded) {
            error = "unexpected argument " + quoteForMessage(arg) + " after \"--\"";
            return false;
        }
        // Help and --version answer at once: what follows them is not looked at, and the checks
        // after the loop are skipped. A mistake before them is still reported.
        if (arg == "-h" || arg == "--help") {
            out.help = true;
            return true;
        }
        if (arg == "--version") {
            out.version = true;
            return true;
        }
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument " + quoteForMessage(arg);
            return false;
        }
        // "--name value" or "--name=value".
        const size_t eq = arg.find('=');
        // The split is at the first '=', so a value may contain more of them: "--script=a=b.txt"
        // names the file a=b.txt.
        const std::string name = arg.substr(0, eq);
        if (takesValue(name)) {
            std::string value;
            // "--script=" counts as a value that is present but empty, and takeValue decides
            // whether that will do. This form is also the way to give a value that itself starts
            // with "--".
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
                // Moving `i` on keeps the value from being read as an argument of its own. A next
                // argument starting with "--" is taken for an option, not a value, while a single
                // dash passes, so that "--trace -" works and "--seconds -5" is told its range.
                value = args[++i];
            } else {
                error = name + ": missing value";
                return false;
            }
            std::string why;
            if (!takeValue(name, value, out, why)) {
                error = name + ": " + why;
                return false;
            }
            continue;
        }
        if (name == "--headless" || name == "--no-jvm" || name == "--verbose" || name == "--autoplay" ||
            name == "--trace-once" || name == "--keep-aspect") {
            if (eq != std::string::npos) {
                error = name + ": takes no value";
                return false;
            }
            // Each switch is named both in the condition above and here; one added to the
            // condition alone would be accepted without effect.
            if (name == "--headless") out.headless = true;
            if (name == "--no-jvm") out.noJvm = true;
            if (name == "--verbose") out.verbose = true;
            if (name == "--autoplay") out.autoplay = true;
            if (name == "--trace-once") out.traceOnce = true;
            if (name == "--keep-aspect") out.keepAspect = true;
            continue;
        }
        error = "unknown option " + quoteForMessage(name);
        return false;
    }
    // Combinations are checked after the loop because the two options may come in either order.
    if (out.autoplay && !out.script.empty()) {
        error = "--autoplay: plays its own script; leave out --script";
        return false;
    }
    // The built-in play expects the progress it prepares; it never plays on a player's store.
    if (out.autoplay && !out.dataDir.empty()) {
        error = "--autoplay: plays on a data folder of its own; leave out --data-dir";
        return false;
    }
    return true;
}

// Finds an unusable name before the run instead of at its end. It checks the name and its folder
// without touching the file: an existing file passes, and writing may still fail later.
bool checkOutputFile(const std::string& file, bool png, std::string& why) {
    if (file.empty()) return fail(why, "expects a file name");
    if (png && !endsWithPng(file))
        return fail(why, "the file " + quoteForMessage(file, kQuotedPathCap) + " does not end in .png");
    // The empty name was refused above, so back() has a character to read. The trailing slash
    // catches "out/" even where no such folder exists.
    if (isDirectory(file) || file.back() == '/')
        return fail(why, quoteForMessage(file, kQuotedPathCap) + " is a folder");
    // A bare "main.png" has no parent and means the current folder, so it needs no check; for
    // "shots/main.png" the folder "shots" must already exist.
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!folder.empty() && !isDirectory(folder.string()))
        return fail(why, "no folder " + quoteForMessage(folder.string(), kQuotedPathCap) + " for " +
                             quoteForMessage(file, kQuotedPathCap));
    return true;
}

bool parseScreenshot(const std::string& text, ScreenshotRequest& out, std::string& why) {
    // The first colon divides time from file, so a file name may contain others: "1:a:b.png" is
    // the file a:b.png at time 1.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return fail(why, "expects TIME:FILE (\"12.5:main.png\"), not " + quoteForMessage(text));
    double t = 0;
    const std::string time = text.substr(0, colon);
    if (!parseNumber(time, t) || t < 0)
        return fail(why, "expects a time of 0 or more before ':', not " + quoteForMessage(time));
    if (t > kMostGameSeconds)
        return fail(why, "the time " + quoteForMessage(time) + " is beyond a day of game time (86400 s)");
    std::string file = text.substr(colon + 1);
    if (!checkOutputFile(file, true, why)) return false;
    // `out` is filled after every check has passed. Its `from` is left to the caller, which knows
    // where the request was written.
    out.t = t;
    out.file = std::move(file);
    return true;
}

// The cap counts bytes of the text before escaping. The cut is made here, and escapeForMessage
// gets exactly what fits its cap, so it adds no length note inside the quotes: ten letters with a
// cap of 4 give "abcd"... (10 bytes).
std::string quoteForMessage(std::string_view text, size_t cap) {
    const size_t shown = std::min(text.size(), cap);
    std::string out = "\"";
    out += escapeForMessage(text.substr(0, shown), shown);
    out += '"';
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// The result holds printable ASCII alone, so a line break or control byte in an argument can't
// split a message or disturb the terminal. A byte may grow to four characters, so the result can
// be longer than the cap.
std::string escapeForMessage(std::string_view text, size_t cap) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    const size_t shown = std::min(text.size(), cap);
    for (size_t i = 0; i < shown; ++i) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and c >> 4
        // would index before the table.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            // Two hexadecimal digits, high half first: a line feed (10) gives \x0a. Bytes of UTF-8
            // letters are written the same way, one by one.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// A plain translation that decides nothing about defaults for empty fields. main adjusts the
// result afterwards: it may set the data folder and the reason for staying offline.
eng::Settings runSettings(const Options& o) {
    eng::Settings s;
    s.dataDir = o.dataDir;
    s.assetsDir = o.assetsDir;
    s.language = o.lang;
    s.connectivityProbeUrl = o.probeUrl;
    s.activityScaleFactor = o.scaleFactor;
    s.activityScaleFactorAt = o.scaleFactorAt;
    s.seed = o.seed;
    // A window run takes HTTP replies when they come, unless it is recorded: a replay must see them at
    // the same frames. Whether someone is there to answer the exit dialog is another matter: in a window
    // there is, recorded or not.
    s.fixedClock = o.headless || !o.record.empty();
    s.playerPresent = !o.headless;
    return s;
}

std::string defaultAssetsDir() {
    // installedShareDir has already checked that its assets folder exists, so a non-empty answer
    // can be used as it is.
    const std::string installed = installedShareDir();
    if (!installed.empty()) return installed + "/assets";
    const std::string build = eng::buildFolder();
    // The empty case is kept apart because adding to an empty string would give "/assets", a
    // folder at the root of the file system.
    return build.empty() ? std::string() : build + "/assets";
}

// Has no line break at its end, unlike usage(): main adds one here and prints the usage text
// unchanged.
std::string versionLine() {
    return std::string("panipuri ") + PANIPURI_VERSION;
}

// Limits and defaults stand here as plain words (86400 seconds, 30 s without a script, seed 1),
// not taken from the constants, so a changed constant or a new option needs its line changed too.
// Neighbouring literals join into one, so a line ends where its \n is, not where the source line
// does.
std::string usage() {
    std::string text =
        "Usage: panipuri [--headless] [options]\n"
        "\n"
        "Plays panipuri in a 1024 x 768 window (resizable, the picture stretched to fill it; F11 or\n"
        "Alt+Enter for full screen): the mouse is the finger, Escape is the back key, closing the window\n"
        "ends the game. The exit dialog is drawn over the game, which goes on under it: Enter or its Yes\n"
        "quits, Escape or its No stays. The game runs on a fixed clock of 60 frames a second, so what a\n"
        "window run does replays the same headless. With --headless it runs without window or audio, as\n"
        "fast as the machine allows. Where no display shows a window (none is named, the one named is not\n"
        "there, or the build has no SDL2) a window run is refused with exit status 2: use --headless.\n"
        "\n"
        "  --headless            run without window or audio\n"
        "  --script FILE         play the events of FILE (see below)\n"
        "  --autoplay            play the whole game by itself, with the built-in script, on a fresh data\n"
        "                        folder of its own, from the first launch to the last stage and home\n"
        "  --seconds N           stop after N seconds of game time (at most 86400, a day)\n"
        "  --screenshot T:FILE   write a PNG of the frame at game time T (the first frame ending at or "
        "after\n"
        "                        T) to FILE, a .png in a folder that exists; may be given many times\n"
        "  --record FILE         write the input of the run (the window's and the script's) to FILE as a\n"
        "                        script that --headless --script FILE replays the same, with the same\n"
        "                        options; a recorded run starts from a fresh data folder unless --data-dir\n"
        "                        is given, and takes HTTP replies on the fixed clock as a headless run does\n"
        "  --data-dir DIR        keep the store in DIR from run to run (default: headless, a fresh empty\n"
        "                        folder removed at the end, so every run is a first launch; in the window,\n"
        "                        the player's own folder, $XDG_DATA_HOME/panipuri or "
        "~/.local/share/panipuri)\n"
        "  --assets DIR          pictures, sounds and particles from DIR (default: the installed\n"
        "                        program's share/panipuri/assets, or the build's own)\n"
        "  --lang CODE           device language, a two-letter code (default: from LC_ALL, LC_MESSAGES,\n"
        "                        LANG)\n"
        "  --probe-url URL       address of the loading screen's connectivity probe (http:// or https://;\n"
        "                        default: in the window the game's own, a public page on the internet;\n"
        "                        headless none: the run sends nothing and the probe fails at once)\n"
        "  --scale-factor F[@T]  the activity's getScaleLevel reports 1.0 before game time T (default 0)\n"
        "                        and F from then on; F = 1 means never known (an activity method:\n"
        "                        without the Java VM it is not found)\n"
        "  --seed N              random seed, 0 to 4294967295 (default 1)\n"
        "  --keep-aspect         the window keeps the picture's shape, with black bars where the window's\n"
        "                        shape differs (a click on a bar reaches nothing)\n"
        "  --no-jvm              start no Java VM: every activity method answers \"not found\"\n"
        "                        (without it a Java VM is tried, and the run goes on without one)\n"
        "  --trace FILE|-        write every event as a JSON line to FILE, or to stdout before the\n"
        "                        summary line\n"
        "  --trace-once          the trace leaves out a debug line or an activity look-up that repeats\n"
        "                        one written since the last other event (default: every line, so\n"
        "                        traces stay comparable)\n"
        "  --verbose             log debug lines to stderr\n"
        "  --version             show the program's version\n"
        "  -h, --help            show this text\n"
        "  --                    ends the options (nothing may follow: the program takes no arguments)\n"
        "\n"
        "Script: one event a line, '#' starts a comment, times in seconds of game time from launch and\n"
        "in order, points in design coordinates (1024 x 768, origin bottom left):\n"
        "  at T tap X Y                  down at T, up one frame later at the same point\n"
        "  at T down X Y | at T move X Y | at T up X Y | at T cancel\n"
        "  at T drag X1 Y1 X2 Y2 D       down at (X1, Y1), a move every frame along the line,\n"
        "                                up at (X2, Y2) D seconds later\n"
        "  at T key back | at T key CODE a key release (back is code 6)\n"
        "  at T background | at T foreground\n"
        "  at T screenshot FILE          as --screenshot T:FILE\n"
        "  at T quit                     end the run at T\n"
        "An event at T is delivered at the first frame that starts at or after T (at 0, the first\n"
        "frame). Times, a drag's end and screenshot times are at most 86400 (a day of game time).\n"
        "\n"
        "A headless run ends at the script's quit, when the game ends itself, after --seconds, or else 2 s\n"
        "after the script's last event (a drag's last event is its end). With neither a script nor\n"
        "--seconds (or a script without events) it plays 30 s. A run that ends by itself is made long\n"
        "enough for its screenshots; one past --seconds or a quit line is refused. A window run ends when\n"
        "the window is closed, the game ends itself, at a quit line or after --seconds.\n"
        "\n"
        "The trace (--trace) is one JSON line per event, with the game time \"t\" and the kind \"ev\":\n"
        "  scene (name)  a screen enters          log (text)      a log line\n"
        "  sound (file, volume)  an effect played, with the effects volume in force\n"
        "  audio (call[, volume])  any other audio call: pause-music, resume-music, pause-effects,\n"
        "                resume-effects, music-volume, effects-volume (with the volume set),\n"
        "                play-music (the tune starts, or goes on), stop-effect (a looping sound stops)\n"
        "  store (key, value), flush (ok)         activity (method, found)\n"
        "  http (url, ok)  a reply; why a failed one failed is a log line just after it\n"
        "  input (kind, x, y[, code], delivered)  a touch or key, before what it causes\n"
        "\n"
        "At the end one JSON line goes to stdout:\n"
        "  {\"time\":T,\"frames\":N,\"scene\":NAME,\"ended\":BOOL,\"store\":{KEY:VALUE,...}}\n"
        "\n"
        "Exit status: 0 the run completed; 1 the run failed (the trace, a screenshot or the recording\n"
        "could not be written, the game did not boot); 2 a refused command line or script, or no display\n"
        "for the window (nothing has run then).\n";
    return text;
}

}  // namespace desktop
