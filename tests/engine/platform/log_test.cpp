/*
 * Checks log lines through the event record an engine keeps, and the printf-style formatter by its
 * returned string.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/platform/event_record.h"
#include "engine/platform/log.h"

namespace {

TEST(Log, LinesAreRecordedWithTheirPriorityTagAndFormattedText) {
    // The log calls below take no engine yet land in this one's record, so it must exist first.
    eng::Engine engine;
    engine.setStderrPriority(100);
    eng::logAt(eng::kLogDebug, "main", "loaded %d of %s", 3, "four");
    // Width 3 with no decimals pads 12.4 to " 12" and rounds 700.6 to "701".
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

TEST(Log, FormatGrowsToAnyLength) {
    const std::string long_text(5000, 'a');
    // 5000 letters plus the "!"; a fixed buffer would cut this short.
    EXPECT_EQ(eng::format("%s!", long_text.c_str()).size(), 5001u);
    EXPECT_EQ(eng::format("Language_title_%d.png", 7), "Language_title_7.png");
}

}  // namespace
