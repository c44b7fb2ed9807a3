#include "app/game_application.h"

#include <memory>
#include "app/shared_state.h"

#include "engine/audio/audio.h"
#include "engine/engine.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"
#include "engine/store/store.h"
#include "screens/loading_screen.h"

GameApplication::GameApplication() = default;
GameApplication::~GameApplication() = default;

void GameApplication::chooseSurface(eng::Engine& engine) {
    // RGBA8888 with a 24-bit depth buffer and an 8-bit stencil buffer.
    engine.director().setSurfaceFormat({8, 8, 8, 8, 24, 8});
}

bool GameApplication::launched(eng::Engine& engine) {
    startSharedState();
    eng::Director& director = engine.director();
    if (!director.view()) director.setView(std::make_unique<eng::View>("Quillwort"));

    // The first run seeds the progress: only the first stage is unlocked. A store that lost only its
    // marker (a garbled line) but still holds the unlocked stage is no first run: its progress is kept.
    eng::Store& store = engine.store();
    if (store.integer(kKeyFirstRun) != 1) {
        const auto& stored = store.values();
        const bool onlyMarkerLost = !stored.count(kKeyFirstRun) && stored.count(kKeyUnlockedStage) &&
                                    store.integer(kKeyUnlockedStage) >= kStageShopping;
        const bool lvlKept = onlyMarkerLost && stored.count(kKeyLvl);
        storeInteger(store, kKeyFirstRun, 1);
        if (!onlyMarkerLost) storeInteger(store, kKeyUnlockedStage, 1);
        if (!lvlKept) storeInteger(store, kKeyLvl, 1);
    }

    director.showFrameStats(false);
    director.setFrameInterval(0.016666668f);
    director.view()->setDesignSize(1024, 768, eng::Fit::Stretch);
    director.startWith(Loading_Screen::createScene(engine));
    return true;
}

void GameApplication::wentToBackground(eng::Engine& engine) {
    engine.director().pause();
    engine.audio().pauseMusic();
    engine.audio().pauseEffects();
}

void GameApplication::cameToForeground(eng::Engine& engine) {
    engine.director().resume();
    engine.audio().resumeMusic();
    engine.audio().resumeEffects();
}
