#include "engine/host/library_hook.h"

#include <atomic>
#include <mutex>

// The game defines the hook; the engine's own tests link no game and have none.
struct _JavaVM;
extern "C" int JNI_OnLoad(_JavaVM* vm, void* reserved) __attribute__((weak));

namespace eng {
namespace {
// What the platform did once for the whole process.
struct Loaded {
    std::once_flag once;
    std::atomic<bool> loaded{false};
    std::atomic<void*> javaVm{nullptr};
    std::atomic<Application*> application{nullptr};
};
Loaded& process() {
    static Loaded loaded;
    return loaded;
}
}  // namespace

void noteLibraryLoaded(void* vm, Application* app) {
    process().javaVm = vm;
    process().application = app;
    process().loaded = true;
}

bool libraryLoaded() {
    return process().loaded;
}
void* loadedJavaVm() {
    return process().javaVm;
}
Application* loadedApplication() {
    return process().application;
}

void runLibraryLoadHookOnce() {
    std::call_once(process().once, [] {
        if (!process().loaded && JNI_OnLoad) JNI_OnLoad(nullptr, nullptr);
        process().loaded = true;
    });
}

bool runLibraryLoadHookWithVm(void* javaVm) {
    if (!JNI_OnLoad) return true;
    return JNI_OnLoad(static_cast<_JavaVM*>(javaVm), nullptr) > 0;
}

}  // namespace eng
