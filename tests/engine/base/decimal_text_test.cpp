#include "engine/base/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

std::string printfFixed(double v, int decimals) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// writeFixed's text, or "(printf)" when it leaves the value to printf.
std::string fixed(double v, int decimals) {
    char buffer[eng::kFixedTextRoom];
    const size_t n = eng::writeFixed(buffer, v, decimals);
    return n == 0 ? std::string("(printf)") : std::string(buffer, n);
}

// Halfway cases (ties go to the even digit, on the exact binary value), signs, tiny and subnormal values
// and the edge of the range, at every precision.
TEST(DecimalText, ReadsLikePrintf) {
    const double cases[] = {0.0,       -0.0,     0.5,      1.5,         2.5,
                            0.0005,    0.0015,   1.0005,   2.675,       -0.25,
                            1e-9,      -1e-9,    999.9995, 123456.7895, 1.0,
                            0.1,       1.0 / 3,  -2.0 / 3, 0.0000005,   0.0000015,
                            5e-324,    2.2e-308, 1e11,     999999.5,    4503599627370495.5,
                            16.7 * 60, 279.0};
    for (int decimals = 0; decimals <= 9; ++decimals)
        for (double v : cases) {
            const std::string text = fixed(v, decimals);
            if (text != "(printf)") {
                EXPECT_EQ(text, printfFixed(v, decimals)) << v << " " << decimals;
            }
        }
    // Every frame time of a long run at 60 Hz, and a spread of magnitudes with all their bits in use.
    double t = 0;
    for (int frame = 0; frame < 60 * 600; ++frame) {
        t += 1.0 / 60;
        ASSERT_EQ(fixed(t, 3), printfFixed(t, 3)) << frame;
    }
    uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double v = std::ldexp(static_cast<double>(state >> 11), static_cast<int>(state % 60) - 90);
        const int decimals = static_cast<int>(state % 10);
        ASSERT_EQ(fixed(v, decimals), printfFixed(v, decimals)) << v << " " << decimals;
        ASSERT_EQ(fixed(-v, 6), printfFixed(-v, 6)) << v;
    }
}

// What the fast path cannot write exactly is left to printf.
TEST(DecimalText, LeavesTheRestToPrintf) {
    const double cases[] = {std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::nan(""),
                            1e15,
                            -3e21,
                            1e300};
    for (double v : cases)
        EXPECT_EQ(fixed(v, 3), "(printf)") << v;
    EXPECT_EQ(fixed(1.5, 10), "(printf)");
    EXPECT_EQ(fixed(1e11, 6), "100000000000.000000");
    EXPECT_EQ(fixed(1e12, 6), "(printf)");
}

}  // namespace
