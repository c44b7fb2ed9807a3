// The bridge tests' fixture: one real Java VM for the test process, started with -Xcheck:jni on first use,
// holding the stand-in activity and the tests' probe class. The VM loads the game library, which this
// binary links, so the VM runs the same load hook and exports the game has.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "engine/base/event_record.h"
#include "engine/base/settings.h"
#include "engine/engine.h"

namespace bridgetest {

inline constexpr const char* kActivity = "org/panipuri/AppActivity";
inline constexpr const char* kProbe = "org/panipuri/test/BridgeProbe";
// The load hook's one debug line.
inline constexpr const char* kHookLine = "library loaded, creating the application";

class JvmTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Every test ends with no report from -Xcheck:jni and no Java exception pending.
    void TearDown() override;

    static JNIEnv* env();
    // How many times the hook's line was logged while the VM started.
    int hookLinesAtStart();
    // The last activity look-up in the engine's record.
    static const eng::RecordedEvent* lastLookUp(const eng::Engine& engine);
    // Resolves, calls and releases a "()V" or "()F" method the way the game's bridge does; false when the
    // look-up failed.
    static bool callVoid(const char* classPath, const char* method);
    static float callFloat(const char* classPath, const char* method, bool* found = nullptr);

    // Each test runs in a fresh engine of its own; the VM is the process's.
    eng::Engine engine_;
};

int countLogged(const eng::Engine& engine, const std::string& text);

}  // namespace bridgetest
