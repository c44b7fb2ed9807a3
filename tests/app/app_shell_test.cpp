/*
 * Drives the game through the GameTest fixture in game time and checks what surrounds the stages:
 * first-run seeding of the store, pausing and resuming, the vertical squeeze of a screen, calls to
 * the activity, and the ways out of the screens. A test usually adjusts the settings or the
 * activity, calls boot(), steps or advances frames, then compares the recorded events, sounds,
 * store values and activity calls. Dropping driver_ and booting again on the same data folder
 * plays a relaunch. Table tests read one row through GetParam(), and scale_view and
 * PlainScreen::startScaleY are shared state that outlives a single screen.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/admob_helper.h"
#include "app/scene_scaffold.h"
#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/engine.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"
#include "engine/store/store.h"
#include "levels/level_screen.h"
#include "screens/baby_setting_panel.h"
#include "screens/language_selection.h"
#include "screens/loading_screen.h"
#include "screens/main_screen.h"
#include "screens/rate_us_popup.h"
#include "screens/setting_playarea.h"
#include "stages/cooking/cooking_view.h"
#include "stages/cutting/cutting_view.h"
#include "stages/serving/dress_up.h"
#include "stages/shopping/shopping_view.h"
#include "tests/support/game_test.h"

namespace {

using gametest::GameTest;
using gametest::kFrame;

// ---- start-up ---------------------------------------------------------------------------------------

TEST_F(GameTest, FirstLaunchSeedsTheProgressWithAFlushAfterEachWrite) {
    boot();
    EXPECT_EQ(storeWrites(), (std::vector<std::pair<std::string, long long>>{
                                 {"temp", 1}, {"panipuri_level", 1}, {"lvl", 1}}));
    EXPECT_EQ(flushes(), 3);
    auto& events = game().events();
    // Write, flush, write, flush, write, flush.
    std::vector<eng::EventKind> kinds;
    // Other kinds, such as logs and scene changes, may fall in between, so they are left out and
    // just the order of writes and flushes is compared.
    for (const auto& e : events)
        if (e.kind == eng::EventKind::Store || e.kind == eng::EventKind::Flush) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<eng::EventKind>{eng::EventKind::Store, eng::EventKind::Flush,
                                                  eng::EventKind::Store, eng::EventKind::Flush,
                                                  eng::EventKind::Store, eng::EventKind::Flush}));
    EXPECT_EQ(sceneName(), "Loading_Screen");
    EXPECT_EQ(engine().director().view()->name(), "Quillwort");
    EXPECT_EQ(engine().director().surfaceFormat(), (eng::SurfaceFormat{8, 8, 8, 8, 24, 8}));
    EXPECT_FALSE(engine().director().frameStatsShown());
    EXPECT_FLOAT_EQ(engine().director().frameInterval(), 0.016666668f);
    EXPECT_EQ(engine().director().windowSize(), eng::Size(1024, 768));
    EXPECT_EQ(engine().director().view()->fit(), eng::Fit::Stretch);
}

// The pair holds the stored marker and whether the next launch is expected to seed the progress
// again.
class FirstRunMarker : public GameTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(FirstRunMarker, OnlyAStoredOneCountsAsSeeded) {
    const auto [temp, seeds] = GetParam();
    // A first boot makes the data folder; then the marker and some progress are stored in it.
    settings.dataDir =
        (std::filesystem::temp_directory_path() / ("panipuri-firstrun-" + std::to_string(temp))).string();
    // A folder left by an interrupted run would already hold a store, and the first boot would
    // then not be a first launch.
    std::filesystem::remove_all(settings.dataDir);
    boot();
    storeInteger("temp", temp);
    // Seeding writes 1, so a 3 makes the outcome visible: it survives when the marker counts and
    // falls back to 1 when the launch seeds again.
    storeInteger("panipuri_level", 3);
    // Ends the first launch, so the second boot has to take its values from the data folder and
    // not from memory.
    driver_.reset();
    boot();
    // With temp 1 nothing is written and the level stays 3. With temp 0 or 2 the launch writes its
    // seeds, so the level drops to 1 and temp ends as 1 as well.
    EXPECT_EQ(storeWrites().empty(), !seeds);
    EXPECT_EQ(storedInteger("panipuri_level"), seeds ? 1 : 3);
    EXPECT_EQ(storedInteger("temp"), 1);
    std::filesystem::remove_all(settings.dataDir);
}

INSTANTIATE_TEST_SUITE_P(StoredTemp, FirstRunMarker,
                         ::testing::Values(std::make_pair(1, false), std::make_pair(0, true),
                                           std::make_pair(2, true)));

// A store whose first-run marker line is garbled (or lost) but whose progress is readable keeps the
// progress; a store with nothing readable starts afresh.
struct DamagedStore {
    const char* name;
    const char* lines;  // after the header
    int level;          // "panipuri_level" after the launch
    int lvl;
};

class FirstRunDamagedStore : public GameTest, public ::testing::WithParamInterface<DamagedStore> {};

// Boots twice on a hand-written store: the first launch has to repair the marker without losing a
// readable level, the second has to find that repair on disk.
TEST_P(FirstRunDamagedStore, KeepsTheReadableProgress) {
    const DamagedStore& c = GetParam();
    settings.dataDir =
        (std::filesystem::temp_directory_path() / ("panipuri-damaged-" + std::string(c.name))).string();
    std::filesystem::remove_all(settings.dataDir);
    std::filesystem::create_directories(settings.dataDir);
    {
        // Binary mode keeps the control and high bytes of the rows as they are, and the enclosing
        // block closes the file before boot() reads it.
        std::ofstream out(settings.dataDir + "/panipuri.store", std::ios::binary);
        out << "panipuri-store 1\n" << c.lines;
    }
    boot();
    EXPECT_EQ(storedInteger("temp"), 1);
    EXPECT_EQ(storedInteger("panipuri_level"), c.level);
    EXPECT_EQ(storedInteger("lvl"), c.lvl);
    // What was saved is what the next launch finds.
    driver_.reset();
    boot();
    // No write at all means the marker restored by the first launch was saved; had it been lost,
    // this launch would have had to write it again.
    EXPECT_TRUE(storeWrites().empty());
    EXPECT_EQ(storedInteger("panipuri_level"), c.level);
    std::filesystem::remove_all(settings.dataDir);
}

// The first three rows have a damaged or absent marker but a readable level, which must stay at 4,
// 3 and 2. In the last two no level can be read, so the seed value 1 is expected. Where lvl is
// absent it must come out as 1.
INSTANTIATE_TEST_SUITE_P(
    Stores, FirstRunDamagedStore,
    ::testing::Values(DamagedStore{"GarbledMarker", "te\x01mp=1\npanipuri_level=4\nlvl=1\n", 4, 1},
                      DamagedStore{"MarkerValueCut", "temp=\npanipuri_level=3\n", 3, 1},
                      DamagedStore{"OnlyTheLevelLeft", "panipuri_level=2\n", 2, 1},
                      DamagedStore{"NothingReadable", "\xff\xfe\x01\n", 1, 1},
                      DamagedStore{"LevelGarbledToo", "temp=x\npanipuri_level=four\n", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- background and foreground -------------------------------------------------------------------------

// Notes every audio call, with whether the director was paused at that moment.
class RecordingAudio : public eng::AudioBackend {
public:
    // Both pointers are borrowed: the list belongs to the test and the engine to the fixture.
    std::vector<std::string>* calls;
    const eng::Engine* engine;
    RecordingAudio(std::vector<std::string>* c, const eng::Engine& e) : calls(c), engine(&e) {}
    // The suffix is taken at the moment of the call, which turns the order between pausing the
    // director and pausing the audio into something a plain string comparison can check.
    void note(const char* what) {
        calls->push_back(std::string(what) + (engine->director().paused() ? "(paused)" : "(running)"));
    }
    // Playing, stopping and volume calls leave no note, so ordinary sounds of the running screen
    // cannot disturb the exact list expected later.
    void play(unsigned, const std::string&, bool, float, float, float) override {}
    void stop(unsigned) override {}
    void playMusic(const std::string&, bool) override {}
    void setEffectVolume(float) override {}
    void setMusicVolume(float) override {}
    void pauseMusic() override { note("pauseMusic"); }
    void resumeMusic() override { note("resumeMusic"); }
    void pauseEffects() override { note("pauseEffects"); }
    void resumeEffects() override { note("resumeEffects"); }
};

TEST_F(GameTest, BackgroundPausesAndForegroundResumesInOrderAndTimeStandsStill) {
    boot();
    std::vector<std::string> calls;
    engine().audio().setBackend(std::make_unique<RecordingAudio>(&calls, engine()));
    game().advance(1.0);
    eng::Node* probe = eng::newNode(engine());
    screenNode()->add(probe);
    // 200 units in 2 s: the 0.5 s before the pause covers about 50, and the 1.5 s after it must
    // cover the rest. Time leaking in from the background would show as a jump.
    probe->run(eng::moveBy(2.0, {200, 0}));
    game().advance(0.5);
    const double x = probe->x();

    game().background();
    EXPECT_TRUE(engine().director().paused());
    game().advance(20);  // far past the Loading screen's 10 s: nothing moves on
    EXPECT_EQ(sceneName(), "Loading_Screen");
    // Exact equality is intended, since not even one frame of movement may happen while paused.
    EXPECT_EQ(probe->x(), x);
    game().foreground();
    // The director is already paused when the audio is told to pause, and already running again
    // when the audio resumes; music comes before effects both times.
    EXPECT_EQ(calls, (std::vector<std::string>{"pauseMusic(paused)", "pauseEffects(paused)",
                                               "resumeMusic(running)", "resumeEffects(running)"}));
    game().advance(1.5);
    EXPECT_NEAR(probe->x(), 200, 1e-6);
    // The screen leaves after 10 s of its own time: 1.5 before the pause, 1.5 after it, 7 more.
    game().advance(7 - 2 * kFrame);
    EXPECT_EQ(sceneName(), "Loading_Screen");
    // The previous advance stopped two frames short of the 10 s, so three more end one frame past
    // it. The margin absorbs rounding in the summed frame times.
    game().advance(3 * kFrame);
    EXPECT_EQ(sceneName(), "MainScreen");
}

// ---- view-scale adaptation ------------------------------------------------------------------------------

// A screen with nothing but the adaptation.
class PlainScreen : public Screen<PlainScreen> {
public:
    static constexpr ScreenTraits kTraits{"PlainScreen", 0, 0, BackKey::None};
    // Static because createScene() takes nothing but the engine; a test has to set it before
    // creating the scene, as init() reads it.
    static inline double startScaleY = 1.0;
    bool init() override {
        if (!Layer::init()) return false;
        setAnchor({0.5, 1.0});
        setScale(1.0, startScaleY);
        // Started after setScale(), because the adaptation squeezes a layer only if its vertical
        // scale is 1 when it runs.
        startViewScaleAdaptation();
        return true;
    }
};

// One row of the squeeze table. The factor reaches the screen only if the activity has the method,
// and it changes the layer only if the layer starts at scale 1.
struct AdaptationCase {
    const char* name;
    float factor;         // what getScaleLevel reports from `at` on
    double at;            // seconds after the screen is created
    bool hasMethod;       // the activity has getScaleLevel
    double startScaleY;   // the layer's vertical scale when view_scale first runs
    double wantScaleY;    // after 2 s
    bool wantsContinues;  // "continues call= %f" logged
};

class ViewScale : public GameTest, public ::testing::WithParamInterface<AdaptationCase> {};

TEST_P(ViewScale, SqueezesOnceTheFactorIsKnown) {
    const AdaptationCase c = GetParam();
    if (!c.hasMethod) activity.remove("getScaleLevel");
    boot();
    game().step(1);
    // The time is absolute game time, so an offset of -1 lies in the past and the factor is there
    // from the first query, while 0.5 makes it appear after the polling has begun.
    activity.reportScale(c.factor, game().time() + c.at);
    PlainScreen::startScaleY = c.startScaleY;
    engine().director().switchTo(PlainScreen::createScene(engine()));
    // Taken after the switch, so that log lines from the start-up are not counted for this screen.
    const size_t eventsBefore = game().events().size();
    game().advance(2.0);
    auto* screen = this->screen<PlainScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_NEAR(screen->scaleY(), c.wantScaleY, 1e-6);
    EXPECT_DOUBLE_EQ(screen->scaleX(), 1.0);
    int continues = 0, heights = 0, squeezes = 0;
    for (size_t i = eventsBefore; i < game().events().size(); ++i) {
        const auto& e = game().events()[i];
        if (e.kind != eng::EventKind::Log) continue;
        // rfind with position 0 matches only at the start of the text, and the comparison adds 0
        // or 1 to the count.
        continues += e.text.rfind("continues call=", 0) == 0;
        heights += e.text.rfind("Get Scale Height", 0) == 0;
        squeezes += e.text.rfind("kelbor_VIEW_SCALE=", 0) == 0;
    }
    EXPECT_EQ(continues > 0, c.wantsContinues);
    EXPECT_EQ(heights, c.hasMethod ? continues : 0);  // the bridge logs only when the method is there
    // One squeeze is expected when the layer starts at 1 and ends elsewhere, as in 1.0 to 0.9. A
    // layer starting at 0.5 stays there and logs none, and neither does one whose factor remains
    // 1.
    EXPECT_EQ(squeezes, c.startScaleY == 1.0 && c.wantScaleY != 1.0 ? 1 : 0);
    // The value is static, so without the reset the next test to create a PlainScreen would
    // inherit this row's scale.
    PlainScreen::startScaleY = 1.0;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewScale,
    ::testing::Values(AdaptationCase{"known_from_the_start", 0.9f, -1, true, 1.0, 0.9, true},
                      AdaptationCase{"reported_after_some_frames", 0.8f, 0.5, true, 1.0, 0.8, true},
                      AdaptationCase{"never_reported", 1.0f, 0, true, 1.0, 1.0, true},
                      AdaptationCase{"layer_not_at_scale_one", 0.9f, -1, true, 0.5, 0.5, true},
                      AdaptationCase{"activity_without_the_method", 0.9f, 0, false, 1.0, 1.0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, AKnownFactorSqueezesANewScreenWithinItsFirstFourFrames) {
    boot();
    // Setting the shared factor directly stands for a value learnt by an earlier screen. The new
    // screen then takes the "not zero" path once and never enters the polling that logs
    // "continues".
    scale_view = 0.9f;
    engine().director().switchTo(PlainScreen::createScene(engine()));
    game().step(1);  // the scene enters
    game().step(4);
    EXPECT_NEAR(screen<PlainScreen>()->scaleY(), 0.9, 1e-6);
    EXPECT_EQ(countLogged("not zero call= 0.900000"), 1);
    EXPECT_EQ(countLogged("continues call= 0.900000"), 0);
}

TEST_F(GameTest, PollingGoesOnEveryFrameWhileTheFactorIsUnknown) {
    boot();
    activity.reportScale(1.0f);
    engine().director().switchTo(PlainScreen::createScene(engine()));
    game().step(2);  // enters, then delay_5_second
    // The baseline is taken once polling is under way, so the difference over 60 frames must be
    // exactly 60, one query per frame.
    const int before = countLogged("continues call= 1.000000");
    game().step(60);
    EXPECT_EQ(countLogged("continues call= 1.000000") - before, 60);
}

// ---- activity calls ------------------------------------------------------------------------------------

TEST_F(GameTest, FullScreenAdIsLoggedEvenWithoutTheMethod) {
    activity.remove("showFullAd");
    boot();
    const int before = countLogged("Android full screen called");
    AdmobHelper::showAdFullScreen();
    EXPECT_EQ(countLogged("Android full screen called"), before + 1);
    EXPECT_EQ(std::count(activity.calls.begin(), activity.calls.end(), "showFullAd"), 0);
    AdmobHelper::rateUs();
    AdmobHelper::Game_3_clicked();
    // The whole list is compared, so these two calls must be the only ones recorded since boot, in
    // this order, and the removed method must leave no entry.
    EXPECT_EQ(activity.calls, (std::vector<std::string>{"rateUs", "Game_3_clicked"}));
}

TEST_F(GameTest, WithoutAnActivityEveryCallIsANoOp) {
    // Must be set before boot(), so that the game starts without an activity.
    useActivity = false;
    boot();
    AdmobHelper::getScale_View();
    AdmobHelper::exitDialog();
    // With nobody to answer, the factor keeps its neutral value 1, and the height line is not
    // logged because no method was found.
    EXPECT_EQ(scale_view, 1.0f);
    EXPECT_EQ(countLogged("Get Scale Height 1.000000"), 0);
    EXPECT_TRUE(activityCalls().empty());
}

// ---- the scaffold of every class ----------------------------------------------------------------------

struct BackCase {
    const char* name;
    // A plain function pointer lets a screen's own createScene and the sceneOf wrapper for
    // overlays share one table.
    eng::Scene* (*make)(eng::Engine&);
    const char* wantScene;  // what runs after the back key and 2 s (the screen itself when it stays)
    bool wantsExitDialog;
    bool wantsLog;  // "You pressed back button"
    bool wantsEnd;
};

template <class T>
eng::Scene* sceneOf(eng::Engine& engine) {
    // The overlays are layers: put one alone in a scene to press its back key.
    eng::Scene* scene = eng::newScene(engine);
    scene->add(T::create(engine));
    return scene;
}

class BackKeyTable : public GameTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(BackKeyTable, EachScreenDoesItsBackAction) {
    const BackCase c = GetParam();
    boot();
    game().step(1);
    engine().director().switchTo(c.make(engine()));
    game().advance(1.5);
    auto* screen = dynamic_cast<ScreenLayer*>(screenNode());
    ASSERT_NE(screen, nullptr);
    // Calls recorded during start-up and while the screen was entered must not count towards the
    // back key.
    activity.calls.clear();
    const int logsBefore = countLogged("You pressed back button");
    // Pressed before the real back key on purpose: if it had any effect, the dialog or the log
    // line would be counted twice and the exact counts below would fail.
    screen->keyUp(eng::KeyCode::Other);  // any other key does nothing
    screen->keyUp(eng::KeyCode::Back);
    game().advance(2.0);
    EXPECT_EQ(sceneName(), c.wantScene);
    // The name must match the recorded call letter for letter, with the spelling used here.
    EXPECT_EQ(std::count(activity.calls.begin(), activity.calls.end(), "extiDialog"),
              c.wantsExitDialog ? 1 : 0);
    EXPECT_EQ(countLogged("You pressed back button") - logsBefore, c.wantsLog ? 1 : 0);
    EXPECT_EQ(game().ended(), c.wantsEnd);
}

// Loading_Screen and MainScreen stay and ask for the exit dialog, LevelScreen goes to MainScreen,
// and three stages go back to LevelScreen. Shopping_view is the one row that ends the app, in line
// with BackKey::CloseApp in its traits. Of the overlays, only the rating popup leads to another
// screen.
INSTANTIATE_TEST_SUITE_P(
    EveryClass, BackKeyTable,
    ::testing::Values(
        BackCase{"Loading_Screen", &Loading_Screen::createScene, "Loading_Screen", true, true, false},
        BackCase{"MainScreen", &MainScreen::createScene, "MainScreen", true, false, false},
        BackCase{"LevelScreen", &LevelScreen::createScene, "MainScreen", false, false, false},
        BackCase{"Shopping_view", &Shopping_view::createScene, "Shopping_view", false, false, true},
        BackCase{"Cutting_view", &Cutting_view::createScene, "LevelScreen", false, false, false},
        BackCase{"cooking_view", &cooking_view::createScene, "LevelScreen", false, false, false},
        BackCase{"dress_up", &dress_up::createScene, "LevelScreen", false, false, false},
        BackCase{"Rate_Us_Popup_screen", &sceneOf<Rate_Us_Popup_screen>, "MainScreen", false, true, false},
        BackCase{"LanguageSelection", &sceneOf<LanguageSelection>, "LanguageSelection", false, false, false},
        BackCase{"Baby_setting_panel", &sceneOf<Baby_setting_panel>, "Baby_setting_panel", false, false,
                 false},
        BackCase{"Setting_Playarea", &sceneOf<Setting_Playarea>, "Setting_Playarea", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct LevelReturnCase {
    const char* name;
    eng::Scene* (*make)(eng::Engine&);
    eng::TransitionKind transition;
    bool wantsSound;  // "Particle_sound.mp3" before the transition
};

class GotoLevel : public GameTest, public ::testing::WithParamInterface<LevelReturnCase> {};

// Calls goto_level directly instead of playing the stage to its end, then checks the input state,
// the target, the kind of transition and the sound.
TEST_P(GotoLevel, SwitchesInputOnAndReturnsThroughTheStagesTransition) {
    const LevelReturnCase c = GetParam();
    boot();
    game().step(1);
    engine().director().switchTo(c.make(engine()));
    game().step(2);
    auto* stage = dynamic_cast<ScreenLayer*>(screenNode());
    ASSERT_NE(stage, nullptr);
    const size_t soundsBefore = sounds().size();
    engine().input().setEnabled(true);  // on already: still fine
    stage->goto_level(0);
    EXPECT_TRUE(engine().input().enabled());
    game().step(1);
    // The new scene's name is expected after a single frame, while the transition may still be
    // drawing; its end is checked a second later.
    EXPECT_EQ(sceneName(), "LevelScreen");
    EXPECT_EQ(engine().director().transitionKind(), c.transition);
    // The size test comes first so that the index is read only if a new sound exists. With 3
    // sounds before the call, entry 3 is the first new one.
    EXPECT_EQ(sounds().size() - soundsBefore >= 1 && sounds()[soundsBefore].file == "Particle_sound.mp3",
              c.wantsSound);
    game().advance(1.0);
    EXPECT_FALSE(engine().director().inTransition());
}

INSTANTIATE_TEST_SUITE_P(Stages, GotoLevel,
                         ::testing::Values(LevelReturnCase{"Cutting_view", &Cutting_view::createScene,
                                                           eng::TransitionKind::ThroughBlack, false},
                                           LevelReturnCase{"cooking_view", &cooking_view::createScene,
                                                           eng::TransitionKind::Blend, true},
                                           LevelReturnCase{"dress_up", &dress_up::createScene,
                                                           eng::TransitionKind::TilesTopDown, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, TheBackKeyDoesNothingWhileInputIsOff) {
    boot();
    game().step(1);
    engine().input().setEnabled(false);
    activity.calls.clear();
    game().back();
    game().advance(1.0);
    // Calls other than the dialog are allowed here. The emptiness test has to come first, because
    // back() on an empty vector is undefined.
    EXPECT_TRUE(activity.calls.empty() || activity.calls.back() != "extiDialog");
    EXPECT_EQ(countLogged("You pressed back button"), 0);
    engine().input().setEnabled(true);
    game().back();
    game().step(1);
    // Exactly one line, not two: the key pressed while input was off is dropped, not kept and
    // delivered once input returns.
    EXPECT_EQ(countLogged("You pressed back button"), 1);
}

// A screen whose creation fails.
struct Failing : Screen<Failing> {
    static constexpr ScreenTraits kTraits{"Failing"};
    bool init() override { return false; }
};

// A failed init() makes create() answer null, yet createScene() still returns a scene. It has to
// be empty, which shows that the null layer was not added as a child.
TEST_F(GameTest, CreateFailingAddsNoLayerToTheScene) {
    boot();
    EXPECT_EQ(Failing::create(engine()), nullptr);
    eng::Scene* scene = Failing::createScene(engine());
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->children().empty());
}

}  // namespace
