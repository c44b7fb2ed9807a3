// An activity that lives in the process: when one is set and no JVM runs, the native-interface helper
// resolves and calls its methods instead of a Java class's. The tests use it to play the app's activity.
#pragma once

#include <string>

namespace eng {

class ActivityDouble {
public:
    virtual ~ActivityDouble() = default;
    // Whether the activity has a public static method of that name and signature.
    virtual bool has(const std::string& method, const std::string& signature) const = 0;
    // Calls it; void methods answer 0.
    virtual float call(const std::string& method) = 0;
};

// Not owned; null to remove.
void setActivityDouble(ActivityDouble* activity);
ActivityDouble* activityDouble();

}  // namespace eng
