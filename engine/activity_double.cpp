/*
 * Keeps one process-wide pointer, null at first; replacing it deletes nothing.
 */
#include "engine/activity_double.h"

namespace eng {
namespace {
ActivityDouble* current = nullptr;
}

void setActivityDouble(ActivityDouble* activity) {
    current = activity;
}
ActivityDouble* activityDouble() {
    return current;
}

}  // namespace eng
