// The native-interface helper against a real VM: look-ups found or not, calls, Java exceptions, local
// references and threads.
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/host/java_bridge.h"
#include "engine/host/jvm.h"
#include "tests/bridge/jvm_fixture.h"
#include "tests/bridge/local_references.h"

namespace bridgetest {
namespace {

class JavaBridgeTest : public JvmTest {};

struct LookUpCase {
    const char* classPath;
    const char* method;
    const char* signature;
    bool found;
};

TEST_F(JavaBridgeTest, LookUpsAnswerCleanUpAndAreRecorded) {
    const LookUpCase cases[] = {
        {kActivity, "getScaleLevel", "()F", true},
        {kActivity, "extiDialog", "()V", true},
        {kActivity, "MORE_GAME_BUTTON", "()V", true},
        {"org/panipuri/NoSuchActivity", "getScaleLevel", "()F", false},  // missing class
        {kActivity, "exitDialog", "()V", false},                         // missing method
        {kActivity, "getScaleLevel", "()V", false},                      // wrong signature
        {kProbe, "ninetyPercent", "()I", false},
    };
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE(std::string(c.classPath) + "." + c.method + c.signature);
        // A look-up that leaves a local reference behind leaves 50 after these rounds.
        ASSERT_EQ(env()->PushLocalFrame(1), JNI_OK);
        const int before = liveLocalReferences(env());
        ASSERT_GE(before, 0);
        for (int i = 0; i < 50; ++i) {
            eng::JavaMethod info;
            ASSERT_EQ(eng::JavaBridge::findStatic(info, c.classPath, c.method, c.signature), c.found);
            EXPECT_FALSE(env()->ExceptionCheck());
            if (c.found) {
                EXPECT_EQ(info.env, env());
                EXPECT_NE(info.classRef, nullptr);
                EXPECT_NE(info.method, nullptr);
                eng::JavaBridge::releaseClass(info);
            } else {
                EXPECT_EQ(info.classRef, nullptr);
                EXPECT_EQ(info.method, nullptr);
            }
            const eng::RecordedEvent* e = lastLookUp(engine_);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->text, c.method);
            EXPECT_EQ(e->flag, c.found);
        }
        EXPECT_EQ(liveLocalReferences(env()), before);
        env()->PopLocalFrame(nullptr);
    }
}

TEST_F(JavaBridgeTest, ALeakedLocalReferenceIsReported) {
    // The count every other leak check relies on: it sees each reference made, in the frame and under it,
    // and none once the frame is popped.
    const int outside = liveLocalReferences(env());
    ASSERT_GE(outside, 0);
    jstring kept = env()->NewStringUTF("kept");
    EXPECT_EQ(liveLocalReferences(env()), outside + 1);
    // Room for all of them: the VM has nothing to say, the count alone sees them.
    ASSERT_EQ(env()->PushLocalFrame(64), JNI_OK);
    for (int i = 0; i < 50; ++i)
        env()->NewStringUTF("leaked");
    EXPECT_EQ(liveLocalReferences(env()), outside + 51);
    env()->PopLocalFrame(nullptr);
    EXPECT_EQ(liveLocalReferences(env()), outside + 1);
    env()->DeleteLocalRef(kept);
    EXPECT_EQ(liveLocalReferences(env()), outside);
}

TEST_F(JavaBridgeTest, FloatResultsReachTheCaller) {
    EXPECT_EQ(callFloat(kProbe, "ninetyPercent"), 0.9f);
    engine_.settings().activityScaleFactor = 0.9;
    engine_.settings().activityScaleFactorAt = 0;
    EXPECT_EQ(callFloat(kActivity, "getScaleLevel"), 0.9f);
}

TEST_F(JavaBridgeTest, AThrowingMethodIsClearedAndLogged) {
    engine_.record().clear();
    ASSERT_TRUE(callVoid(kProbe, "throwsNow"));
    EXPECT_FALSE(env()->ExceptionCheck());
    bool found = false;
    EXPECT_EQ(callFloat(kProbe, "throwsFromFloat", &found), 0.0f);
    EXPECT_TRUE(found);
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(
        countLogged(engine_, "an activity method threw java.lang.IllegalStateException: thrown by the probe"),
        1);
    EXPECT_EQ(
        countLogged(engine_,
                    "an activity method threw java.lang.IllegalStateException: thrown by the probe's float"),
        1);
    // A float method that threw answers nothing and leaves the caller's value as it was.
    eng::JavaMethod info;
    ASSERT_TRUE(eng::JavaBridge::findStatic(info, kProbe, "throwsFromFloat", "()F"));
    float kept = 0.75f;
    EXPECT_FALSE(eng::JavaBridge::callFloat(info, kept));
    eng::JavaBridge::releaseClass(info);
    EXPECT_EQ(kept, 0.75f);
    // The helper works on as before.
    EXPECT_EQ(callFloat(kProbe, "ninetyPercent"), 0.9f);
}

TEST_F(JavaBridgeTest, AHundredThousandCallsLeaveTheLocalTableAsItWas) {
    engine_.record().setKeeping(false);
    ASSERT_EQ(env()->PushLocalFrame(2), JNI_OK);
    const int before = liveLocalReferences(env());
    ASSERT_GE(before, 0);
    bool allFound = true, noneFound = false;
    float last = 0;
    for (int i = 0; i < 100000; ++i) {
        bool found = false;
        last = callFloat(kActivity, "getScaleLevel", &found);  // the once-a-frame poll of the screens
        allFound = allFound && found;
        eng::JavaMethod info;
        noneFound = noneFound || eng::JavaBridge::findStatic(info, kActivity, "noSuchMethod", "()V");
    }
    EXPECT_EQ(liveLocalReferences(env()), before);
    env()->PopLocalFrame(nullptr);
    engine_.record().setKeeping(true);
    EXPECT_TRUE(allFound);
    EXPECT_FALSE(noneFound);
    EXPECT_EQ(last, 1.0f);
}

TEST_F(JavaBridgeTest, OtherThreadsAreAttachedForTheCallAndDetachedWhenTheyEnd) {
    const float before = callFloat(kProbe, "calls");
    const float threadsBefore = callFloat(kProbe, "liveThreads");
    for (int i = 0; i < 3; ++i) {
        std::thread t([] {
            EXPECT_TRUE(callVoid(kProbe, "count"));
            EXPECT_TRUE(callVoid(kProbe, "count"));
        });
        t.join();
    }
    EXPECT_EQ(callFloat(kProbe, "calls"), before + 6);
    EXPECT_EQ(callFloat(kProbe, "liveThreads"), threadsBefore);
}

}  // namespace
}  // namespace bridgetest
