#include "desktop/java/stand_in_activity.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/shared_state.h"
#include "desktop/install_layout.h"
#include "engine/base/build_folder.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/engine.h"
#include "engine/host/jvm.h"
#include "engine/scene/director.h"

namespace desktop {
namespace {

// The natives of org.panipuri.Host: what the program tells the stand-in. JNI's calling convention is the C
// one, so they take the JNIEnv* and the jclass as plain pointers; jboolean is an unsigned byte.
// They answer for the engine running on the calling thread (a thread without one gets the defaults).
double hostRunClock(void*, void*) {
    eng::Engine* engine = eng::Engine::runningOrNull();
    return engine ? engine->director().runTime() : 0;
}
double hostScaleFactor(void*, void*) {
    eng::Engine* engine = eng::Engine::runningOrNull();
    return engine ? engine->settings().activityScaleFactor : 1.0;
}
double hostScaleFactorAt(void*, void*) {
    eng::Engine* engine = eng::Engine::runningOrNull();
    return engine ? engine->settings().activityScaleFactorAt : 0;
}
uint8_t hostPlayerPresent(void*, void*) {
    eng::Engine* engine = eng::Engine::runningOrNull();
    return engine && engine->settings().playerPresent ? 1 : 0;
}
void hostQuit(void*, void*) {
    eng::requestQuit();
}
uint8_t hostVerbose(void*, void*) {
    eng::Engine* engine = eng::Engine::runningOrNull();
    return engine && engine->stderrPriority() <= eng::kLogDebug ? 1 : 0;
}

// The exit dialog's requests, from the game's thread (the activity's call) to the window's loop.
struct ExitDialogRequests {
    std::atomic<bool> withWindow{false};
    std::atomic<bool> pending{false};
};
ExitDialogRequests& exitDialogRequests() {
    static ExitDialogRequests requests;
    return requests;
}

uint8_t hostOpenExitDialog(void*, void*) {
    ExitDialogRequests& r = exitDialogRequests();
    if (!r.withWindow) return 0;
    r.pending = true;
    return 1;
}

}  // namespace

std::string standInJar() {
    // An installed program's own, else the build's.
    const std::string installed = installedShareDir();
    if (!installed.empty()) {
        const std::string jar = installed + "/java/panipuri_activity.jar";
        std::error_code ec;
        if (std::filesystem::is_regular_file(jar, ec)) return jar;
    }
    const std::string build = eng::buildFolder();
    if (build.empty()) return {};
    const std::string jar = build + "/java/panipuri_activity.jar";
    std::error_code ec;
    return std::filesystem::is_regular_file(jar, ec) ? jar : std::string();
}

bool startStandInActivity(std::string* error, const std::vector<std::string>& extraClassPath,
                          const std::vector<std::string>& vmOptions) {
    eng::JvmConfig config;
    const std::string jar = standInJar();
    if (jar.empty()) {
        if (error) *error = "this build has no stand-in activity (no Java compiler at build time)";
        return false;
    }
    config.classPath.push_back(jar);
    config.classPath.insert(config.classPath.end(), extraClassPath.begin(), extraClassPath.end());
    config.options = vmOptions;
    config.nativesClass = "org/panipuri/Host";
    config.natives = {
        {"runClock", "()D", reinterpret_cast<void*>(&hostRunClock)},
        {"scaleFactor", "()D", reinterpret_cast<void*>(&hostScaleFactor)},
        {"scaleFactorAt", "()D", reinterpret_cast<void*>(&hostScaleFactorAt)},
        {"playerPresent", "()Z", reinterpret_cast<void*>(&hostPlayerPresent)},
        {"quit", "()V", reinterpret_cast<void*>(&hostQuit)},
        {"verbose", "()Z", reinterpret_cast<void*>(&hostVerbose)},
        {"openExitDialog", "()Z", reinterpret_cast<void*>(&hostOpenExitDialog)},
    };
    config.activityClass = AppActivityClassName;
    return eng::startJvm(config, error);
}

void acceptExitDialogs(bool withWindow) {
    ExitDialogRequests& r = exitDialogRequests();
    r.withWindow = withWindow;
    if (!withWindow) r.pending = false;
}

bool takeExitDialogRequest() {
    return exitDialogRequests().pending.exchange(false);
}

}  // namespace desktop

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PANIPURI_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PANIPURI_LEAK_CHECKED 1
#endif

#ifdef PANIPURI_LEAK_CHECKED
// A process that embeds the Java VM, checked for leaks: the VM and the JDK's native libraries never free
// what they allocate (the Java objects holding it live in the VM's own heap, which is not scanned), and
// the thread-local storage of the VM's threads cannot be scanned (the scan faults on it).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:/lib/jvm/\n"
           "leak:libz.so\n"
           "leak:_dl_map_object_deps\n"
           // Without thread-local roots (below), what the audio libraries' GLib keeps per thread looks lost,
           // and so does the C library's per-thread buffer of the last dlopen or dlsym error.
           "leak:libglib-2.0.so\n"
           "leak:_dlerror_run\n";
}
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}
#endif
