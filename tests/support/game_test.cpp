/*
 * Runs the game under a test and answers what it did. boot() builds an engine from `settings`,
 * links it to the activity double and hands it to the driver; the step functions then move the
 * game's clock. The queries scan the driver's event record afresh on each call and filter it by
 * kind. All of them dereference `driver_`, so boot() comes first, and `settings` and `useActivity`
 * must be set before it.
 */
#include "tests/support/game_test.h"

#include "app/shared_state.h"
#include "engine/base/event_record.h"
#include "engine/engine.h"

namespace gametest {

FakeActivity::FakeActivity()
    : methods_{"getScaleLevel",  "extiDialog",     "moreGames",     "MORE_GAME_BUTTON",
               "rateUs",         "shareApp",       "showFullAd",    "Game_1_clicked",
               "Game_2_clicked", "Game_3_clicked", "Game_4_clicked"} {}

// The signature must match exactly: a float answer for getScaleLevel, void for the rest. A method
// taken out with remove() is absent whatever the signature.
bool FakeActivity::has(const std::string& method, const std::string& signature) const {
    if (!methods_.count(method)) return false;
    return signature == (method == "getScaleLevel" ? "()F" : "()V");
}

float FakeActivity::call(const std::string& method) {
    calls.push_back(method);
    // The clock is the engine's, so boot() must have set `engine`. After reportScale(1.5, 2) this
    // answers 1.0 at 1.9 s and 1.5 from 2.0 s on.
    if (method == "getScaleLevel") return engine->director().runTime() >= at_ ? factor_ : 1.0f;
    return 0;
}

void GameTest::boot() {
    // Without this the old engine would still be alive while the new one is built.
    driver_.reset();
    // Tests never leave this machine: the probe goes to a closed local port unless a test sets a server.
    if (settings.connectivityProbeUrl.empty()) settings.connectivityProbeUrl = "http://127.0.0.1:9/";
    auto engine = std::make_unique<eng::Engine>(settings);
    engine->setActivityDouble(useActivity ? &activity : nullptr);
    // Taken before the move below, which leaves `engine` null but the engine itself at the same
    // address.
    activity.engine = engine.get();
    driver_ = std::make_unique<eng::Driver>(std::move(engine));
}

void GameTest::TearDown() {
    driver_.reset();
}

void GameTest::storeInteger(const char* key, int value) {
    engine().store().setInteger(key, value);
    engine().store().flush();
}

int GameTest::storedInteger(const char* key) const {
    return engine().store().integer(key);
}

eng::Node* GameTest::screenNode() const {
    eng::Scene* scene = engine().director().enteredScene();
    // The null passes through screen<T>(), whose cast then answers null too.
    if (!scene || scene->children().empty()) return nullptr;
    return scene->children().front();
}

std::vector<Sound> GameTest::sounds() const {
    std::vector<Sound> out;
    for (const auto& e : driver_->events())
        if (e.kind == eng::EventKind::Sound) out.push_back({e.t, e.text, e.volume});
    return out;
}

std::vector<std::string> GameTest::soundFiles() const {
    std::vector<std::string> out;
    for (const auto& s : sounds())
        out.push_back(s.file);
    return out;
}

// Calls with the flag unset are left out, unlike in `activity.calls`, which the double fills
// itself.
std::vector<std::string> GameTest::activityCalls() const {
    std::vector<std::string> out;
    for (const auto& e : driver_->events())
        if (e.kind == eng::EventKind::Activity && e.flag) out.push_back(e.text);
    return out;
}

int GameTest::flushes() const {
    int n = 0;
    for (const auto& e : driver_->events())
        if (e.kind == eng::EventKind::Flush) ++n;
    return n;
}

std::vector<std::pair<std::string, long long>> GameTest::storeWrites() const {
    std::vector<std::pair<std::string, long long>> out;
    for (const auto& e : driver_->events())
        if (e.kind == eng::EventKind::Store) out.emplace_back(e.text, e.value);
    return out;
}

double GameTest::timeLogged(const std::string& text) const {
    for (const auto& e : driver_->events())
        if (e.kind == eng::EventKind::Log && e.text == text) return e.t;
    return -1;
}

// bootIntoStage() sets this before it creates the stage's scene.
void GameTest::setStageBeingPlayed(int stage) {
    panipuri_levels = stage;
}

// The limit is game time counted from now: called at 5 s with 30, it gives up at 35 s. It doesn't
// tell why it stopped, so the caller checks sceneName().
void GameTest::stepUntilScene(const std::string& name, double maxSeconds) {
    const double end = game().time() + maxSeconds;
    while (sceneName() != name && game().time() < end && !game().ended())
        game().step();
}

void GameTest::bootToMainScreen() {
    boot();
    stepUntilScene("MainScreen");
    game().advance(1.0);  // the fade from the Loading screen
}

}  // namespace gametest
