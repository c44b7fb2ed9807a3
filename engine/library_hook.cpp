#include "engine/library_hook.h"

// The game library defines the hook; the engine's own tests link no game and have none.
struct _JavaVM;
extern "C" int JNI_OnLoad(_JavaVM* vm, void* reserved) __attribute__((weak));

namespace eng {
namespace {
bool loaded = false;
void* javaVm = nullptr;
}  // namespace

void noteLibraryLoaded(void* vm) {
    loaded = true;
    javaVm = vm;
}

bool libraryLoaded() {
    return loaded;
}
void* loadedJavaVm() {
    return javaVm;
}

void runLibraryLoadHookOnce() {
    if (loaded) return;
    if (JNI_OnLoad) JNI_OnLoad(nullptr, nullptr);
    loaded = true;
}

}  // namespace eng
