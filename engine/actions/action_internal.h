// Shared details of the action implementations and the action runner.
#pragma once

namespace eng::detail {

// Accumulated frame times are sums of binary fractions; a duration reached up to this much counts as reached.
constexpr double kTimeEpsilon = 1e-9;

}  // namespace eng::detail
