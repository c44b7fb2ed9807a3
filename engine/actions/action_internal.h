// Shared details of the action implementations and the action runner.
#pragma once

#include "engine/actions/action.h"

namespace eng::detail {

// Accumulated frame times are sums of binary fractions; a duration reached up to this much counts as reached.
constexpr double kTimeEpsilon = 1e-9;

// What the engine's actions and the runner reach of each other's stepping.
struct PartStepping {
    static TimedAction* plainTimedPart(Action& action) { return action.plainTimedPart(); }
    static bool stepShortOfEnd(TimedAction& part, double dt) { return part.stepShortOfEnd(dt); }
};

// The base of the engine's own timed actions: stepped by TimedAction::step alone, so a frame that does
// not finish one may step it without the composites around it.
class PlainTimedAction : public TimedAction {
public:
    using TimedAction::TimedAction;

private:
    TimedAction* plainTimedPart() final { return this; }
};

}  // namespace eng::detail
