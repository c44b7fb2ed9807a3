// Shared details of the action implementations and the action manager.
#pragma once

namespace eng::detail {

// Accumulated frame times are sums of binary fractions; a duration reached up to this much counts as reached.
constexpr double kTimeEpsilon = 1e-9;

// Set by the action manager when the node whose actions are being stepped has them all stopped (by a
// callback of one of them); composite actions then go no further in that frame.
bool actionsStoppedWhileStepping();

}  // namespace eng::detail
