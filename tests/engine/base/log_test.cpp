#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/engine.h"

namespace {

TEST(Log, LinesAreRecordedWithTheirPriorityTagAndFormattedText) {
    eng::Engine engine;
    engine.setStderrPriority(100);
    eng::logAt(eng::kLogDebug, "main", "loaded %d of %s", 3, "four");
    eng::logDebug("X=%3.0f y=%3.0f", 12.4, 700.6);
    const auto& events = engine.record().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, eng::EventKind::Log);
    EXPECT_EQ(events[0].text, "loaded 3 of four");
    EXPECT_EQ(events[0].priority, eng::kLogDebug);
    EXPECT_EQ(events[0].tag, "main");
    EXPECT_EQ(events[1].text, "X= 12 y=701");
    EXPECT_EQ(events[1].tag, eng::kGameLogTag);
}

// The line's text is printf's, whichever way it was formatted: the common conversions without printf,
// anything else (widths, precisions, %x, a null string, numbers too big for the fast path) with it; a line
// over 1023 bytes keeps its start and its last 256 bytes either way.
TEST(Log, TextIsPrintfsWithTheMiddleOfALongLineCutOut) {
    eng::Engine engine;
    engine.setStderrPriority(100);
    const std::string long_text(1500, 'b');
    const char* volatile none = nullptr;
    const auto printed = [](const char* fmt, auto... args) {
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, fmt, args...);
        return std::string(buffer);
    };
    struct Case {
        std::string text, expected;
    };
    const auto line = [&](auto... args) {
        engine.record().clear();
        eng::logDebug(args...);
        return engine.record().events().at(0).text;
    };
    const Case cases[] = {
        {line("continues call= %f", 1.0f), printed("continues call= %f", 1.0f)},
        {line("%d|%d|%lld|%lld|%%|%s", INT_MIN, 0, LLONG_MIN, 1234567890123LL, "x"),
         printed("%d|%d|%lld|%lld|%%|%s", INT_MIN, 0, LLONG_MIN, 1234567890123LL, "x")},
        {line("%f %f %f %f", -0.0, 0.0000005, 0.0000015, -2.0 / 3),
         printed("%f %f %f %f", -0.0, 0.0000005, 0.0000015, -2.0 / 3)},
        {line("%f and %s", 1e300, "after"), printed("%f and %s", 1e300, "after")},
        {line("%s|%x|%5d|%.2f", "a", 255, 7, 2.675), printed("%s|%x|%5d|%.2f", "a", 255, 7, 2.675)},
        {line("<%s>", static_cast<const char*>(none)), printed("<%s>", static_cast<const char*>(none))},
        {line("%s", long_text.c_str()), std::string(760, 'b') + " [...] " + std::string(256, 'b')},
        {line("%s %3.0f", long_text.c_str(), 1.0),
         std::string(760, 'b') + " [...] " + std::string(252, 'b') + "   1"},
        {line("100%% of %d", 3), "100% of 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// A long line still says its last words, cut at whole characters: a failure's reason after a long address,
// a line of two-byte characters.
TEST(Log, ALongLineKeepsItsEndAndWholeCharacters) {
    eng::Engine engine;
    engine.setStderrPriority(100);
    const std::string address = "https://example.org/" + std::string(3000, 'p');
    const std::string wide = "\u00e9";  // two bytes
    std::string wideText;
    for (int i = 0; i < 1000; ++i)
        wideText += wide;
    struct Case {
        std::string text;
        std::string ends;
    };
    const Case cases[] = {
        {"GET " + address + " failed: Could not resolve host: example.org",
         " failed: Could not resolve host: example.org"},
        {wideText, wide},
    };
    for (const Case& c : cases) {
        engine.record().clear();
        eng::logAt(eng::kLogDebug, "http", "%s", c.text.c_str());
        const std::string& text = engine.record().events().at(0).text;
        EXPECT_LE(text.size(), 1023u);
        EXPECT_GE(text.size(), 1023u - 2);
        EXPECT_EQ(text.substr(0, 12), c.text.substr(0, 12));
        ASSERT_GE(text.size(), c.ends.size());
        EXPECT_EQ(text.substr(text.size() - c.ends.size()), c.ends);
        EXPECT_NE(text.find(" [...] "), std::string::npos);
        // Whole characters on both sides of the cut: the text before and after the mark is valid UTF-8.
        int pendingContinuations = 0;
        for (unsigned char ch : text) {
            if (pendingContinuations > 0) {
                EXPECT_EQ(ch & 0xC0, 0x80) << text;
                --pendingContinuations;
            } else if (ch >= 0xC0) {
                pendingContinuations = ch >= 0xE0 ? 2 : 1;
            } else {
                EXPECT_LT(ch, 0x80) << text;
            }
        }
        EXPECT_EQ(pendingContinuations, 0);
    }
}

TEST(Log, FormatGrowsToAnyLength) {
    const std::string long_text(5000, 'a');
    EXPECT_EQ(eng::format("%s!", long_text.c_str()).size(), 5001u);
    EXPECT_EQ(eng::format("Language_title_%d.png", 7), "Language_title_7.png");
}

}  // namespace
