// The stand-in activity in the VM: the program's own game behind it, its load hook and the natives it binds,
// the scale level it reports, its exit dialog, and the game reaching it through the bridge.
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "app/shared_state.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/host/application.h"
#include "engine/host/jvm.h"
#include "engine/host/library_hook.h"
#include "tests/bridge/jvm_fixture.h"

namespace bridgetest {
namespace {

class ActivityTest : public JvmTest {
protected:
    // Waits, for up to `seconds`, until no exit dialog of the activity is open.
    static bool exitDialogsClosedWithin(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            bool found = false;
            if (callFloat(kProbe, "openExitDialogs", &found) == 0) return found;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// JNI's name of a native method: "Java_", the class path with '/' as '_', '_', the method; '_' inside a
// name becomes "_1".
std::string jniName(const std::string& classPath, const std::string& method) {
    auto mangle = [](const std::string& s) {
        std::string out;
        for (char c : s)
            out += c == '/' ? std::string("_") : c == '_' ? std::string("_1") : std::string(1, c);
        return out;
    };
    return "Java_" + mangle(classPath) + "_" + mangle(method);
}

TEST_F(ActivityTest, LoadingTheActivityRanTheLoadHookOnceWithTheVm) {
    EXPECT_EQ(hookLinesAtStart(), 1);
    EXPECT_TRUE(eng::libraryLoaded());
    EXPECT_EQ(eng::loadedJavaVm(), eng::javaVm());
    eng::Application* app = eng::loadedApplication();
    ASSERT_NE(app, nullptr);

    // A second load of the class by the VM, a look-up of the class, the driver's own run of the hook, a run
    // with the VM again (it binds the natives again) and a direct call: none creates anything again.
    engine_.record().clear();
    EXPECT_TRUE(callVoid(kProbe, "loadActivityAgain"));
    EXPECT_TRUE(callVoid(kActivity, "moreGames"));
    eng::runLibraryLoadHookOnce();
    EXPECT_TRUE(eng::runLibraryLoadHookWithVm(eng::javaVm()));
    EXPECT_EQ(JNI_OnLoad(nullptr, nullptr), 0x00010006);
    EXPECT_EQ(callFloat(kProbe, "callActivityNatives"), 1.0f);
    EXPECT_EQ(countLogged(engine_, kHookLine), 0);
    EXPECT_EQ(eng::loadedApplication(), app);
    EXPECT_EQ(eng::loadedJavaVm(), eng::javaVm());
}

// The program holds the game: the VM loaded no game library, and the natives were bound by the load hook,
// not found by their JNI names (which nothing exports).
TEST_F(ActivityTest, TheLoadHookBoundTheActivityNativesInTheProgramsOwnGame) {
    EXPECT_EQ(std::string(AppActivityClassName), kActivity);
    EXPECT_EQ(::dlopen("libpanipuri_game.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    for (const char* method : {"callCppMethod", "TimerStart"})
        EXPECT_EQ(::dlsym(RTLD_DEFAULT, jniName(AppActivityClassName, method).c_str()), nullptr) << method;
    EXPECT_EQ(callFloat(kProbe, "callActivityNatives"), 1.0f);
}

// The hook fails, and says why, in a VM whose activity class is missing: the activity's load of the library
// would throw, and the program's start of the VM fails.
TEST_F(ActivityTest, BindingTheNativesFailsWithoutTheActivityClass) {
    std::string error;
    EXPECT_FALSE(eng::bindNatives(eng::javaVm(), "org/panipuri/NoSuchActivity",
                                  {{"TimerStart", "()V", reinterpret_cast<void*>(&::abort)}}, &error));
    EXPECT_NE(error.find("cannot load org/panipuri/NoSuchActivity: java.lang.NoClassDefFoundError"),
              std::string::npos)
        << error;
    EXPECT_FALSE(eng::bindNatives(nullptr, kActivity, {}, &error));
    EXPECT_EQ(error, "no Java VM to bind natives in");
}

TEST_F(ActivityTest, ScaleLevelIsOneUntilTheFactorIsKnown) {
    struct Case {
        double factor, at;
        float expected;
    };
    // The run clock stands at 0 here (no frames run).
    const Case cases[] = {{0.9, 0, 0.9f}, {0.9, 0.5, 1.0f}, {1.25, 0, 1.25f}, {1.0, 0, 1.0f}};
    for (const Case& c : cases) {
        engine_.settings().activityScaleFactor = c.factor;
        engine_.settings().activityScaleFactorAt = c.at;
        EXPECT_EQ(callFloat(kActivity, "getScaleLevel"), c.expected) << c.factor << "@" << c.at;
    }
}

TEST_F(ActivityTest, EveryActivityMethodReturnsAtOnceAndOpensNothing) {
    for (const char* m :
         {"moreGames", "MORE_GAME_BUTTON", "rateUs", "shareApp", "showFullAd", "Game_1_clicked",
          "Game_2_clicked", "Game_3_clicked", "Game_4_clicked", "extiDialog"})
        EXPECT_TRUE(callVoid(kActivity, m)) << m;
    EXPECT_FALSE(eng::takeQuitRequest());  // headless: the exit dialog asks no one
}

// Polls the quit request for up to `seconds`.
bool quitRequestedWithin(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (eng::takeQuitRequest()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(ActivityTest, TheExitDialogQuitsOnlyWhenConfirmed) {
    eng::takeQuitRequest();
    // A recorded window run: HTTP on the fixed clock, and a player to ask.
    engine_.settings().fixedClock = true;
    engine_.settings().playerPresent = true;
    ASSERT_TRUE(callVoid(kProbe, "answerExitNo"));
    ASSERT_TRUE(callVoid(kActivity, "extiDialog"));
    ASSERT_TRUE(exitDialogsClosedWithin(10));
    EXPECT_FALSE(eng::takeQuitRequest());

    ASSERT_TRUE(callVoid(kProbe, "answerExitYes"));
    ASSERT_TRUE(callVoid(kActivity, "extiDialog"));
    EXPECT_TRUE(quitRequestedWithin(10));
    ASSERT_TRUE(exitDialogsClosedWithin(10));
    EXPECT_FALSE(eng::takeQuitRequest());  // taken once
}

TEST_F(ActivityTest, TheGameReachesTheStandInThroughTheBridge) {
    eng::Settings s;
    s.connectivityProbeUrl = "http://127.0.0.1:9/";
    s.activityScaleFactor = 0.9;
    s.activityScaleFactorAt = 1.5;
    eng::Driver game(s);
    game.advance(2.0);
    // The Loading screen polls every frame from 1 s on: 1.0 until 1.5 s, then 0.9 once, and polls no more.
    double firstKnown = -1;
    int polls = 0;
    for (const auto& e : game.events()) {
        if (e.kind == eng::EventKind::Activity && e.text == "getScaleLevel") {
            EXPECT_TRUE(e.flag);
            ++polls;
        }
        if (e.kind == eng::EventKind::Log && e.text == "Get Scale Height 0.900000" && firstKnown < 0)
            firstKnown = e.t;
    }
    EXPECT_GT(polls, 25);
    EXPECT_NEAR(firstKnown, 1.5, 1.0 / 60);
    EXPECT_EQ(game.countLogged("Get Scale Height 0.900000"), 1);
    EXPECT_EQ(scale_view, 0.9f);

    // The back key on the Loading screen opens the exit dialog, which asks no one in a headless run.
    game.back();
    game.step(2);
    ASSERT_NE(lastLookUp(game.engine()), nullptr);
    EXPECT_EQ(lastLookUp(game.engine())->text, "extiDialog");
    EXPECT_TRUE(lastLookUp(game.engine())->flag);
    EXPECT_EQ(game.countLogged("Get Scale Height 0.900000"), 1);
    EXPECT_FALSE(game.ended());
    EXPECT_FALSE(eng::takeQuitRequest());
}

}  // namespace
}  // namespace bridgetest
