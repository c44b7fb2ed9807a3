#include "tests/bridge/jvm_fixture.h"

#include "desktop/java/stand_in_activity.h"
#include "engine/engine.h"
#include "engine/host/java_bridge.h"
#include "engine/host/jvm.h"

namespace bridgetest {
namespace {

struct VmStart {
    bool ok = false;
    std::string error;
    std::string output;  // what the VM printed while starting
    int hookLines = 0;
};

// Started once, in the engine of the first test that asks (the one running then, where the load hook logs).
const VmStart& vm(eng::Engine& engine) {
    static const VmStart start = [&engine] {
        VmStart s;
        engine.settings().playerPresent = false;
        s.ok = desktop::startStandInActivity(&s.error, {PANIPURI_BRIDGE_PROBE_JAR}, {"-Xcheck:jni"});
        s.output = eng::takeJvmOutput();
        s.hookLines = countLogged(engine, kHookLine);
        return s;
    }();
    return start;
}

// The VM is stopped before the process ends, so nothing of it runs while the process tears down.
class StopVmAtTheEnd : public ::testing::Environment {
public:
    void TearDown() override { eng::stopJvm(); }
};
// Registered before main runs; the test framework owns the object and deletes it.
const auto* const stopVm = ::testing::AddGlobalTestEnvironment(new StopVmAtTheEnd);

}  // namespace

int countLogged(const eng::Engine& engine, const std::string& text) {
    int n = 0;
    for (const auto& e : engine.record().events())
        if (e.kind == eng::EventKind::Log && e.text == text) ++n;
    return n;
}

void JvmTest::SetUp() {
    ASSERT_TRUE(vm(engine_).ok) << vm(engine_).error;
    EXPECT_EQ(vm(engine_).output.find("WARNING"), std::string::npos) << vm(engine_).output;
    eng::takeJvmOutput();
}

void JvmTest::TearDown() {
    if (!vm(engine_).ok) return;
    const std::string output = eng::takeJvmOutput();
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
    EXPECT_FALSE(env()->ExceptionCheck());
}

JNIEnv* JvmTest::env() {
    return static_cast<JNIEnv*>(eng::jvmEnv());
}

int JvmTest::hookLinesAtStart() {
    return vm(engine_).hookLines;
}

const eng::RecordedEvent* JvmTest::lastLookUp(const eng::Engine& engine) {
    const auto& events = engine.record().events();
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->kind == eng::EventKind::Activity) return &*it;
    return nullptr;
}

bool JvmTest::callVoid(const char* classPath, const char* method) {
    eng::JavaMethod info;
    if (!eng::JavaBridge::findStatic(info, classPath, method, "()V")) return false;
    eng::JavaBridge::callVoid(info);
    eng::JavaBridge::releaseClass(info);
    // True means only that the method was found; one that threw answers true too.
    return true;
}

float JvmTest::callFloat(const char* classPath, const char* method, bool* found) {
    eng::JavaMethod info;
    const bool ok = eng::JavaBridge::findStatic(info, classPath, method, "()F");
    if (found) *found = ok;
    // Without the flag, -1 marks a failed look-up and 0 a call that threw.
    if (!ok) return -1.0f;
    float value = 0.0f;  // what a caller had before a call that threw
    eng::JavaBridge::callFloat(info, value);
    eng::JavaBridge::releaseClass(info);
    return value;
}

}  // namespace bridgetest
