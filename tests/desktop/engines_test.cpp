// Engines share nothing: two games played one after the other, or side by side on two threads, each give
// the trace that game gives alone.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/autoplay.h"
#include "desktop/script.h"
#include "desktop/trace.h"
#include "engine/base/event_record.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/host/library_hook.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"

namespace {

struct Game {
    desktop::Script script;
    double endAt;
    uint32_t seed;
};

// Plays `game` headless in an engine of its own and answers its trace, the summary line last.
std::string play(const Game& game) {
    eng::Settings settings;
    settings.connectivityProbeUrl = "http://127.0.0.1:9/";
    settings.language = "en";
    settings.seed = game.seed;
    auto engine = std::make_unique<eng::Engine>(settings);
    engine->setStderrPriority(100);
    std::string trace;
    engine->record().setKeeping(false);
    engine->record().setListener([&trace](const eng::RecordedEvent& e) {
        trace += desktop::traceLine(e);
        trace += '\n';
    });
    eng::Driver driver(std::move(engine));
    desktop::runScript(driver, game.script, game.endAt);
    eng::Engine& e = driver.engine();
    trace += desktop::summaryLine(driver.time(), e.director().frames(), driver.sceneName(), driver.ended(),
                                  e.store().values());
    e.record().setListener(nullptr);
    return trace;
}

Game demoGame() {
    std::ifstream in(std::string(PANIPURI_SOURCE_DIR) + "/desktop/demo.script");
    std::stringstream text;
    text << in.rdbuf();
    Game g;
    std::string error;
    EXPECT_TRUE(desktop::parseScript(text.str(), g.script, error)) << error;
    g.endAt = desktop::naturalEnd(g.script);
    g.seed = 7;
    return g;
}

Game autoplayGame() {
    // The whole game, the Serving stage's random draws included.
    const desktop::Script script = desktop::autoplayScript();
    return {script, desktop::naturalEnd(script), 1};
}

TEST(Engines, TwoGamesOnTwoThreadsEachGiveTheirOwnTrace) {
    // The load hook runs once a process; with it behind us, every engine starts alike.
    eng::runLibraryLoadHookOnce();
    const Game a = autoplayGame();
    const Game b = demoGame();

    // One after the other on this thread, twice: the same trace each time.
    const std::string aAlone = play(a);
    const std::string bAlone = play(b);
    EXPECT_EQ(play(a), aAlone);
    ASSERT_NE(aAlone, bAlone);
    EXPECT_NE(aAlone.find("\"ev\":\"scene\""), std::string::npos);

    // Side by side.
    std::string aBeside, bBeside;
    std::thread first([&] { aBeside = play(a); });
    std::thread second([&] { bBeside = play(b); });
    first.join();
    second.join();
    EXPECT_EQ(aBeside, aAlone);
    EXPECT_EQ(bBeside, bAlone);
}

TEST(Engines, TheRunningEngineIsTheLastMadeOfThoseStandingWhicheverGoesFirst) {
    // Three engines made in order 0, 1, 2, then destroyed in each order: after every destruction the
    // thread's running engine is the newest one still standing, never a destroyed one, and the log writes
    // to its record.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1},
                                                  {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
    ASSERT_EQ(eng::Engine::runningOrNull(), nullptr);
    for (const std::vector<int>& order : orders) {
        std::vector<std::unique_ptr<eng::Engine>> engines;
        for (int i = 0; i < 3; ++i) {
            engines.push_back(std::make_unique<eng::Engine>());
            engines.back()->setStderrPriority(100);
        }
        std::string what = "destroyed in the order";
        for (int i : order) {
            what += ' ';
            what += std::to_string(i);
            engines[i].reset();
            eng::Engine* newest = nullptr;
            for (const auto& e : engines)
                if (e) newest = e.get();
            EXPECT_EQ(eng::Engine::runningOrNull(), newest) << what;
            eng::logAt(eng::kLogDebug, "test", "%s", what.c_str());
            for (const auto& e : engines) {
                if (!e) continue;
                const auto& events = e->record().events();
                const bool last = !events.empty() && events.back().text == what;
                EXPECT_EQ(last, e.get() == newest) << what;
            }
        }
    }
}

}  // namespace
