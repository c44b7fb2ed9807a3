// The built program run as a child process: refused command lines and scripts, the run's end, the trace and
// the summary, and the data folder from run to run.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The game's frame: the start-up sequence sets the single-precision 1/60.
const double kFrame = static_cast<double>(0.016666668f);

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        out.push_back(line);
    return out;
}

// A flat JSON object as the trace writes it: key -> value, strings unquoted and unescaped, a nested object
// kept as its text.
std::map<std::string, std::string> parseObject(const std::string& line) {
    std::map<std::string, std::string> out;
    size_t i = 1;
    auto readString = [&]() {
        std::string s;
        ++i;  // opening quote
        while (i < line.size() && line[i] != '"') {
            if (line[i] == '\\' && i + 1 < line.size()) {
                const char c = line[++i];
                s += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                s += line[i];
            }
            ++i;
        }
        ++i;  // closing quote
        return s;
    };
    while (i < line.size() && line[i] == '"') {
        const std::string key = readString();
        ++i;  // ':'
        std::string value;
        if (line[i] == '"') {
            value = readString();
        } else if (line[i] == '{') {
            const size_t end = line.find('}', i);
            value = line.substr(i, end + 1 - i);
            i = end + 1;
        } else {
            const size_t end = line.find_first_of(",}", i);
            value = line.substr(i, end - i);
            i = end;
        }
        out[key] = value;
        if (i < line.size() && line[i] == ',') ++i;
    }
    return out;
}

// The start of the first frame at or after t, as the run clock sums it.
double frameAt(double t) {
    double clock = 0;
    while (clock + 1e-9 < t)
        clock += kFrame;
    return clock;
}
int framesTo(double t) {
    int n = 0;
    for (double clock = 0; clock + 1e-9 < t; clock += kFrame)
        ++n;
    return n;
}

using Event = std::map<std::string, std::string>;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "panipuri-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        dataDir = dir / "data";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        const fs::path outFile = dir / "stdout", errFile = dir / "stderr";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            for (const std::string& e : env)
                ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(PANIPURI_PROGRAM));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(PANIPURI_PROGRAM, argv.data());
            ::_exit(127);
        }
        Outcome r;
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = readFile(outFile);
        r.err = readFile(errFile);
        return r;
    }

    // A headless run that never leaves the machine and does not depend on the environment's language;
    // without the Java VM unless asked for.
    Outcome play(std::vector<std::string> args, bool jvm = false) {
        std::vector<std::string> all = {"--headless", "--probe-url", "http://127.0.0.1:9/", "--lang", "en"};
        if (!jvm) all.push_back("--no-jvm");
        all.insert(all.end(), args.begin(), args.end());
        // The leak checker of a sanitized build cannot walk the threads of a live Java VM.
        return run(
            all, jvm ? std::vector<std::string>{"ASAN_OPTIONS=detect_leaks=0"} : std::vector<std::string>{});
    }

    fs::path writeScript(const std::string& name, const std::string& text) {
        const fs::path path = dir / name;
        std::ofstream(path) << text;
        return path;
    }

    static std::vector<Event> events(const std::string& trace) {
        std::vector<Event> out;
        for (const std::string& line : lines(trace))
            out.push_back(parseObject(line));
        return out;
    }
    static Event summary(const Outcome& r) {
        const std::vector<std::string> out = lines(r.out);
        return out.empty() ? Event{} : parseObject(out.back());
    }
    static std::vector<Event> only(const std::vector<Event>& all, const std::string& kind) {
        std::vector<Event> out;
        for (const Event& e : all)
            if (e.at("ev") == kind) out.push_back(e);
        return out;
    }
    static double t(const Event& e) { return std::stod(e.at("t")); }

    fs::path dir, dataDir;
};

// The language popup opened on the Main screen (entered at 10 s, its fade over at 11 s), then the first
// language chosen once its button shows, 1 s after the popup opened.
const char* kLanguageScript =
    "at 12 tap 50.54 710.27   # the language button\n"
    "at 14 tap 310 650        # the first language\n";

TEST_F(Program, HelpSaysWhatThisBuildDoes) {
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--autoplay"), std::string::npos);
    EXPECT_NE(r.out.find("--screenshot T:FILE"), std::string::npos);
    EXPECT_NE(r.out.find("--record FILE"), std::string::npos);
    EXPECT_NE(r.out.find("it plays 30 s"), std::string::npos);
    EXPECT_NE(r.out.find("--scale-factor F[@T]"), std::string::npos);
    EXPECT_NE(r.out.find("audio (call[, volume])"), std::string::npos);
    EXPECT_NE(r.out.find("before what it causes"), std::string::npos);
}

TEST_F(Program, RefusesBadCommandLinesBeforeTouchingAnything) {
    std::ofstream(dir / "a-file") << "x";
    const std::string file = (dir / "a-file").string();
    // A FIFO with no writer: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo((dir / "a-fifo").c_str(), 0644), 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
        int status;
    };
    const Case cases[] = {
        {{"--headless", "--speed", "2"}, "unknown option \"--speed\"", 2},
        {{"--headless", "--sp\need"}, "unknown option \"--sp\\x0aeed\"\nTry", 2},  // one line
        {{"--headless", "--lang", "e\nn"},
         "--lang: expects a two-letter language code (\"en\"), not \"e\\x0an\"\n",
         2},
        {{"--headless", "extra"}, "unexpected argument \"extra\"", 2},
        {{"--headless", "--seconds"}, "--seconds: missing value", 2},
        {{"--headless", "--script", "--seconds", "3"}, "--script: missing value", 2},
        {{"--headless", "--seconds", "soon"},
         "--seconds: expects a number of seconds, 0 or more, not \"soon\"",
         2},
        {{"--headless", "--seconds", "-1"},
         "--seconds: expects a number of seconds, 0 or more, not \"-1\"",
         2},
        {{"--headless", "--seconds=inf"}, "--seconds: expects a number of seconds", 2},
        {{"--headless", "--seed", "-3"},
         "--seed: expects a whole number from 0 to 4294967295, not \"-3\"",
         2},
        {{"--headless", "--seed", "4294967296"}, "--seed: expects a whole number", 2},
        {{"--headless", "--seed", "1.5"}, "--seed: expects a whole number", 2},
        {{"--headless", "--scale-factor", "0"}, "--scale-factor: expects a factor above 0", 2},
        {{"--headless", "--scale-factor", "0.8@-1"},
         "--scale-factor: expects a time of 0 or more after '@'",
         2},
        {{"--headless", "--scale-factor", "0.8@"},
         "--scale-factor: expects a time of 0 or more after '@'",
         2},
        {{"--headless", "--lang", "english"}, "--lang: expects a two-letter language code", 2},
        {{"--headless", "--probe-url", "ftp://x/"}, "--probe-url: expects an http:// or https:// address", 2},
        {{"--headless", "--trace"}, "--trace: missing value", 2},
        {{"--headless", "--no-jvm=yes"}, "--no-jvm: takes no value", 2},
        {{"--headless", "--assets", (dir / "nothing").string()}, "--assets: no folder", 2},
        {{"--headless", "--data-dir", file}, "--data-dir: \"" + file + "\" is not a folder", 2},
        {{"--headless", "--screenshot", "1:" + (dir / "no" / "a.png").string()},
         "--screenshot: no folder",
         2},
        {{"--headless", "--screenshot", "soon:a.png"},
         "--screenshot: expects a time of 0 or more before ':', not \"soon\"",
         2},
        {{"--headless", "--seconds", "3", "--screenshot", "4:a.png"},
         "--screenshot 4:a.png: the run ends at 3 s, before it",
         2},
        {{"--headless", "--record", dir.string()}, "--record: \"" + dir.string() + "\" is a folder", 2},
        {{"--headless", "--autoplay", "--script", file}, "--autoplay: plays its own script", 2},
        {{"--headless", "--autoplay=yes"}, "--autoplay: takes no value", 2},
        // No display for the window: refused before the data folder is made.
        {{"--seconds", "1"}, "no display: use --headless", 2},
        {{"--headless", "--script", (dir / "missing.script").string()}, "cannot read the script", 2},
        {{"--headless", "--script", dir.string()}, "is not a regular file", 2},
        {{"--headless", "--script", (dir / "a-fifo").string()}, "is not a regular file", 2},
        {{"--headless", "--trace", (dir / "no" / "t.jsonl").string()}, "--trace: no folder", 2},
        {{"--headless", "--trace", dir.string()}, "--trace: \"" + dir.string() + "\" is a folder", 2},
        {{"--headless", "--seconds", "86400.5"}, "--seconds: at most 86400 seconds (a day of game time)", 2},
        {{"--headless", "--seconds=1e308"}, "--seconds: at most 86400 seconds", 2},
        {{"--headless", "--screenshot=1e308:x.png"},
         "--screenshot: the time \"1e308\" is beyond a day of game time (86400 s)",
         2},
        {{"--headless", "--", "--seconds", "1"}, "unexpected argument \"--seconds\" after \"--\"", 2},
        {{"--headless", "--", "--"}, "unexpected argument \"--\" after \"--\"", 2},
        {{"--headless", "--", "--help"}, "unexpected argument \"--help\" after \"--\"", 2},
        {{"--headless", "--assets", dir.string()}, "--assets: no pictures (.png or .jpg files) in", 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--data-dir", dataDir.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = run(args, {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dataDir));
    }
}

TEST_F(Program, RefusesBadScriptLinesNamingTheLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"tap 1 2\n", "line 1: expected \"at TIME EVENT\", not \"tap\""},
        {"at\n", "line 1: missing the time after \"at\""},
        {"at 1\n", "line 1: missing the event after the time"},
        {"at soon tap 1 2\n", "line 1: the time \"soon\" is not a number"},
        {"at -1 tap 1 2\n", "line 1: the time -1 is negative"},
        {"at 2 tap 1 1\nat 1 tap 1 1\n", "line 2: the time 1 is before the previous event's"},
        {"# a comment\n\nat 1 jump 1 2\n", "line 3: unknown event \"jump\""},
        {"at 1 tap 1\n", "line 1: \"tap\" takes 2 values (X Y), not 1"},
        {"at 1 move 1 2 3\n", "line 1: \"move\" takes 2 values (X Y), not 3"},
        {"at 1 cancel now\n", "line 1: \"cancel\" takes no values, not 1"},
        {"at 1 drag 0 0 1 1\n", "line 1: \"drag\" takes 5 values (X1 Y1 X2 Y2 D), not 4"},
        {"at 1 drag 0 0 1 1 -2\n", "line 1: the drag's duration -2 is negative"},
        {"at 1 tap 1 x\n", "line 1: \"x\" is not a number"},
        {"at 1 up nan 1\n", "line 1: \"nan\" is not a number"},
        {"at 1 key escape\n", "line 1: the key \"escape\" is neither back nor a key code"},
        {"at 1 key\n", "line 1: \"key\" takes 1 value (back or CODE), not 0"},
        {"at 1 tap 1 1\nat 2 screenshot shot.jpg\n",
         "line 2: screenshot: the file \"shot.jpg\" does not end in .png"},
        {"at 2 screenshot no/shot.png\n", "line 1: screenshot: no folder \"no\" for \"no/shot.png\""},
        {"at 2 screenshot shot.png\nat 3 quit\nat 4 screenshot late.png\n",
         "line 3: screenshot: the run ends at 3 s, before it"},
        // Every time and length within a day of game time.
        {"at 86400.01 tap 1 1\n", "line 1: the time 86400.01 is beyond a day of game time (86400 s)"},
        {"at 1e308 quit\n", "line 1: the time 1e308 is beyond a day of game time"},
        {"at 0 drag 1 1 2 2 10000000\n",
         "line 1: the drag of 10000000 s ends beyond a day of game time (86400 s)"},
        {"at 86000 drag 1 1 2 2 401\n", "line 1: the drag of 401 s ends beyond a day of game time"},
        {"at 1e5 screenshot x.png\n", "line 1: the time 1e5 is beyond a day of game time"},
    };
    for (const Case& c : cases) {
        const fs::path script = writeScript("bad.script", c.text);
        const fs::path trace = dir / "trace.jsonl";
        const Outcome r =
            play({"--script", script.string(), "--data-dir", dataDir.string(), "--trace", trace.string()});
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(script.string() + ": " + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dataDir));
        EXPECT_FALSE(fs::exists(trace));
    }
}

// Input reaches the game at the first frame starting at or after its time; the run ends 2 s after the last
// event, a drag's last event being its end.
TEST_F(Program, DeliversEventsAtTheirFramesAndEndsTwoSecondsAfterTheLast) {
    const fs::path script = writeScript("timing.script",
                                        "at 1 tap 100 100\n"
                                        "at 2.5 key back\n"
                                        "at 3 drag 100 100 200 300 0.5\n");
    const fs::path trace = dir / "trace.jsonl";
    const Outcome r = play({"--script", script.string(), "--trace", trace.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Event> input = only(events(readFile(trace)), "input");
    const int moves = static_cast<int>(std::lround(0.5 / kFrame));
    ASSERT_EQ(input.size(), 2u + 1u + 1u + moves + 1u);

    EXPECT_EQ(input[0].at("kind"), "down");
    EXPECT_NEAR(t(input[0]), frameAt(1), 0.0005);
    EXPECT_EQ(input[1].at("kind"), "up");
    EXPECT_NEAR(t(input[1]), frameAt(1) + kFrame, 0.0005);
    EXPECT_NEAR(std::stod(input[1].at("x")), 100, 0.001);
    EXPECT_NEAR(std::stod(input[1].at("y")), 100, 0.001);
    EXPECT_EQ(input[2].at("kind"), "key");
    EXPECT_EQ(input[2].at("code"), "6");
    EXPECT_NEAR(t(input[2]), frameAt(2.5), 0.0005);

    const double dragStart = frameAt(3);
    EXPECT_EQ(input[3].at("kind"), "down");
    EXPECT_NEAR(t(input[3]), dragStart, 0.0005);
    for (int i = 1; i <= moves; ++i) {
        const Event& m = input[3 + i];
        SCOPED_TRACE(i);
        EXPECT_EQ(m.at("kind"), "move");
        EXPECT_NEAR(t(m), dragStart + i * kFrame, 0.0005);
        EXPECT_NEAR(std::stod(m.at("x")), 100 + 100.0 * i / moves, 0.001);
        EXPECT_NEAR(std::stod(m.at("y")), 100 + 200.0 * i / moves, 0.001);
    }
    const Event& up = input.back();
    EXPECT_EQ(up.at("kind"), "up");
    EXPECT_NEAR(t(up), dragStart + moves * kFrame, 0.0005);
    EXPECT_NEAR(std::stod(up.at("x")), 200, 0.001);
    EXPECT_NEAR(std::stod(up.at("y")), 300, 0.001);

    const Event s = summary(r);
    EXPECT_NEAR(std::stod(s.at("time")), frameAt(5.5), 0.0005);
    EXPECT_EQ(s.at("frames"), std::to_string(framesTo(5.5)));
    EXPECT_EQ(s.at("ended"), "false");
}

// Where a script's touches land: an event at 0 belongs to the first frame (t 0), and a drag of no length
// is a down, one move at its end a frame later, and the up with it.
TEST_F(Program, TouchesLandInTheirFrames) {
    struct Input {
        const char* kind;
        int frame;  // from the frame of the line's time
        double x, y;
    };
    struct Case {
        const char* line;
        double at;
        std::vector<Input> input;
    };
    const Case cases[] = {
        {"at 0 tap 100 200\n", 0, {{"down", 0, 100, 200}, {"up", 1, 100, 200}}},
        {"at 0 down 100 200\n", 0, {{"down", 0, 100, 200}}},
        {"at 1 drag 10 20 30 40 0\n", 1, {{"down", 0, 10, 20}, {"move", 1, 30, 40}, {"up", 1, 30, 40}}},
        {"at 0 drag 10 20 10 20 0\n", 0, {{"down", 0, 10, 20}, {"move", 1, 10, 20}, {"up", 1, 10, 20}}},
        {"at 1 drag 10 20 30 40 0.04\n",
         1,
         {{"down", 0, 10, 20}, {"move", 1, 20, 30}, {"move", 2, 30, 40}, {"up", 2, 30, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const fs::path script = writeScript("touch.script", c.line);
        const fs::path trace = dir / "trace.jsonl";
        const Outcome r = play({"--script", script.string(), "--trace", trace.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Event> input = only(events(readFile(trace)), "input");
        ASSERT_EQ(input.size(), c.input.size());
        for (size_t i = 0; i < input.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(input[i].at("kind"), c.input[i].kind);
            EXPECT_NEAR(t(input[i]), frameAt(c.at) + c.input[i].frame * kFrame, 0.0005);
            EXPECT_NEAR(std::stod(input[i].at("x")), c.input[i].x, 0.001);
            EXPECT_NEAR(std::stod(input[i].at("y")), c.input[i].y, 0.001);
        }
    }
}

// The soak tells the truth: it fails when it played fewer game hours than asked, and a run that hangs is a
// failure with its seed.
TEST_F(Program, TheSoakFailsWhenItFallsShortOrARunHangs) {
    struct Case {
        std::string options;
        int status;
        std::vector<std::string> said;
        size_t runs;
        bool hangs = false;
    };
    const Case cases[] = {
        {"--hours 0.005 --run-seconds 10 --jobs 2",
         0,
         {"game hours played: 0.01 of 0.005 asked", "failures: 0"},
         2},
        {"--hours 1 --run-seconds 10 --jobs 2 --max-runs 1",
         1,
         {"runs: 1 (seeds 1 to 1)", "failures: 0", "FAILED: 0.00 game hours played, fewer than the 1 asked"},
         1},
        // A program that never ends its run (it only waits): the run is a hang, whatever the machine's speed.
        {"--hours 0.1 --run-seconds 600 --jobs 1 --max-runs 1 --timeout 0.5",
         1,
         {"failures: 1", "seed 1: a hang (still running at the timeout)", "reproduce: "},
         1,
         true},
    };
    const fs::path hanging = dir / "hanging_program";
    std::ofstream(hanging) << "#!/bin/sh\nexec sleep 60\n";
    fs::permissions(hanging, fs::perms::owner_all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const fs::path keep = dir / "soak";
        const std::string program = c.hangs ? hanging.string() : std::string(PANIPURI_PROGRAM);
        const std::string command = std::string("bash ") + PANIPURI_SOURCE_DIR + "/tools/soak.sh --program " +
                                    program + " --keep " + keep.string() + " " + c.options + " >" +
                                    (dir / "soak.out").string() + " 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        const std::string out = readFile(dir / "soak.out");
        EXPECT_EQ(WEXITSTATUS(status), c.status) << out;
        for (const std::string& line : c.said)
            EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_EQ(lines(readFile(keep / "results.txt")).size(), c.runs);
    }
}

TEST_F(Program, EndsAtQuitOrAfterSeconds) {
    const fs::path script = writeScript("quit.script",
                                        "at 1 tap 100 100\n"
                                        "at 4 quit\n"
                                        "at 5 tap 100 100\n");
    struct Case {
        std::vector<std::string> extra;
        double end;
        size_t inputs;
    };
    const Case cases[] = {
        {{}, 4, 2},                      // the quit line
        {{"--seconds", "2.5"}, 2.5, 2},  // before it
        {{"--seconds", "0.5"}, 0.5, 0},  // before the first event
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        const fs::path trace = dir / "trace.jsonl";
        std::vector<std::string> args = {"--script", script.string(), "--trace", trace.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Outcome r = play(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(only(events(readFile(trace)), "input").size(), c.inputs);
        const Event s = summary(r);
        EXPECT_NEAR(std::stod(s.at("time")), frameAt(c.end), 0.0005);
        EXPECT_EQ(s.at("frames"), std::to_string(framesTo(c.end)));
        EXPECT_EQ(s.at("ended"), "false");
    }
}

// With neither a script nor --seconds a run plays 30 s; a trace on stdout comes before the summary.
TEST_F(Program, TraceOnStdoutPrecedesTheSummary) {
    const Outcome r = play({"--trace", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> out = lines(r.out);
    ASSERT_GT(out.size(), 2u);
    const std::vector<Event> scenes = only(events(r.out.substr(0, r.out.rfind("{\"time\""))), "scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.front().at("name"), "Loading_Screen");
    EXPECT_EQ(scenes.front().at("t"), "0.000");
    for (size_t i = 0; i + 1 < out.size(); ++i)
        EXPECT_EQ(parseObject(out[i]).count("ev"), 1u) << out[i];
    const Event s = summary(r);
    EXPECT_EQ(s.at("time"), "30.000");
    EXPECT_EQ(s.at("frames"), "1800");
    EXPECT_EQ(s.at("scene"), "MainScreen");
}

TEST_F(Program, ChoosingALanguageIsTracedAndStored) {
    const fs::path script = writeScript("language.script", kLanguageScript);
    const fs::path trace = dir / "trace.jsonl";
    const Outcome r = play({"--script", script.string(), "--trace", trace.string(), "--seed", "7"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Event> all = events(readFile(trace));

    // Each expected event is found in order, within a frame of its time.
    struct Expected {
        std::string ev, field, value;
        double t;
    };
    const double popup = frameAt(12) + kFrame;   // the language button's touch ends
    const double choice = frameAt(14) + kFrame;  // the first language's touch ends
    // clang-format off
    const Expected expected[] = {
        {"store", "key", "temp", 0},  // the first launch seeds the store before the first scene
        {"store", "key", "panipuri_level", 0},
        {"store", "key", "lvl", 0},
        {"scene", "name", "Loading_Screen", 0},
        {"activity", "method", "moreGames", 10},  // the Main screen is built when the Loading screen leaves
        {"scene", "name", "MainScreen", 10},
        {"sound", "file", "Tap.mp3", popup},
        {"sound", "file", "Tap.mp3", choice},
        {"log", "text", "lang_id0", choice},
        {"store", "key", "set_language", choice},
        {"flush", "ok", "true", choice},
        {"activity", "method", "moreGames", choice},
        {"scene", "name", "MainScreen", choice},
    };
    // clang-format on
    size_t at = 0;
    for (const Expected& x : expected) {
        SCOPED_TRACE(x.ev + " " + x.value + " at " + std::to_string(x.t));
        while (at < all.size() &&
               !(all[at].at("ev") == x.ev && all[at].count(x.field) && all[at].at(x.field) == x.value))
            ++at;
        ASSERT_LT(at, all.size());
        EXPECT_NEAR(t(all[at]), x.t, kFrame + 0.0005);
        if (x.ev == "store") {
            EXPECT_EQ(all[at].at("value"), "1");
        }
        if (x.ev == "activity") {
            EXPECT_EQ(all[at].at("found"), "false");
        }
        ++at;
    }

    const Event s = summary(r);
    EXPECT_EQ(s.at("scene"), "MainScreen");
    EXPECT_EQ(s.at("ended"), "false");
    EXPECT_EQ(s.at("store"), R"({"lvl":1,"panipuri_level":1,"set_language":1,"temp":1})");
    EXPECT_NEAR(std::stod(s.at("time")), frameAt(16), 0.0005);
}

// A touch's input line comes before what it causes: here the sound, the log line and the store write of
// the first language's button.
TEST_F(Program, ATouchComesBeforeWhatItCausesInTheTrace) {
    const fs::path script = writeScript("language.script", kLanguageScript);
    const fs::path trace = dir / "trace.jsonl";
    const Outcome r = play({"--script", script.string(), "--trace", trace.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Event> all = events(readFile(trace));
    size_t up = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].at("ev") == "input" && all[i].at("kind") == "up" && all[i].at("x") == "310.000") up = i;
    }
    ASSERT_LT(up, all.size());
    std::vector<std::string> after;
    for (size_t i = up + 1; i < all.size() && all[i].at("t") == all[up].at("t"); ++i)
        after.push_back(all[i].at("ev") + " " +
                        (all[i].count("file")   ? all[i].at("file")
                         : all[i].count("text") ? all[i].at("text")
                         : all[i].count("key")  ? all[i].at("key")
                         : all[i].count("name") ? all[i].at("name")
                                                : ""));
    const std::vector<std::string> caused = {"sound Tap.mp3", "log lang_id0", "store set_language"};
    ASSERT_GE(after.size(), caused.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + caused.size()), caused);
}

// Script lines of one time act in the file's order, app switches included; a cancel carries where the
// finger is; audio calls reach the trace.
TEST_F(Program, ScriptLinesOfOneTimeKeepTheirOrder) {
    struct Case {
        const char* name;
        const char* script;
        const char* kind;       // of the input line looked at
        const char* delivered;  // empty: not looked at
        const char* x;
        const char* y;
    };
    const Case cases[] = {
        {"tap then background", "at 12 tap 50.54 710.27\nat 12 background\nat 13 foreground\n", "down",
         "true", "50.540", "710.270"},
        {"background then tap", "at 12 background\nat 12 tap 50.54 710.27\nat 13 foreground\n", "down",
         "false", "50.540", "710.270"},
        {"cancel after a move", "at 12 down 100 100\nat 12.5 move 200 300\nat 13 cancel\n", "cancel", "",
         "200.000", "300.000"},
        {"cancel in the frame of a move", "at 12 down 100 100\nat 13 move 150 120\nat 13 cancel\n", "cancel",
         "", "150.000", "120.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path script = writeScript("order.script", c.script);
        const fs::path trace = dir / "trace.jsonl";
        const Outcome r = play({"--script", script.string(), "--trace", trace.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<Event> inputs = only(events(readFile(trace)), "input");
        const auto it = std::find_if(inputs.begin(), inputs.end(),
                                     [&](const Event& e) { return e.at("kind") == c.kind; });
        ASSERT_NE(it, inputs.end());
        if (*c.delivered) {
            EXPECT_EQ(it->at("delivered"), c.delivered);
        }
        EXPECT_EQ(it->at("x"), c.x);
        EXPECT_EQ(it->at("y"), c.y);
    }
}

TEST_F(Program, AudioCallsAreTraced) {
    const fs::path script = writeScript("switch.script", "at 12 background\nat 13 foreground\n");
    const fs::path trace = dir / "trace.jsonl";
    const Outcome r = play({"--script", script.string(), "--trace", trace.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> calls;
    for (const Event& e : only(events(readFile(trace)), "audio")) {
        std::string call = e.at("t") + " " + e.at("call");
        if (e.count("volume")) call += " " + e.at("volume");
        calls.push_back(call);
    }
    // The Main screen sets the volumes and starts the music as it is built; the app switches pause and
    // resume.
    const std::vector<std::string> expected = {
        "10.000 music-volume 0.3", "10.000 effects-volume 1", "10.000 resume-music", "10.000 play-music",
        "12.000 pause-music",      "12.000 pause-effects",    "13.000 resume-music", "13.000 resume-effects"};
    EXPECT_EQ(calls, expected);
}

// What a script quotes of a bad line is capped and escaped: a huge token gives a short message and no
// byte of the file drives the terminal.
TEST_F(Program, BadTextInAScriptIsCappedAndEscaped) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"at 1 \x1b]0;title\x07 1 2\n", "line 1: unknown event \"\\x1b]0;title\\x07\""},
        {"at 1 " + std::string(5 << 20, 'z') + "\n",
         "line 1: unknown event \"" + std::string(64, 'z') + "\"... (5242880 bytes)"},
        {"at 1 tap \"\\ 2\n", "line 1: \"\\\"\\\\\" is not a number"},
        {"at 1 key caf\xc3\xa9\n", "line 1: the key \"caf\\xc3\\xa9\" is neither back nor a key code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const fs::path script = writeScript("bad.script", c.text);
        const Outcome r = play({"--script", script.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 400);
        EXPECT_LT(r.err.size(), 1000u);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(r.err.find('\x07'), std::string::npos);
    }
}

TEST_F(Program, SameScriptAndSeedGiveTheSameBytes) {
    const fs::path script = writeScript("language.script", kLanguageScript);
    std::string traces[2], summaries[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path trace = dir / ("trace" + std::to_string(i) + ".jsonl");
        const Outcome r = play({"--script", script.string(), "--trace", trace.string(), "--seed", "7"});
        ASSERT_EQ(r.status, 0) << r.err;
        traces[i] = readFile(trace);
        summaries[i] = r.out;
    }
    EXPECT_GT(traces[0].size(), 0u);
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(summaries[0], summaries[1]);
}

// A data folder keeps the store: the second launch seeds nothing and the Main screen finds the language.
TEST_F(Program, DataFolderPersistsBetweenRuns) {
    const fs::path script = writeScript("language.script", kLanguageScript);
    const fs::path first = dir / "first.jsonl", second = dir / "second.jsonl";
    const Outcome a =
        play({"--script", script.string(), "--data-dir", dataDir.string(), "--trace", first.string()});
    ASSERT_EQ(a.status, 0) << a.err;
    const Outcome b = play({"--seconds", "11", "--data-dir", dataDir.string(), "--trace", second.string()});
    ASSERT_EQ(b.status, 0) << b.err;

    auto storeKeys = [&](const fs::path& trace) {
        std::vector<std::string> keys;
        for (const Event& e : only(events(readFile(trace)), "store"))
            keys.push_back(e.at("key"));
        return keys;
    };
    EXPECT_EQ(storeKeys(first), (std::vector<std::string>{"temp", "panipuri_level", "lvl", "set_language"}));
    EXPECT_EQ(storeKeys(second), std::vector<std::string>{});
    bool titleFromStore = false;
    for (const Event& e : only(events(readFile(second)), "log"))
        titleFromStore |= e.at("text") == "lockopen";
    EXPECT_TRUE(titleFromStore);
    EXPECT_EQ(summary(b).at("store"), R"({"lvl":1,"panipuri_level":1,"set_language":1,"temp":1})");
}

// A trace that loses lines fails the run, even though the game itself played to the end.
TEST_F(Program, LostTraceLinesFailTheRun) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const Outcome r = play({"--seconds", "1", "--trace", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("lines of the trace were lost writing to \"/dev/full\""), std::string::npos)
        << r.err;
}

// The shopping stage's back key closes the app: the run stops in that frame, reports it, and the trace
// holds everything up to it.
TEST_F(Program, GameClosingItselfEndsTheRun) {
    const fs::path script = writeScript("close.script",
                                        "at 12 tap 860 115   # Play: the Level screen\n"
                                        "at 14 tap 670 382   # the shopping stage, after a 1 s fade\n"
                                        "at 17 key back      # closes the app\n"
                                        "at 19 tap 512 384\n");
    const fs::path trace = dir / "trace.jsonl";
    const Outcome r = play({"--script", script.string(), "--trace", trace.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Event s = summary(r);
    EXPECT_EQ(s.at("scene"), "Shopping_view");
    EXPECT_EQ(s.at("ended"), "true");
    EXPECT_NEAR(std::stod(s.at("time")), frameAt(17) + kFrame, 0.0005);
    const std::vector<Event> all = events(readFile(trace));
    const std::vector<Event> input = only(all, "input");
    ASSERT_FALSE(input.empty());
    EXPECT_EQ(input.back().at("kind"), "key");
    EXPECT_NEAR(t(input.back()), frameAt(17), 0.0005);
    EXPECT_LE(t(all.back()), std::stod(s.at("time")));
}

// With the Java VM the stand-in activity answers, and reports the --scale-factor from its time on.
TEST_F(Program, StandInActivityReportsTheScaleFactor) {
    const fs::path trace = dir / "trace.jsonl";
    const Outcome r = play({"--seconds", "2", "--scale-factor", "0.8@1", "--trace", trace.string()}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    if (r.err.find("running without the Java VM") != std::string::npos) GTEST_SKIP() << r.err;
    const std::vector<Event> all = events(readFile(trace));
    const std::vector<Event> lookUps = only(all, "activity");
    ASSERT_FALSE(lookUps.empty());
    for (const Event& e : lookUps)
        EXPECT_EQ(e.at("found"), "true") << e.at("method");
    double known = -1;
    for (const Event& e : only(all, "log")) {
        if (e.at("text") == "Get Scale Height 1.000000") {
            EXPECT_LT(t(e), 1.0);
        }
        if (e.at("text") == "Get Scale Height 0.800000" && known < 0) known = t(e);
    }
    EXPECT_NEAR(known, frameAt(1), kFrame + 0.0005);
}

// A PNG's width and height from its header; {-1, -1} for a file that is not a PNG.
std::pair<int, int> pngSize(const std::string& bytes) {
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {-1, -1};
    auto word = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

// Screenshots are the frames at their times: after the first frame whose end reaches the time, so two
// times within one frame give the same picture and the next frame (the Loading screen's clouds move) does
// not; a script's screenshot line is one too; a run without --seconds lasts long enough for them.
TEST_F(Program, ScreenshotsAreTheFramesAtTheirTimes) {
    const fs::path script =
        writeScript("shots.script", "at 11.5 screenshot " + (dir / "main.png").string() + "\n");
    const fs::path loading = dir / "loading.png", sameFrame = dir / "same-frame.png", next = dir / "next.png",
                   late = dir / "late.png";
    // Frame 60 ends at 1.0 (59 at 0.983); frame 61 at 1.017.
    const Outcome r = play({"--script", script.string(), "--screenshot", "0.99:" + loading.string(),
                            "--screenshot", "1:" + sameFrame.string(), "--screenshot",
                            "1.01:" + next.string(), "--screenshot", "15:" + late.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(std::stod(summary(r).at("time")), 15, kFrame);
    std::map<std::string, std::string> png;
    for (const fs::path& p : {loading, sameFrame, next, late, dir / "main.png"}) {
        SCOPED_TRACE(p.string());
        png[p.filename().string()] = readFile(p);
        EXPECT_EQ(pngSize(png[p.filename().string()]), std::make_pair(1024, 768));
    }
    EXPECT_EQ(png["loading.png"], png["same-frame.png"]);
    EXPECT_NE(png["loading.png"], png["next.png"]);
    EXPECT_NE(png["loading.png"], png["main.png"]);
}

// A screenshot whose file cannot be made (a link into a folder that is not there) or written (a full disk,
// found by the writer's thread once the frame is drawn) fails the run.
TEST_F(Program, ScreenshotThatCannotBeWrittenFailsTheRun) {
    const fs::path link = dir / "shot.png", full = dir / "full.png";
    fs::create_symlink(dir / "gone" / "shot.png", link);
    fs::create_symlink("/dev/full", full);
    for (const std::string& path : {link.string(), full.string()}) {
        SCOPED_TRACE(path);
        const Outcome r = play({"--seconds", "1", "--screenshot", "0.5:" + path});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write the screenshot \"" + path + "\""), std::string::npos) << r.err;
    }
}

// The autoplay plays the whole game from a first launch: each stage to its end, in the order they open,
// the Rate-us popup on the way to the last one, and home; the same way every time. Every touch it makes
// reaches the game (none lands while a screen holds touches off or changes), and each stage's progress
// is stored while that stage plays, before the Level screen it returns to.
TEST_F(Program, AutoplayPlaysEveryStageToItsEndTheSameEveryTime) {
    std::string traces[2], summaries[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path trace = dir / ("autoplay" + std::to_string(i) + ".jsonl");
        const Outcome r = play({"--autoplay", "--trace", trace.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        traces[i] = readFile(trace);
        summaries[i] = r.out;
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(summaries[0], summaries[1]);
    const std::vector<Event> all = events(traces[0]);

    // The scenes, and the progress stored in between: "panipuri_level" and the rating, as they happen.
    std::vector<std::string> steps;
    for (const Event& e : all) {
        if (e.at("ev") == "scene") steps.push_back(e.at("name"));
        if (e.at("ev") == "store" && t(e) > 0) steps.push_back(e.at("key") + "=" + e.at("value"));
    }
    const std::vector<std::string> expected = {
        "Loading_Screen", "MainScreen",       "set_language=1",   "MainScreen",   "LevelScreen",
        "Shopping_view",  "panipuri_level=2", "LevelScreen",      "Cutting_view", "panipuri_level=3",
        "LevelScreen",    "cooking_view",     "panipuri_level=4", "LevelScreen",  "chack_lock_level=2",
        "dress_up",       "LevelScreen",      "MainScreen"};
    EXPECT_EQ(steps, expected);
    // A first launch: the store seeded at the start, nothing prepared before it.
    std::vector<std::string> seeded;
    for (const Event& e : only(all, "store"))
        if (t(e) == 0) seeded.push_back(e.at("key") + "=" + e.at("value"));
    EXPECT_EQ(seeded, (std::vector<std::string>{"temp=1", "panipuri_level=1", "lvl=1"}));

    int touches = 0;
    for (const Event& e : only(all, "input")) {
        if (e.at("kind") != "down") continue;
        ++touches;
        EXPECT_EQ(e.at("delivered"), "true") << "the touch at " << e.at("t") << " s";
    }
    EXPECT_GT(touches, 0);
    // No back key: every stage returned to the Level screen by itself. The serving stage stores nothing:
    // its four puris served are its three clicks each (the filling, the topping, the spatula).
    for (const Event& e : only(all, "input"))
        EXPECT_NE(e.at("kind"), "key") << e.at("t");
    int servingClicks = 0;
    std::string scene;
    for (const Event& e : all) {
        if (e.at("ev") == "scene") scene = e.at("name");
        if (e.at("ev") == "sound" && scene == "dress_up") servingClicks += e.at("file") == "click.mp3";
    }
    EXPECT_EQ(servingClicks, 12);

    const Event s = parseObject(lines(summaries[0]).back());
    EXPECT_EQ(s.at("ended"), "false");
    EXPECT_EQ(s.at("scene"), "MainScreen");
    // A few minutes of game time.
    EXPECT_GT(std::stod(s.at("time")), 240);
    EXPECT_LT(std::stod(s.at("time")), 300);
    EXPECT_NE(s.at("store").find("\"panipuri_level\":4"), std::string::npos) << s.at("store");
    EXPECT_NE(s.at("store").find("\"chack_lock_level\":2"), std::string::npos) << s.at("store");
}

// A window run: no sound device, and no leak check (the display's drivers and the session bus, which SDL
// loads, keep allocations of their own to the end of the process; the headless runs are leak-checked).
const std::vector<std::string> kWindowEnv = {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};

// The window, where there is a display (a virtual one will do): it plays the frames a headless run plays,
// so its screenshot is the headless one to the byte, and a closed-by-time run exits 0.
TEST_F(Program, WindowPlaysTheHeadlessFrames) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    const fs::path windowShot = dir / "window.png", headlessShot = dir / "headless.png";
    const fs::path windowTrace = dir / "window.jsonl", headlessTrace = dir / "headless.jsonl";
    const std::vector<std::string> common = {"--seconds",           "2",      "--no-jvm", "--probe-url",
                                             "http://127.0.0.1:9/", "--lang", "en",       "--data-dir",
                                             dataDir.string()};
    std::vector<std::string> window = common;
    window.insert(window.end(),
                  {"--screenshot", "1.5:" + windowShot.string(), "--trace", windowTrace.string()});
    const Outcome w = run(window, kWindowEnv);
    if (w.status == 2 && w.err.find("no display") != std::string::npos) GTEST_SKIP() << w.err;
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(summary(w).at("time"), "2.000");
    fs::remove_all(dataDir);

    std::vector<std::string> headless = common;
    headless.insert(headless.end(), {"--headless", "--screenshot", "1.5:" + headlessShot.string(), "--trace",
                                     headlessTrace.string()});
    const Outcome h = run(headless);
    ASSERT_EQ(h.status, 0) << h.err;
    const std::string png = readFile(windowShot);
    EXPECT_EQ(pngSize(png), std::make_pair(1024, 768));
    EXPECT_EQ(png, readFile(headlessShot));
    EXPECT_EQ(readFile(windowTrace), readFile(headlessTrace));
}

// A window run with real clicks (xdotool on the display) recorded, and replayed headless: the same trace.
TEST_F(Program, WindowRecordingReplaysHeadless) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    const fs::path recording = dir / "input.script", windowTrace = dir / "window.jsonl",
                   headlessTrace = dir / "headless.jsonl";
    const std::vector<std::string> common = {
        "--seconds", "3", "--no-jvm", "--probe-url", "http://127.0.0.1:9/", "--lang", "en", "--seed", "5"};
    // Clicks in the window once it shows: a tap, and a drag.
    std::thread clicker([] {
        // What the clicks did shows in the recording below, not in xdotool's status.
        [[maybe_unused]] const int clicked = std::system(
            "timeout 10 xdotool search --sync --onlyvisible --name '^Pani Puri$' mousemove --window %1 300 "
            "200 "
            "click 1 "
            "sleep 0.3 "
            "mousemove --window %1 500 600 mousedown 1 sleep 0.2 mousemove --window %1 520 580 sleep 0.2 "
            "mouseup 1 >/dev/null 2>&1");
    });
    std::vector<std::string> window = common;
    window.insert(window.end(), {"--record", recording.string(), "--trace", windowTrace.string()});
    const Outcome w = run(window, kWindowEnv);
    clicker.join();
    if (w.status == 2 && w.err.find("no display") != std::string::npos) GTEST_SKIP() << w.err;
    ASSERT_EQ(w.status, 0) << w.err;
    const std::string script = readFile(recording);
    EXPECT_NE(script.find(" down "), std::string::npos) << script;

    std::vector<std::string> headless = common;
    headless.insert(headless.end(),
                    {"--headless", "--script", recording.string(), "--trace", headlessTrace.string()});
    const Outcome h = run(headless);
    ASSERT_EQ(h.status, 0) << h.err;
    EXPECT_EQ(readFile(headlessTrace), readFile(windowTrace)) << script;
    EXPECT_EQ(h.out, w.out);
}

}  // namespace
