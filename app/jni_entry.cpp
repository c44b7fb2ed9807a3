// The game library's entry points for the activity: the load hook the VM runs when the activity loads the
// library, and the two native methods of the activity class (org.panipuri.AppActivity, the class that
// AppActivityClassName names).
#include <cstdint>
#include <mutex>

#include "app/game_application.h"
#include "engine/platform/library_hook.h"
#include "engine/platform/log.h"

struct _JavaVM;
struct _JNIEnv;

namespace {
constexpr int32_t kJniVersion16 = 0x00010006;
}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t JNI_OnLoad(_JavaVM* vm, void* /*reserved*/) {
    static std::once_flag once;
    std::call_once(once, [vm] {
        eng::logAt(eng::kLogDebug, "main", "library loaded, creating the application");
        // The one application object: it lives as long as the process.
        eng::noteLibraryLoaded(vm, new GameApplication());
    });
    return kJniVersion16;
}

// public static native void callCppMethod(); and TimerStart(); both do nothing.
extern "C" __attribute__((visibility("default"))) void Java_org_panipuri_AppActivity_callCppMethod(_JNIEnv*,
                                                                                                   void*) {}
extern "C" __attribute__((visibility("default"))) void Java_org_panipuri_AppActivity_TimerStart(_JNIEnv*,
                                                                                                void*) {}
