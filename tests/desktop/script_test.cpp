// Command lines and scripts read directly, the way the program reads them before it boots anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "desktop/options.h"
#include "desktop/script.h"
#include "desktop/trace.h"

namespace {

using desktop::ScriptEventKind;

// Every value is checked after a single parse, so an option that swallowed its neighbour's value
// would show up in the fields that follow it.
TEST(Options, ReadsEveryOptionInBothForms) {
    desktop::Options o;
    std::string error;
    // The list mixes the two spellings: --seconds and --probe-url carry their value after '=', the
    // others take the next argument. The lone "-" after --trace has to be read as that option's
    // value although it starts with a dash.
    ASSERT_TRUE(
        desktop::parseOptions({"--headless", "--script", "play.script", "--seconds=12.5", "--data-dir",
                               "/tmp/d", "--lang", "FR", "--probe-url=http://127.0.0.1:9/", "--scale-factor",
                               "0.8@2.5", "--seed", "4294967295", "--no-jvm", "--trace", "-", "--verbose"},
                              o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "play.script");
    EXPECT_DOUBLE_EQ(o.seconds, 12.5);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    // The argument was "FR"; the parser stores the language in lower case, so later comparisons
    // need only one spelling.
    EXPECT_EQ(o.lang, "fr");
    EXPECT_EQ(o.probeUrl, "http://127.0.0.1:9/");
    EXPECT_DOUBLE_EQ(o.scaleFactor, 0.8);
    EXPECT_DOUBLE_EQ(o.scaleFactorAt, 2.5);
    // 4294967295 is 2^32 - 1, the largest 32-bit unsigned value. A seed read through a signed
    // 32-bit integer would fail here.
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_TRUE(o.noJvm);
    EXPECT_EQ(o.trace, "-");
    EXPECT_TRUE(o.verbose);
}

TEST(Options, DefaultsLeaveTheRunToTheGameAndTheBuild) {
    desktop::Options o;
    std::string error;
    ASSERT_TRUE(desktop::parseOptions({"--headless", "--scale-factor", "1.25"}, o, error)) << error;
    EXPECT_EQ(o.assetsDir, PANIPURI_ASSETS_DIR);
    // Without --seconds the field stays negative, which a caller can tell apart from a requested
    // length of 0.
    EXPECT_LT(o.seconds, 0);
    EXPECT_TRUE(o.dataDir.empty());
    EXPECT_TRUE(o.trace.empty());
    EXPECT_EQ(o.seed, 1u);
    EXPECT_DOUBLE_EQ(o.scaleFactor, 1.25);
    // "1.25" has no '@', so the second number stays at 0.
    EXPECT_DOUBLE_EQ(o.scaleFactorAt, 0);
    EXPECT_FALSE(o.noJvm);
}

TEST(Options, HelpNeedsNoHeadless) {
    desktop::Options o;
    std::string error;
    // A help request makes the parse succeed like an ordinary command line, so a caller has to
    // look at the help field before it starts a run.
    ASSERT_TRUE(desktop::parseOptions({"--seed", "3", "-h"}, o, error)) << error;
    EXPECT_TRUE(o.help);
}

// --screenshot T:FILE and --record FILE: the value checked before anything runs.
TEST(Options, ScreenshotsAndRecordingAreCheckedWhenRead) {
    const std::string folder = ::testing::TempDir() + "options-test";
    // The folder is itself named like a picture, so the case that uses it passes the check of the
    // ending and fails only because the path is a folder. The call also makes the parent, which
    // the accepted b.PNG case needs, and it does not fail when an earlier run left the folders
    // behind. The "none" folder in the cases is never made here.
    std::filesystem::create_directories(folder + "/shots.png");
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
    };
    // The accepted rows mark the edges: 0 is the smallest time, a bare file name needs no folder,
    // and .PNG counts as .png. "-1:a.png" starts with a dash but is still taken as the option's
    // value, so its error is about the time and not about a missing value.
    const Case cases[] = {
        {{"--screenshot", "1.5:a.png"}, ""},
        {{"--screenshot=0:" + folder + "/b.PNG"}, ""},
        {{"--screenshot", "12:c:d.png"}, ""},  // the first ':' ends the time
        {{"--screenshot", "a.png"}, "--screenshot: expects TIME:FILE (\"12.5:main.png\"), not \"a.png\""},
        {{"--screenshot", "-1:a.png"}, "--screenshot: expects a time of 0 or more before ':', not \"-1\""},
        {{"--screenshot", "inf:a.png"}, "--screenshot: expects a time of 0 or more before ':'"},
        {{"--screenshot", ":a.png"}, "--screenshot: expects a time of 0 or more before ':', not \"\""},
        {{"--screenshot", "1:"}, "--screenshot: expects a file name"},
        {{"--screenshot", "1:a.jpg"}, "--screenshot: the file \"a.jpg\" does not end in .png"},
        {{"--screenshot", "1:" + folder + "/none/a.png"}, "--screenshot: no folder"},
        {{"--screenshot", "1:" + folder + "/shots.png"}, "is a folder"},
        {{"--record", "r.script"}, ""},
        {{"--record", folder}, "--record: \"" + folder + "\" is a folder"},
        {{"--record", folder + "/none/r.script"}, "--record: no folder"},
        {{"--record"}, "--record: missing value"},
        {{"--autoplay", "--script", "x.script"}, "--autoplay: plays its own script; leave out --script"},
        {{"--autoplay", "--data-dir", folder}, "--autoplay: plays on a data folder of its own"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        desktop::Options o;
        std::string error;
        // --headless goes in front so that a bare "--record" stays the last argument and finds
        // nothing after it to take as its value.
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const bool ok = desktop::parseOptions(args, o, error);
        if (c.error.empty()) {
            EXPECT_TRUE(ok) << error;
        } else {
            EXPECT_FALSE(ok);
            // The expected text may stand anywhere in the message, so a row can give just the part
            // that matters, as "is a folder" does.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(Options, KeepsEveryScreenshotInOrderAndTheWindowOptions) {
    desktop::Options o;
    std::string error;
    ASSERT_TRUE(desktop::parseOptions(
        {"--screenshot", "3:b.png", "--screenshot=1.25:a.png", "--autoplay", "--record", "r.script"}, o,
        error))
        << error;
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.record, "r.script");
    ASSERT_EQ(o.screenshots.size(), 2u);
    // The shot at 3 s stays ahead of the one at 1.25 s. The list keeps the order of the command
    // line and is not sorted by time, so code that walks it must not assume rising times.
    EXPECT_DOUBLE_EQ(o.screenshots[0].t, 3);
    EXPECT_EQ(o.screenshots[0].file, "b.png");
    EXPECT_DOUBLE_EQ(o.screenshots[1].t, 1.25);
    EXPECT_EQ(o.screenshots[1].file, "a.png");
}

// A recorded window run keeps HTTP on the fixed clock for its replay, and still has a player at the window
// to answer the exit dialog.
TEST(Options, TheClockAndThePlayerAreSeparateSettings) {
    struct Case {
        std::vector<std::string> args;
        bool fixedClock;
        bool playerPresent;
    };
    // The clock is fixed when the run is headless or recorded; a player is present when it is not
    // headless. The last row is the one where both are true and the third has just the player, so
    // neither setting can be derived from the other.
    const Case cases[] = {
        {{"--headless"}, true, false},
        {{"--headless", "--record", "r.script"}, true, false},
        {{}, false, true},
        {{"--record", "r.script"}, true, true},
    };
    for (const Case& c : cases) {
        desktop::Options o;
        std::string error;
        ASSERT_TRUE(desktop::parseOptions(c.args, o, error)) << error;
        const eng::Settings s = desktop::runSettings(o);
        EXPECT_EQ(s.fixedClock, c.fixedClock) << c.args.size();
        EXPECT_EQ(s.playerPresent, c.playerPresent) << c.args.size();
    }
}

TEST(Script, ReadsEveryEventWithItsFields) {
    // The text mixes in what a hand-edited script may contain: a comment line, a blank line, a
    // comment after an event, a carriage return before the newline and a tab in front of "at".
    // Events that share a time, such as the two at 1, must come out in the order they are written.
    const std::string text =
        "# the demo\n"
        "\n"
        "at 0.5 tap 50.54 710.27   # the language button\r\n"
        "at 1 down 1 2\n"
        "\tat 1 move -3 4.5\n"
        "at 1.5 up 5 6\n"
        "at 2 cancel\n"
        "at 2 drag 10 20 30 40 0.75\n"
        "at 3 key back\n"
        "at 3 key 27\n"
        "at 4 background\n"
        "at 5 foreground\n"
        "at 6 screenshot shot.png\n"
        "at 7 quit\n";
    desktop::Script s;
    std::string error;
    ASSERT_TRUE(desktop::parseScript(text, s, error)) << error;
    // This has to stop the test on a mismatch, because the checks below index both the events and
    // the twelve expected kinds.
    ASSERT_EQ(s.events.size(), 12u);
    const ScriptEventKind kinds[] = {
        ScriptEventKind::Tap,        ScriptEventKind::Down,       ScriptEventKind::Move,
        ScriptEventKind::Up,         ScriptEventKind::Cancel,     ScriptEventKind::Drag,
        ScriptEventKind::Key,        ScriptEventKind::Key,        ScriptEventKind::Background,
        ScriptEventKind::Foreground, ScriptEventKind::Screenshot, ScriptEventKind::Quit};
    for (size_t i = 0; i < s.events.size(); ++i)
        EXPECT_EQ(s.events[i].kind, kinds[i]) << "event " << i;

    EXPECT_EQ(s.events[0].line, 3);
    EXPECT_DOUBLE_EQ(s.events[0].t, 0.5);
    EXPECT_DOUBLE_EQ(s.events[0].x1, 50.54);
    EXPECT_DOUBLE_EQ(s.events[0].y1, 710.27);
    EXPECT_DOUBLE_EQ(s.events[2].x1, -3);
    EXPECT_DOUBLE_EQ(s.events[2].y1, 4.5);
    const desktop::ScriptEvent& drag = s.events[5];
    EXPECT_EQ(drag.line, 8);
    EXPECT_DOUBLE_EQ(drag.x1, 10);
    EXPECT_DOUBLE_EQ(drag.y1, 20);
    EXPECT_DOUBLE_EQ(drag.x2, 30);
    EXPECT_DOUBLE_EQ(drag.y2, 40);
    EXPECT_DOUBLE_EQ(drag.duration, 0.75);
    // A key given by name is turned into its code, 6 for "back", while a key given as a number is
    // stored as it stands.
    EXPECT_EQ(s.events[6].code, 6);
    EXPECT_EQ(s.events[7].code, 27);
    EXPECT_EQ(s.events[10].file, "shot.png");
    EXPECT_EQ(s.events[11].line, 14);
}

TEST(Script, EndsTwoSecondsAfterItsLastEvent) {
    struct Case {
        const char* text;
        double end;
    };
    // A script without events has no last event to count from and gives -1. For the others 2 is
    // added to the latest moment at which something happens, so a tap at 3 gives 5. With a drag
    // that moment is its start plus its duration, 1 + 4, which is why the last line of a script
    // need not decide its end.
    const Case cases[] = {
        {"", -1},
        {"# nothing but a comment\n", -1},
        {"at 3 tap 1 1\n", 5},
        {"at 1 drag 0 0 10 10 4\nat 3 tap 1 1\n", 7},  // the drag's up at 5 is the last event
        {"at 0 quit\n", 2},
    };
    for (const Case& c : cases) {
        desktop::Script s;
        std::string error;
        ASSERT_TRUE(desktop::parseScript(c.text, s, error)) << error;
        EXPECT_DOUBLE_EQ(desktop::naturalEnd(s), c.end) << c.text;
    }
}

TEST(Trace, LinesForEveryKind) {
    using eng::EventKind;
    // Only the kind, time and text are filled in. The other fields keep their defaults, and the
    // lines expected below depend on that, for example "delivered":false for the key event.
    auto event = [](EventKind kind, double t, const char* text) {
        eng::RecordedEvent e;
        e.kind = kind;
        e.t = t;
        e.text = text;
        return e;
    };
    eng::RecordedEvent sound = event(EventKind::Sound, 12.0166, "Tap.mp3");
    // 0.3f widened to a double is about 0.3000000119, yet the line must show 0.3, so the volume
    // cannot be printed with a double's full precision.
    sound.volume = 0.3f;
    eng::RecordedEvent store = event(EventKind::Store, 14, "set_language");
    store.value = -12;
    eng::RecordedEvent flush = event(EventKind::Flush, 14, "");
    // One flag serves several kinds of event: it is printed as "ok" for a flush and as "delivered"
    // for an input.
    flush.flag = true;
    eng::RecordedEvent activity = event(EventKind::Activity, 0.0005, "moreGames");
    eng::RecordedEvent http = event(EventKind::Http, 0.017, "http://127.0.0.1:9/?a=\"b\"");
    eng::RecordedEvent input = event(EventKind::Input, 1, "down");
    input.x = 50.5399999;
    input.y = -0.25;
    input.flag = true;
    eng::RecordedEvent key = event(EventKind::Input, 2, "key");
    key.value = 6;

    EXPECT_EQ(desktop::traceLine(event(EventKind::Scene, 10.0004, "MainScreen")),
              R"({"t":10.000,"ev":"scene","name":"MainScreen"})");
    // The expected text is a raw string, so its \t and \n are a backslash and a letter, while the
    // event holds a real tab and newline. Escaping them keeps an event on one line of the file.
    // The time 1.2345 gives 1.234 because the nearest double lies just below the halfway point.
    EXPECT_EQ(desktop::traceLine(event(EventKind::Log, 1.2345, "X=310 y=\t\"650\"\n\\")),
              R"({"t":1.234,"ev":"log","text":"X=310 y=\t\"650\"\n\\"})");
    EXPECT_EQ(desktop::traceLine(sound), R"({"t":12.017,"ev":"sound","file":"Tap.mp3","volume":0.3})");
    EXPECT_EQ(desktop::traceLine(store), R"({"t":14.000,"ev":"store","key":"set_language","value":-12})");
    EXPECT_EQ(desktop::traceLine(flush), R"({"t":14.000,"ev":"flush","ok":true})");
    EXPECT_EQ(desktop::traceLine(activity),
              R"({"t":0.001,"ev":"activity","method":"moreGames","found":false})");
    EXPECT_EQ(desktop::traceLine(http),
              R"({"t":0.017,"ev":"http","url":"http://127.0.0.1:9/?a=\"b\"","ok":false})");
    EXPECT_EQ(desktop::traceLine(input),
              R"({"t":1.000,"ev":"input","kind":"down","x":50.540,"y":-0.250,"delivered":true})");
    // A key press prints its code as well as x and y, which stay 0; the "down" event above has no
    // code in its line.
    EXPECT_EQ(desktop::traceLine(key),
              R"({"t":2.000,"ev":"input","kind":"key","x":0.000,"y":0.000,"code":6,"delivered":false})");
}

// The trace's times read like printf's "%.3f": halfway cases, negative zero, huge values and every
// frame time of a long run at 60 Hz.
TEST(Trace, TimesReadLikePrintf) {
    const auto printf3 = [](double v) {
        // 1e300 needs 301 digits before the point, so with the point and three decimals it takes
        // 305 characters and still fits.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%.3f", v);
        return std::string(buffer);
    };
    // -1e-9 rounds to zero but keeps its sign and reads "-0.000", like -0.0. 1e17 would fit a
    // 64-bit integer, but its count of thousandths, 1e20, would not, so a conversion through
    // integers needs another way for large values.
    const double cases[] = {0.0,   -0.0,     0.0005, 0.0015, 1.0005, 2.675,  -0.25,      1e-9,
                            -1e-9, 999.9995, 1e17,   -3e21,  1e300,  5e-324, 123456.7895};
    for (double v : cases)
        EXPECT_EQ(desktop::formatTime(v), printf3(v)) << v;
    double t = 0;
    // Adding 1/60 step by step gathers rounding errors as a running clock does, which frame / 60.0
    // would not show. The 36000 frames make ten minutes, and the assertion stops at the first
    // mismatch instead of reporting thousands.
    for (int frame = 0; frame < 60 * 600; ++frame) {
        t += 1.0 / 60;
        ASSERT_EQ(desktop::formatTime(t), printf3(t)) << frame;
    }
}

TEST(Trace, StringsStayValidJson) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x9b", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x9b\""},
        {"bad \xff byte", "\"bad \\ufffd byte\""},
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::jsonString(c.in), c.out);
}

// Every byte, at every place in a run of plain text (before, inside and after a block of eight), comes
// out as itself or as its escape, and the text around it is untouched.
TEST(Trace, EveryByteAnywhereInALongString) {
    // The 21 letters fill two blocks of eight and leave a tail of five, so the insertion point
    // visits each place in a block as well as the shorter rest.
    const std::string plain = "abcdefghijklmnopqrstu";
    for (int c = 0; c < 256; ++c) {
        std::string escaped;
        switch (c) {
            case '"':
                escaped = "\\\"";
                break;
            case '\\':
                escaped = "\\\\";
                break;
            case '\n':
                escaped = "\\n";
                break;
            case '\r':
                escaped = "\\r";
                break;
            case '\t':
                escaped = "\\t";
                break;
            case '\b':
                escaped = "\\b";
                break;
            case '\f':
                escaped = "\\f";
                break;
            default: {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                // A byte from 0x80 up stands alone between plain letters here and cannot be valid
                // UTF-8, so it becomes the replacement character. 0x7f is neither a control code
                // below 0x20 nor a high byte and stays as it is.
                escaped = c < 0x20 ? buffer : c >= 0x80 ? "\\ufffd" : std::string(1, static_cast<char>(c));
            }
        }
        for (size_t at = 0; at <= plain.size(); ++at) {
            std::string text = plain;
            text.insert(at, 1, static_cast<char>(c));
            std::string expected(1, '"');
            // With a std::string as first argument, append(plain, at) copies from position at to
            // the end; with a char pointer the same call would copy the first at characters.
            expected.append(plain, 0, at).append(escaped).append(plain, at).push_back('"');
            ASSERT_EQ(desktop::jsonString(text), expected) << c << " at " << at;
        }
    }
}

// The writer hands the file its lines in large pieces: every line arrives whole and in order, also one
// far longer than a piece, and the ones around it.
TEST(Trace, WriterKeepsEveryLineAcrossItsPieces) {
    // The process id in the name keeps test processes that run at the same time from writing to
    // one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("panipuri-trace-pieces-" + std::to_string(::getpid())))
            .string();
    std::vector<eng::RecordedEvent> events;
    for (int i = 0; i < 6000; ++i) {
        eng::RecordedEvent e;
        e.t = i / 60.0;
        e.kind = i % 3 == 0 ? eng::EventKind::Activity : eng::EventKind::Log;
        // Lengths cycle through 0 to 96, so the ends of the pieces fall at many different places
        // within a line.
        e.text = std::string(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
        // Each quote is escaped to two characters, so this one text takes 600 KiB in the file.
        if (i == 3000) e.text = std::string(300 * 1024, '"');
        events.push_back(e);
    }
    desktop::TraceWriter trace;
    std::string error;
    ASSERT_TRUE(trace.open(path, error)) << error;
    std::string expected;
    for (const eng::RecordedEvent& e : events) {
        trace.write(e);
        // The expected bytes come from traceLine itself, so this test checks how lines are
        // gathered and written, not how they are formatted.
        expected += desktop::traceLine(e) + "\n";
    }
    // Lines can still be pending in the writer, so the file must not be read before finish has
    // succeeded.
    ASSERT_TRUE(trace.finish(error)) << error;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(path);
    EXPECT_EQ(bytes.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both strings, each more than 600
    // KiB long.
    EXPECT_TRUE(bytes == expected);
}

// A trace read while the window plays follows the game: by default the lines reach the file once 4 KiB
// are pending (as stdio's buffer had them); a headless run's large pieces wait for 64 KiB.
TEST(Trace, LinesReachTheFileByThePiece) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("panipuri-trace-piece-" + std::to_string(::getpid())))
            .string();
    const auto onDisk = [&] { return std::filesystem::file_size(path); };
    eng::RecordedEvent e;
    e.kind = eng::EventKind::Log;
    e.text = std::string(100, 'x');
    for (const size_t piece :
         {size_t{0}, desktop::TraceWriter::kPieceSize, desktop::TraceWriter::kLargePiece}) {
        desktop::TraceWriter trace;
        std::string error;
        ASSERT_TRUE(trace.open(path, error)) << error;
        // The round for kPieceSize leaves the call out, which makes it a check that this size is
        // the writer's default.
        if (piece != desktop::TraceWriter::kPieceSize) trace.setPieceSize(piece);
        trace.write(e);
        EXPECT_EQ(onDisk() > 0, piece == 0) << piece;
        for (int i = 0; i < 50; ++i)  // about 6 KiB
            trace.write(e);
        // The 51 lines of a little over 130 bytes come to more than 4 KiB and far less than 64
        // KiB, so only the large piece is still holding its lines back.
        EXPECT_EQ(onDisk() >= desktop::TraceWriter::kPieceSize, piece < desktop::TraceWriter::kLargePiece)
            << piece;
        ASSERT_TRUE(trace.finish(error)) << error;
        // The added 51 counts the newlines, which traceLine does not include. All rounds use the
        // same path, so the size also shows that open starts with an empty file.
        EXPECT_EQ(onDisk(), 51 * desktop::traceLine(e).size() + 51) << piece;
    }
    std::filesystem::remove(path);
}

TEST(Trace, SummaryListsTheStoreSorted) {
    // A std::map iterates in key order, so the order of this initializer has no influence on the
    // line.
    const std::map<std::string, int> store = {
        {"temp", 1}, {"lvl", 1}, {"panipuri_level", 2}, {"set_language", 11}};
    EXPECT_EQ(
        desktop::summaryLine(16.0167, 961, "LevelScreen", false, store),
        R"({"time":16.017,"frames":961,"scene":"LevelScreen","ended":false,"store":{"lvl":1,"panipuri_level":2,"set_language":11,"temp":1}})");
    EXPECT_EQ(desktop::summaryLine(0, 0, "", true, {}),
              R"({"time":0.000,"frames":0,"scene":"","ended":true,"store":{}})");
}

}  // namespace
