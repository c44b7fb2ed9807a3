// The plain colours the pixel tests draw and look for, and how near a drawn pixel must be to one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/geometry.h"

namespace testsupport {

constexpr eng::Colour kBlack{0, 0, 0, 255};
constexpr eng::Colour kRed{255, 0, 0, 255};
constexpr eng::Colour kGreen{0, 255, 0, 255};
constexpr eng::Colour kBlue{0, 0, 255, 255};
constexpr eng::Colour kWhite{255, 255, 255, 255};

// Whether two colours match, channel by channel within `tolerance` (alpha aside).
inline bool near(eng::Colour a, eng::Colour b, int tolerance = 0) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// "(r,g,b)", for a failure's message.
inline std::string str(eng::Colour c) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", c.r, c.g, c.b);
    return text;
}

}  // namespace testsupport
