// The game's entry points for the activity: the load hook the VM runs when the activity loads the game
// library (the desktop program, which holds the game itself, runs it with the VM it started), and the two
// native methods of the activity class (org.panipuri.AppActivity, the class that AppActivityClassName
// names), which the hook binds in each VM it runs with: the library exports the hook alone.
#include <cstdint>
#include <mutex>
#include <string>

#include "app/game_application.h"
#include "app/shared_state.h"
#include "engine/base/log.h"
#include "engine/host/jvm.h"
#include "engine/host/library_hook.h"

struct _JavaVM;

namespace {
constexpr int32_t kJniVersion16 = 0x00010006;
constexpr int32_t kJniError = -1;

// public static native void callCppMethod(); and TimerStart(); both do nothing.
void activityCallCppMethod(void* /*env*/, void* /*cls*/) {}
void activityTimerStart(void* /*env*/, void* /*cls*/) {}
}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t JNI_OnLoad(_JavaVM* vm, void* /*reserved*/) {
    static std::once_flag once;
    std::call_once(once, [vm] {
        eng::logAt(eng::kLogDebug, "main", "library loaded, creating the application");
        // The one application object: it lives as long as the process.
        eng::noteLibraryLoaded(vm, new GameApplication());
    });
    if (vm) {
        std::string error;
        const std::vector<eng::JvmNative> natives = {
            {"callCppMethod", "()V", reinterpret_cast<void*>(&activityCallCppMethod)},
            {"TimerStart", "()V", reinterpret_cast<void*>(&activityTimerStart)},
        };
        // A failure makes the activity's load of the library throw (UnsatisfiedLinkError).
        if (!eng::bindNatives(vm, AppActivityClassName, natives, &error)) {
            eng::logAt(eng::kLogWarn, "main", "%s", error.c_str());
            return kJniError;
        }
    }
    return kJniVersion16;
}
