// An activity that lives in the process: when an engine has one and no JVM runs, the Java bridge resolves
// and calls its methods instead of a Java class's. The tests use it to play the app's activity.
#pragma once

#include <set>
#include <string>

namespace eng {

class ActivityDouble {
public:
    virtual ~ActivityDouble() = default;
    // Whether the activity has a public static method of that name and signature.
    virtual bool has(const std::string& method, const std::string& signature) const = 0;
    // Calls it; void methods answer 0.
    virtual float call(const std::string& method) = 0;

    // The name of a resolved method, kept as long as the double so that a resolved method stays valid.
    const std::string* keepName(const char* method) { return &*names_.insert(method).first; }

private:
    std::set<std::string> names_;
};

}  // namespace eng
