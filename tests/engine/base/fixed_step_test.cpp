#include <gtest/gtest.h>

#include "engine/base/fixed_step.h"

namespace {

TEST(FixedStepTest, SpendsRealTimeInWholeFramesAndDropsALongStall) {
    eng::FixedStep clock(1.0 / 60, 4);
    EXPECT_EQ(clock.advance(0.010), 0);
    EXPECT_EQ(clock.advance(0.010), 1);  // 20 ms: one frame, 3.3 ms left over
    EXPECT_EQ(clock.advance(1.0 / 60), 1);
    EXPECT_EQ(clock.advance(3.0 / 60), 3);
    EXPECT_NEAR(clock.untilNext(), 1.0 / 60 - 0.02 + 1.0 / 60, 1e-9);
    // A two-second stall: capped, and the backlog is not carried into the next frames.
    EXPECT_EQ(clock.advance(2.0), 4);
    EXPECT_EQ(clock.advance(0.001), 0);
    // Sixty displayed frames of exactly one interval step sixty frames, with no drift.
    eng::FixedStep exact(0.016666668f, 5);
    int steps = 0;
    for (int i = 0; i < 600; ++i)
        steps += exact.advance(0.016666668f);
    EXPECT_EQ(steps, 600);
    EXPECT_EQ(exact.advance(-1), 0);
}

}  // namespace
