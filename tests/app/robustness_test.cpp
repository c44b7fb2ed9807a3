// The game under random input: a seeded monkey taps and drags all over the screen and mostly on the
// buttons, presses keys, sends the app to the background and back and now and then kills and relaunches
// it, for a few minutes of game time. After every frame the game must still be in one piece: one of its
// screens is running, the stored progress is a stage number that never goes down (not even across a
// relaunch), input is never left off for longer than the longest lock a screen uses, and nothing is
// delivered while the app is in the background.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "app/shared_state.h"
#include "engine/base/event_record.h"
#include "engine/input/input_router.h"
#include "engine/scene/button.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/store/store.h"
#include "tests/support/game_test.h"

namespace {

namespace fs = std::filesystem;
using gametest::kFrame;
using namespace std::string_view_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Game time per run; the sanitizer build is several times slower.
constexpr double kRunSeconds = kSanitized ? 180 : 300;
// The longest stretch a screen keeps input off (the Cutting stage's finale: from the mixing to the return
// to the Level screen, 9.5 s), with a frame of slack.
constexpr double kLongestLock = 9.5 + 2 * kFrame;

const std::set<std::string> kScreens = {"Loading_Screen", "MainScreen",   "LevelScreen", "Shopping_view",
                                        "Cutting_view",   "cooking_view", "dress_up"};

struct Point {
    double x, y;
};

// Where the buttons are, in the screen layer's own coordinates, by the screen that shows them (its
// overlays included).
// clang-format off
const std::vector<Point> kMainTargets = {
    {50.542053, 710.273621}, {860, 115}, {733, 581},                // language button, Play, the title
    {70, 60}, {170, 60}, {270, 60}, {370, 60}, {470, 60},           // settings panel, fanned right
    {310, 650}, {510, 650}, {710, 650}, {310, 510}, {510, 510},     // language popup: the languages ...
    {710, 510}, {310, 340}, {510, 340}, {710, 340}, {310, 180}, {510, 180},
    {815, 725},                                                     // ... and its close button
};
const std::vector<Point> kLevelTargets = {
    {670, 382}, {956, 75}, {350, 75}, {81, 698},                    // stage, next, previous, home
    {470, 90}, {590, 90}, {710, 90}, {830, 90},                     // promotion buttons
    {390.858520, 293.398819}, {642.447469, 293.398819},             // Rate-us popup: rate, close
};
const std::vector<Point> kStageTargets = {
    {894, 100}, {794, 100}, {694, 100}, {594, 100}, {494, 100},     // shopping: fanned left
    {50, 720}, {150, 720}, {250, 720}, {350, 720}, {450, 720},      // cutting, cooking: right
    {951, 680}, {951, 580}, {951, 480}, {951, 380}, {951, 280},     // serving: down
};
// clang-format on

const std::vector<Point>& targetsOf(const std::string& scene) {
    static const std::vector<Point> all = [] {
        std::vector<Point> v = kMainTargets;
        v.insert(v.end(), kLevelTargets.begin(), kLevelTargets.end());
        v.insert(v.end(), kStageTargets.begin(), kStageTargets.end());
        return v;
    }();
    if (scene == "MainScreen") return kMainTargets;
    if (scene == "LevelScreen") return kLevelTargets;
    if (scene == "Loading_Screen" || scene.empty()) return all;
    return kStageTargets;
}

// A small generator of our own (splitmix64), so a seed means the same run everywhere. The seed is mixed
// first: neighbouring seeds must not give the same sequence one step apart.
class Dice {
public:
    explicit Dice(uint64_t seed) : state_(mix(seed ^ 0x5DEECE66Dull)) {}
    uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15ull); }
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    double real(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0;
    }
    bool chance(double p) { return real(0, 1) < p; }

private:
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t state_;
};

// One recorded event, as the determinism check compares it.
struct Mark {
    int launch;
    double t;
    eng::EventKind kind;
    std::string text;
    long long value;
    bool operator==(const Mark&) const = default;
};

std::string describe(const Mark& m) {
    static const char* kinds[] = {"scene", "log", "sound", "store", "flush", "activity", "http", "input"};
    std::ostringstream s;
    s << "launch " << m.launch << " t=" << m.t << " " << kinds[static_cast<int>(m.kind)] << " " << m.text
      << " " << m.value;
    return s.str();
}

// What the game starts on; each is played from several seeds.
struct Case {
    const char* name;
    bool removeActivityMethods = false;
    bool noActivity = false;  // no activity at all: every look-up answers "not found"
    // Written into the data folder before the first boot; empty: a fresh install.
    std::string_view storeFile = {};
    // The progress the first boot must show.
    int levelAfterBoot = 1;
    bool noAssets = false;
    float scale = 1.0f;
    double scaleAt = 0;
    // The probe's reply comes this late (past the Loading screen's life when over 10 s).
    double httpLatency = 0;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

constexpr std::string_view kFullProgress = "panipuri-store 1\ntemp=1\npanipuri_level=4\nlvl=1\n"sv;
constexpr std::string_view kRatedProgress =
    "panipuri-store 1\ntemp=1\npanipuri_level=4\nlvl=1\nchack_lock_level=2\n"sv;
// Noise around two well-formed lines: what can be kept is kept.
constexpr std::string_view kGarbledKeepsLines =
    "\x7f\x45LF\x02\x01\x01\n===\npanipuri_level=99999999999999\ntemp=1\n\xff\xfe=3\npanipuri_level=3\n"
    "lvl==2\nset_language=-\n\x01\x02\x03\x04"sv;
// Nothing well-formed: a first run.
constexpr std::string_view kGarbledNothing = "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR temp 1 panipuri_level 4"sv;
// NUL bytes in the middle of what would be good lines.
constexpr std::string_view kGarbledNul = "\x00\x00panipuri_level=4\x00temp=1\x00\n\x00"sv;

class Robustness : public gametest::GameTest {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("panipuri-monkey-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        settings.dataDir = (root_ / "data").string();
    }
    void TearDown() override {
        GameTest::TearDown();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void writeStoreFile(std::string_view contents) {
        std::ofstream out(root_ / "data" / eng::kStoreFileName, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    }
    void pointAssetsAtAnEmptyFolder() {
        fs::create_directories(root_ / "no-assets");
        settings.assetsDir = (root_ / "no-assets").string();
    }

    // Plays `seconds` of game time from `seed` and answers what the game did.
    std::vector<Mark> play(uint32_t seed, double seconds);
    std::set<std::string> visited;
    int launches = 0;
    int firstBootLevel = 0;

private:
    // One frame, then the invariants; false once one has broken.
    bool frame();
    void frames(int n) {
        for (int i = 0; i < n && frame(); ++i) {
        }
    }
    void relaunch();
    void collect();
    void note(const std::string& action);
    void fail(const std::string& what);
    Point onScreen(Point layerPoint) const;
    Point anywhere();
    Point nearTarget();
    Point onSomethingShown();
    void act();

    fs::path root_;
    Dice* dice_ = nullptr;
    std::vector<Mark> marks_;
    size_t seen_ = 0;  // events of this launch already checked
    std::deque<std::string> recent_;
    bool broken_ = false;
    bool background_ = false;
    int highest_ = 0;
    double offFor_ = 0;
};

void Robustness::note(const std::string& action) {
    std::ostringstream s;
    s << "launch " << launches << " t=" << game().time() << " [" << sceneName() << "] " << action;
    recent_.push_back(s.str());
    if (recent_.size() > 25) recent_.pop_front();
}

void Robustness::fail(const std::string& what) {
    if (broken_) return;
    broken_ = true;
    std::string steps;
    for (const auto& r : recent_)
        steps += "  " + r + "\n";
    ADD_FAILURE() << what << " (launch " << launches << ", t=" << game().time() << ")\nlast steps:\n"
                  << steps;
}

// Takes the new events of this launch into the run's record, and checks them.
void Robustness::collect() {
    const auto& events = game().events();
    for (; seen_ < events.size(); ++seen_) {
        const eng::RecordedEvent& e = events[seen_];
        if (e.kind == eng::EventKind::Input && e.flag && background_)
            fail("input delivered while the app is in the background: " + e.text);
        if (e.kind == eng::EventKind::Scene) visited.insert(e.text);
        if (e.kind == eng::EventKind::Scene || e.kind == eng::EventKind::Sound ||
            e.kind == eng::EventKind::Store || e.kind == eng::EventKind::Activity)
            marks_.push_back({launches, e.t, e.kind, e.text,
                              e.kind == eng::EventKind::Sound ? std::llround(e.volume * 1000) : e.value});
    }
}

bool Robustness::frame() {
    if (broken_) return false;
    if (game().ended()) {
        note("the app closed itself");
        relaunch();
        return !broken_;
    }
    game().step();
    collect();

    const std::string name = sceneName();
    if (!game().runningScene() || !kScreens.count(name))
        fail("the running scene is not a screen: '" + name + "'");
    const int level = storedInteger(kKeyUnlockedStage);
    if (level < 1 || level > 4) fail("stored progress out of range: " + std::to_string(level));
    if (level < highest_)
        fail("stored progress went down from " + std::to_string(highest_) + " to " + std::to_string(level));
    highest_ = std::max(highest_, level);

    const bool paused = engine().director().paused();
    if (paused != background_) fail(paused ? "paused in the foreground" : "running in the background");
    if (!paused && !engine().input().enabled()) {
        offFor_ += kFrame;
        if (offFor_ > kLongestLock) fail("input has been off for " + std::to_string(offFor_) + " s");
    } else if (!paused) {
        offFor_ = 0;
    }
    return !broken_;
}

// The player kills the app and starts it again: a new process on the same data folder.
void Robustness::relaunch() {
    collect();
    const int before = storedInteger(kKeyUnlockedStage);
    driver_.reset();
    ++launches;
    seen_ = 0;
    background_ = false;
    offFor_ = 0;
    boot();
    collect();
    const int after = storedInteger(kKeyUnlockedStage);
    if (after != before)
        fail("progress lost over a relaunch: " + std::to_string(before) + " before, " +
             std::to_string(after) + " after");
}

// A design point on the screen where the screen layer's own point shows (the squeeze accounted for).
Point Robustness::onScreen(Point p) const {
    eng::Node* layer = screenNode();
    if (!layer) return p;
    const eng::Point w = layer->localToWorld(eng::Point(static_cast<float>(p.x), static_cast<float>(p.y)));
    return {w.x, w.y};
}

// Fingers stay on the glass.
Point onGlass(Point p) {
    return {std::clamp(p.x, 0.0, 1024.0), std::clamp(p.y, 0.0, 768.0)};
}

Point Robustness::anywhere() {
    return {dice_->real(0, 1024), dice_->real(0, 768)};
}

Point Robustness::nearTarget() {
    const auto& targets = targetsOf(sceneName());
    Point p = onScreen(targets[static_cast<size_t>(dice_->below(static_cast<int>(targets.size())))]);
    // Exactly on the spot now and then: with every picture missing a button is a single point.
    if (!dice_->chance(0.4)) {
        p.x += dice_->real(-25, 25);
        p.y += dice_->real(-25, 25);
    }
    return p;
}

// The centre of a button or picture that the running scene shows now, wherever the screen put it.
Point Robustness::onSomethingShown() {
    std::vector<eng::Node*> shown;
    std::vector<eng::Node*> todo = {game().runningScene()};
    while (!todo.empty()) {
        eng::Node* n = todo.back();
        todo.pop_back();
        if (!n || !n->visible()) continue;
        if (dynamic_cast<eng::Button*>(n) || dynamic_cast<eng::Sprite*>(n)) shown.push_back(n);
        for (eng::Node* child : n->children())
            todo.push_back(child);
    }
    if (shown.empty()) return anywhere();
    eng::Node* n = shown[static_cast<size_t>(dice_->below(static_cast<int>(shown.size())))];
    const eng::Size size = n->size();
    const eng::Point w = n->localToWorld(eng::Point(size.width / 2, size.height / 2));
    return {w.x, w.y};
}

// One step of the monkey: an input, then a pause of a random length.
void Robustness::act() {
    auto point = [&] {
        const int where = dice_->below(100);
        return onGlass(where < 45 ? nearTarget() : where < 70 ? onSomethingShown() : anywhere());
    };
    auto str = [](Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); };
    int busy = 0;  // frames the input needs to be delivered
    const int roll = dice_->below(100);
    if (roll < 55) {
        const Point p = point();
        note("tap " + str(p));
        game().tap(p.x, p.y);
        busy = 2;
    } else if (roll < 65) {
        const Point a = point(), b = dice_->chance(0.5) ? point() : anywhere();
        const double d = dice_->real(0, 1.5);
        note("drag " + str(a) + " -> " + str(b) + " in " + std::to_string(d));
        game().drag(a.x, a.y, b.x, b.y, d);
        busy = static_cast<int>(d / kFrame) + 2;
    } else if (roll < 68) {
        // A finger that goes down, wanders and is cancelled, or is never lifted.
        const Point a = point();
        note("down " + str(a));
        game().down(a.x, a.y);
        frames(1 + dice_->below(20));
        const Point b = anywhere();
        note("move " + str(b));
        game().move(b.x, b.y);
        if (dice_->chance(0.5)) {
            note("cancel");
            game().cancel();
        }
        busy = 1;
    } else if (roll < 71) {
        // A slow frame: the taps made meanwhile all arrive in the next one.
        const int n = 2 + dice_->below(3);
        for (int i = 0; i < n; ++i) {
            const Point p = point();
            note("tap in the same frame " + str(p));
            game().down(p.x, p.y);
            game().up(p.x, p.y);
        }
        busy = 1;
    } else if (roll < 74) {
        note("back key");
        game().back();
        busy = 1;
    } else if (roll < 76) {
        const int code = dice_->below(200);
        note("key " + std::to_string(code));
        game().key(code);
        busy = 1;
    } else if (roll < 81) {
        note("background");
        game().background();
        background_ = true;
        // Input that arrives meanwhile must be dropped.
        const int n = dice_->below(4);
        for (int i = 0; i < n; ++i) {
            if (dice_->chance(0.3)) {
                note("back key in the background");
                game().back();
            } else {
                const Point p = point();
                note("tap in the background " + str(p));
                game().tap(p.x, p.y);
            }
            frames(2 + dice_->below(30));
        }
        frames(dice_->below(600));
        note("foreground");
        game().foreground();
        background_ = false;
    } else if (roll < 82) {
        note("relaunch");
        relaunch();
    } else {
        const int n = dice_->below(240);
        note("wait " + std::to_string(n) + " frames");
        frames(n);
    }
    // Sometimes the next input comes at once, before this one has been delivered.
    const int gap = dice_->chance(0.1) ? 0 : dice_->chance(0.8) ? dice_->below(40) : 40 + dice_->below(200);
    frames(gap < busy && dice_->chance(0.85) ? busy : gap);
}

std::vector<Mark> Robustness::play(uint32_t seed, double seconds) {
    Dice dice(seed);
    dice_ = &dice;
    marks_.clear();
    recent_.clear();
    visited.clear();
    broken_ = false;
    background_ = false;
    launches = 0;
    seen_ = 0;
    offFor_ = 0;
    boot();
    highest_ = firstBootLevel = storedInteger(kKeyUnlockedStage);
    collect();
    // Game time summed over every launch.
    double played = 0;
    while (!broken_ && played < seconds) {
        const double before = game().time();
        const int launchesBefore = launches;
        act();
        played += launches == launchesBefore ? game().time() - before : game().time();
    }
    dice_ = nullptr;
    return marks_;
}

class RandomInput : public Robustness, public ::testing::WithParamInterface<std::tuple<Case, uint32_t>> {};

TEST_P(RandomInput, KeepsTheGameInOnePiece) {
    const auto& [c, seed] = GetParam();
    if (c.removeActivityMethods) {
        const std::set<std::string> methods = activity.methods_;
        for (const auto& m : methods)
            activity.remove(m);
    }
    useActivity = !c.noActivity;
    if (!c.storeFile.empty()) writeStoreFile(c.storeFile);
    if (c.noAssets) pointAssetsAtAnEmptyFolder();
    if (c.scale != 1.0f) activity.reportScale(c.scale, c.scaleAt);
    settings.httpLatency = c.httpLatency;

    play(seed, kRunSeconds);
    EXPECT_EQ(firstBootLevel, c.levelAfterBoot);
    EXPECT_TRUE(visited.count("LevelScreen")) << "the monkey never got past the Main screen";

    if (c.noAssets) {
        // Every picture is missing: every sprite of the screen shown last is empty.
        std::vector<eng::Node*> todo = {game().runningScene()};
        while (!todo.empty()) {
            eng::Node* n = todo.back();
            todo.pop_back();
            if (!n) continue;
            if (dynamic_cast<eng::Sprite*>(n)) {
                EXPECT_EQ(n->size(), eng::Size(0, 0));
            }
            for (eng::Node* child : n->children())
                todo.push_back(child);
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, uint32_t>>& info) {
    return std::string(std::get<0>(info.param).name) + "_seed" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    Monkey, RandomInput,
    ::testing::Combine(
        ::testing::Values(
            Case{.name = "FreshInstall"}, Case{.name = "NoActivityMethods", .removeActivityMethods = true},
            Case{.name = "NoActivity", .noActivity = true},
            Case{.name = "FullProgress", .storeFile = kFullProgress, .levelAfterBoot = 4},
            Case{.name = "RatedNoActivityMethods",
                 .removeActivityMethods = true,
                 .storeFile = kRatedProgress,
                 .levelAfterBoot = 4},
            Case{.name = "GarbledStoreKeepsLines", .storeFile = kGarbledKeepsLines, .levelAfterBoot = 3},
            Case{.name = "GarbledStoreNothing", .storeFile = kGarbledNothing},
            Case{.name = "GarbledStoreNulBytes", .storeFile = kGarbledNul},
            Case{.name = "NoAssets", .storeFile = kFullProgress, .levelAfterBoot = 4, .noAssets = true},
            Case{.name = "ScaleFactor", .scale = 0.9f},
            Case{.name = "ScaleFactorLater",
                 .storeFile = kRatedProgress,
                 .levelAfterBoot = 4,
                 .scale = 0.9f,
                 .scaleAt = 25},
            Case{.name = "ReplyAfterTheLoadingScreen", .httpLatency = 12}),
        ::testing::Range(1u, 11u)),
    caseName);

// A hitch (a slow frame) piles several taps into one frame. The first one on the Level screen asks for
// another screen; the second turns the page, which switches input off until a timer of the Level screen,
// which no longer runs once the screen is being replaced.
struct PiledUpTaps {
    const char* name;
    Point first;  // a tap, or the back key when backKey is set
    const char* leadsTo;
    bool backKey = false;
};

void PrintTo(const PiledUpTaps& c, std::ostream* os) {
    *os << c.name;
}

class TapsPiledUpInOneFrame : public Robustness, public ::testing::WithParamInterface<PiledUpTaps> {};

TEST_P(TapsPiledUpInOneFrame, NeverLeaveInputOff) {
    const PiledUpTaps& c = GetParam();
    bootToMainScreen();
    game().tap(860, 115);  // Play
    stepUntilScene("LevelScreen");
    game().advance(1.5);  // the transition, and the first frames of the screen
    ASSERT_TRUE(engine().input().enabled());
    if (c.backKey) {
        game().back();
    } else {
        game().down(c.first.x, c.first.y);
        game().up(c.first.x, c.first.y);
    }
    game().down(956, 75);  // the next button, in the same frame
    game().up(956, 75);
    game().advance(10);
    EXPECT_EQ(sceneName(), c.leadsTo);
    EXPECT_TRUE(engine().input().enabled()) << "the new screen never gets input again";
}

INSTANTIATE_TEST_SUITE_P(Robustness, TapsPiledUpInOneFrame,
                         ::testing::Values(PiledUpTaps{"StageThenNext", {670, 382}, "Shopping_view"},
                                           PiledUpTaps{"HomeThenNext", {81, 698}, "MainScreen"},
                                           PiledUpTaps{"BackKeyThenNext", {}, "MainScreen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Robustness, SameSeedSameRun) {
    activity.reportScale(0.9f, 12);
    writeStoreFile(kFullProgress);
    const std::vector<Mark> first = play(42, kRunSeconds / 3);
    ASSERT_FALSE(HasFailure());
    driver_.reset();
    writeStoreFile(kFullProgress);
    const std::vector<Mark> second = play(42, kRunSeconds / 3);
    ASSERT_GT(first.size(), 100u);
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i)
        ASSERT_EQ(first[i], second[i])
            << "first difference at " << i << ": " << describe(first[i]) << " vs " << describe(second[i]);
    EXPECT_EQ(first.size(), second.size());
}

}  // namespace
