// The game library's entry points for the activity.
#include <cstdint>

#include "app/AppDelegate.h"
#include "engine/library_hook.h"
#include "engine/log.h"

struct _JavaVM;

extern "C" __attribute__((visibility("default"))) int32_t JNI_OnLoad(_JavaVM* vm, void* /*reserved*/) {
    eng::logPrint(eng::kLogDebug, "main", "library loaded");
    eng::noteLibraryLoaded(vm);
    static GameApplication* application = new GameApplication();  // lives as long as the process
    (void)application;
    return 0x00010006;  // JNI 1.6
}
