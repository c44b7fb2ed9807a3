#include "engine/jni_helper.h"

#include <string>

#include "engine/activity_double.h"
#include "engine/event_record.h"

namespace eng {
namespace {

// Marks a method resolved against the in-process activity.
char doubleMarker;

void recordLookUp(const char* method, bool found) {
    RecordedEvent e;
    e.t = runClock();
    e.kind = EventKind::Activity;
    e.text = method ? method : "";
    e.flag = found;
    EventRecord::instance().add(std::move(e));
}

}  // namespace

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* classPath, const char* method,
                                    const char* signature) {
    info = JniMethodInfo{};
    bool found = false;
    if (classPath && method && signature) {
        if (ActivityDouble* activity = activityDouble(); activity && activity->has(method, signature)) {
            info.env = &doubleMarker;
            info.classID = &doubleMarker;
            info.methodID = new std::string(method);
            found = true;
        }
    }
    recordLookUp(method, found);
    return found;
}

void JniHelper::callStaticVoidMethod(const JniMethodInfo& info) { callStaticFloatMethod(info); }

float JniHelper::callStaticFloatMethod(const JniMethodInfo& info) {
    if (info.env == &doubleMarker && activityDouble())
        return activityDouble()->call(*static_cast<std::string*>(info.methodID));
    return 0.0f;
}

void JniHelper::deleteLocalClassRef(const JniMethodInfo& info) {
    if (info.env == &doubleMarker) delete static_cast<std::string*>(info.methodID);
}

}  // namespace eng
