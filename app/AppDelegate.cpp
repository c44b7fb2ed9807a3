/*
 * Prepares the drawing surface, the stored progress and the first scene at launch, then pauses and
 * resumes the game as the app leaves and returns. The launch steps depend on their order: the view
 * must exist before its design size is set, and the progress is seeded before the loading scene is
 * created.
 */
#include "app/AppDelegate.h"

#include "app/shared_state.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/view.h"
#include "screens/Loading_Screen.h"

GameApplication::GameApplication() = default;
GameApplication::~GameApplication() = default;

void GameApplication::initGLContextAttrs() {
    // RGBA8888 with a 24-bit depth buffer and an 8-bit stencil buffer.
    eng::View::setGLContextAttrs({8, 8, 8, 8, 24, 8});
}

bool GameApplication::applicationDidFinishLaunching() {
    eng::Director& director = eng::Director::instance();
    if (!director.getOpenGLView()) director.setOpenGLView(eng::View::create("Quillwort"));

    // The first run seeds the progress: only the first stage is unlocked.
    if (storedInteger(kKeyFirstRun) != 1) {
        storeInteger(kKeyFirstRun, 1);
        storeInteger(kKeyUnlockedStage, 1);
        storeInteger(kKeyLvl, 1);
    }

    director.setDisplayStats(false);
    // 0.016666668 s is 1/60 s, so the director aims at 60 frames a second.
    director.setAnimationInterval(0.016666668f);
    director.getOpenGLView()->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::EXACT_FIT);
    director.runWithScene(Loading_Screen::createScene());
    return true;
}

// Whatever is paused here needs its counterpart in applicationWillEnterForeground, or it stays
// stopped after the return.
void GameApplication::applicationDidEnterBackground() {
    eng::Director::instance().pause();
    eng::AudioEngine::getInstance()->pauseBackgroundMusic();
    eng::AudioEngine::getInstance()->pauseAllEffects();
}

void GameApplication::applicationWillEnterForeground() {
    eng::Director::instance().resume();
    eng::AudioEngine::getInstance()->resumeBackgroundMusic();
    eng::AudioEngine::getInstance()->resumeAllEffects();
}
