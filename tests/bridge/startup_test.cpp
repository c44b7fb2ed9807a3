// Starting the VM goes wrong in many ways; each leaves the program running with "not found" for every
// look-up. Each case runs in a fresh process of its own, as a VM can be created only once in a process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "desktop/java/stand_in_activity.h"
#include "engine/host/java_bridge.h"
#include "engine/host/jvm.h"

namespace {

struct BrokenStart {
    const char* name;
    eng::JvmConfig config;
    const char* reason;  // a part of the error
};

// In the child: the start fails with the reason, nothing runs, and look-ups answer false.
[[noreturn]] void startAndExit(const eng::JvmConfig& config) {
    std::string error;
    const bool started = eng::startJvm(config, &error);
    eng::JavaMethod info;
    const bool found = eng::JavaBridge::findStatic(info, "org/panipuri/AppActivity", "moreGames", "()V");
    std::fprintf(stderr, "error: %s\n", error.c_str());
    std::fflush(stderr);
    ::_exit(!started && !eng::jvmRunning() && !found && !error.empty() ? 0 : 1);
}

TEST(JvmStartup, AFailedStartLeavesNoVmAndEveryLookUpNotFound) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string jar = desktop::standInJar();
    ASSERT_FALSE(jar.empty());
    eng::JvmConfig good;
    good.classPath = {jar};
    good.activityClass = "org/panipuri/AppActivity";

    std::vector<BrokenStart> cases;
    auto add = [&](const char* name, const char* reason, auto change) {
        eng::JvmConfig c = good;
        change(c);
        cases.push_back({name, c, reason});
    };
    add("missing libjvm", "cannot open /nonexistent/libjvm.so",
        [](eng::JvmConfig& c) { c.libjvm = "/nonexistent/libjvm.so"; });
    add("not a libjvm", "has no JNI_CreateJavaVM", [](eng::JvmConfig& c) { c.libjvm = "libm.so.6"; });
    add("missing jar", "missing class path entry /nonexistent/activity.jar",
        [](eng::JvmConfig& c) { c.classPath = {"/nonexistent/activity.jar"}; });
    add("VM refuses to start", "JNI_CreateJavaVM failed",
        [](eng::JvmConfig& c) { c.options = {"-Xpanipuri-no-such-option"}; });
    add("missing game library", "cannot load org/panipuri/AppActivity: java.lang.UnsatisfiedLinkError",
        [](eng::JvmConfig& c) { c.gameLibrary = "/nonexistent/libpanipuri_game.so"; });
    add("missing activity class", "cannot load org/panipuri/NoSuchActivity: java.lang.NoClassDefFoundError",
        [](eng::JvmConfig& c) { c.activityClass = "org/panipuri/NoSuchActivity"; });
    add("natives of a missing class", "cannot load org/panipuri/NoSuchHost", [](eng::JvmConfig& c) {
        c.nativesClass = "org/panipuri/NoSuchHost";
        c.natives = {{"quit", "()V", reinterpret_cast<void*>(&::abort)}};
    });
    for (const BrokenStart& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(startAndExit(c.config), ::testing::ExitedWithCode(0), c.reason);
    }
}

// A library that is not a VM is let go again, and leaves no failure behind for a later dlerror().
TEST(JvmStartup, ALibraryWithoutTheVmEntryIsClosedAndLeavesNoDlError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* library = "libBrokenLocale.so.1";  // loaded by nothing else here
    EXPECT_EXIT(
        {
            eng::JvmConfig config;
            config.classPath = {desktop::standInJar()};
            config.libjvm = library;
            std::string error;
            const bool started = eng::startJvm(config, &error);
            const bool stillOpen = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD) != nullptr;
            const char* left = ::dlerror();
            std::fprintf(stderr, "error: %s; open: %d; dlerror: %s\n", error.c_str(), stillOpen,
                         left ? left : "none");
            ::_exit(!started && !stillOpen && !left ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "has no JNI_CreateJavaVM; open: 0; dlerror: none");
}

// JAVA_HOME first, then the usual folders; in each, the interpreter-only VM before the server VM.
TEST(JvmStartup, LibjvmIsFoundThroughJavaHomeThenTheUsualFolders) {
    const char* old = std::getenv("JAVA_HOME");
    const std::string saved = old ? old : "";
    const auto firstIn = [](const std::string& home) -> std::string {
        for (const char* kind : {"/lib/zero/libjvm.so", "/lib/server/libjvm.so"})
            if (::access((home + kind).c_str(), R_OK) == 0) return home + kind;
        return "";
    };
    const std::string usual = !firstIn("/usr/lib/jvm/default-java").empty()
                                  ? firstIn("/usr/lib/jvm/default-java")
                                  : firstIn("/usr/lib/jvm/java-17-openjdk-amd64");

    ::setenv("JAVA_HOME", "/nonexistent-jdk", 1);
    EXPECT_EQ(eng::findLibjvm(), usual);
    // A JDK of its own: its server VM, then its interpreter-only one once it is there.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("panipuri-jdk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "lib/server");
    std::ofstream(home / "lib/server/libjvm.so") << "";
    ::setenv("JAVA_HOME", home.c_str(), 1);
    EXPECT_EQ(eng::findLibjvm(), (home / "lib/server/libjvm.so").string());
    std::filesystem::create_directories(home / "lib/zero");
    std::ofstream(home / "lib/zero/libjvm.so") << "";
    EXPECT_EQ(eng::findLibjvm(), (home / "lib/zero/libjvm.so").string());
    std::filesystem::remove_all(home);
    if (old)
        ::setenv("JAVA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("JAVA_HOME");
}

// In the child: with no VM, nothing is found and a record that was never filled is safe to pass on.
[[noreturn]] void lookUpWithoutVmAndExit() {
    eng::JavaMethod info;
    const bool found = eng::JavaBridge::findStatic(info, "org/panipuri/AppActivity", "getScaleLevel", "()F");
    eng::JavaBridge::callVoid(info);
    float value = 0.0f;
    const bool answered = eng::JavaBridge::callFloat(info, value);
    eng::JavaBridge::releaseClass(info);
    ::_exit(!eng::jvmRunning() && !found && !info.env && !info.classRef && !answered && value == 0.0f ? 0
                                                                                                      : 1);
}

TEST(JvmStartup, WithoutAVmNothingIsFoundAndCallsDoNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(lookUpWithoutVmAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
