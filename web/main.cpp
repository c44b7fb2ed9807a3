// panipuri in the browser: the game on the page's canvas, paced by requestAnimationFrame on the same
// fixed-step clock as the window, with the browser's sound, storage, fetch and pointer input.
//
// The page's address may say:
//   ?lang=fr        the device language (otherwise the browser's)
//   ?autoplay       the built-in autoplay, from a first launch; the player's kept progress is left alone
//   ?clock=manual   the game moves only when the page's test interface advances it (window.panipuri)
//   ?seed=N         the game's random seed
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "desktop/autoplay.h"
#include "desktop/script.h"
#include "desktop/trace.h"
#include "engine/audio/audio.h"
#include "engine/backend/web/web_activity.h"
#include "engine/backend/web/web_audio.h"
#include "engine/backend/web/web_canvas.h"
#include "engine/backend/web/web_store_keeping.h"
#include "engine/engine.h"
#include "engine/input/input_delivery.h"
#include "engine/platform/event_record.h"
#include "engine/platform/fixed_step.h"
#include "engine/platform/headless_driver.h"
#include "engine/platform/log.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr double kTimeEpsilon = 1e-9;

struct PageInput {
    eng::TouchPhase phase;
    eng::Point pixel;
    int key;  // > 0: a key, no touch
};

// The one game of the page: it lives as long as the page.
struct PageGame {
    eng::WebActivity activity;
    std::unique_ptr<eng::Driver> driver;
    desktop::Script script;
    std::unique_ptr<desktop::ScriptPlayer> player;  // the autoplay
    eng::FixedStep clock;
    std::vector<PageInput> pending;
    double lastMs = -1;
    bool manualClock = false;
    bool keepStore = true;
    bool shown = false;
    bool endShown = false;
    std::string scene, summary, store;

    eng::Engine& engine() const { return driver->engine(); }

    // Queues the page's input of this frame after the autoplay's, in step 1.
    void deliverPageInput() {
        for (const PageInput& in : pending) {
            if (in.key > 0)
                eng::deliverKey(engine(), in.key);
            else
                eng::deliverTouch(engine(), in.phase, in.pixel);
        }
        pending.clear();
    }

    // One frame of the animation interval; false once the game has ended.
    bool stepFrame() {
        if (driver->ended()) return false;
        if (activity.takeQuitRequest()) {
            engine().director().end();
            return false;
        }
        if (player && !player->deliverDue(*driver)) {
            engine().director().end();
            return false;
        }
        driver->stepWith([this] { deliverPageInput(); });
        return !driver->ended();
    }

    void present() {
        eng::SoftwareRenderer& offscreen = engine().offscreen();
        // The canvas keeps its pixels: a frame the same as the one it shows is not put there again.
        if (offscreen.render()) eng::showOnCanvas(offscreen);
        shown = true;
    }

    void noteEnded() {
        if (!driver->ended() || endShown) return;
        endShown = true;
        engine().audio().setBackend(nullptr);
        eng::showGameEnded();
    }
};

PageGame* page = nullptr;

EM_BOOL onAnimationFrame(double nowMs, void*) {
    PageGame& g = *page;
    int steps = 0;
    if (!g.manualClock) {
        const double seconds = g.lastMs < 0 ? 0 : (nowMs - g.lastMs) / 1000;
        g.lastMs = nowMs;
        steps = g.clock.advance(seconds);
        for (int i = 0; i < steps && g.stepFrame(); ++i) {
        }
    }
    if (g.driver->ended()) {
        g.noteEnded();
        return EM_FALSE;
    }
    if (steps > 0 || !g.shown) g.present();
    return EM_TRUE;
}

}  // namespace

// The page's input: a touch phase (0 down, 1 move, 2 up, 3 cancel) at a point of the frame in pixels, top
// left origin; or a key (6, the back key). Delivered in step 1 of the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void panipuri_web_pointer(int phase, double x, double y) {
    if (!page) return;
    static constexpr eng::TouchPhase kPhases[] = {eng::TouchPhase::Began, eng::TouchPhase::Moved,
                                                  eng::TouchPhase::Ended, eng::TouchPhase::Cancelled};
    if (phase < 0 || phase > 3) return;
    page->pending.push_back({kPhases[phase], eng::Point(x, y), 0});
}

extern "C" EMSCRIPTEN_KEEPALIVE void panipuri_web_key(int code) {
    if (page && code > 0) page->pending.push_back({eng::TouchPhase::Began, eng::Point(), code});
}

// The page went out of sight or came back: the app's background and foreground.
extern "C" EMSCRIPTEN_KEEPALIVE void panipuri_web_visibility(int visible) {
    if (!page || page->driver->ended()) return;
    if (visible) {
        page->driver->foreground();
        page->lastMs = -1;  // the time away is not replayed
    } else {
        page->driver->background();
    }
}

// The test interface (window.panipuri in page.js).
// With the manual clock: steps whole frames until the run clock has advanced by `seconds`, draws the last
// one, and answers the run clock.
extern "C" EMSCRIPTEN_KEEPALIVE double panipuri_web_advance(double seconds) {
    if (!page) return 0;
    PageGame& g = *page;
    if (g.manualClock) {
        const double until = g.driver->time() + seconds;
        while (g.driver->time() + kTimeEpsilon < until && g.stepFrame()) {
        }
        if (g.driver->ended())
            g.noteEnded();
        else
            g.present();
    }
    return g.driver->time();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* panipuri_web_scene() {
    if (!page) return "";
    page->scene = page->driver->sceneName();
    return page->scene.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE double panipuri_web_time() {
    return page ? page->driver->time() : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE double panipuri_web_frames() {
    return page ? static_cast<double>(page->engine().director().frames()) : 0;
}

extern "C" EMSCRIPTEN_KEEPALIVE int panipuri_web_ended() {
    return page && page->driver->ended() ? 1 : 0;
}

// The program's summary line, as the desktop program prints it: time, frames, scene, ended, store.
extern "C" EMSCRIPTEN_KEEPALIVE const char* panipuri_web_store() {
    if (!page) return "";
    eng::Engine& e = page->engine();
    page->summary =
        desktop::summaryLine(page->driver->time(), e.director().frames(), page->driver->sceneName(),
                             page->driver->ended(), e.store().values());
    return page->summary.c_str();
}

int main() {
    page = new PageGame();
    PageGame& g = *page;

    eng::Settings settings;
    // The page runs on the real clock, with a person in front of it.
    settings.fixedClock = false;
    settings.playerPresent = true;
    settings.dataDir = kDataDir;
    settings.assetsDir = "/assets";
    bool present = false;
    settings.language = eng::pageParameter("lang", &present);
    if (!present || settings.language.empty()) settings.language = eng::browserLanguage();
    // The Loading screen's connectivity probe asks the page's own server.
    settings.probeUrl = "probe.txt";
    const std::string seed = eng::pageParameter("seed", &present);
    if (present && !seed.empty())
        settings.seed = static_cast<uint32_t>(std::strtoul(seed.c_str(), nullptr, 10));
    g.manualClock = eng::pageParameter("clock") == "manual";
    bool autoplay = false;
    eng::pageParameter("autoplay", &autoplay);

    if (autoplay) {
        // A first launch, never kept: the player's own progress stays as it was.
        g.keepStore = false;
        g.script = desktop::autoplayScript();
        g.player = std::make_unique<desktop::ScriptPlayer>(g.script);
    } else {
        eng::restoreKeptStore(std::string(kDataDir) + "/" + eng::kStoreFileName);
    }

    auto engine = std::make_unique<eng::Engine>(settings);
    engine->setActivityDouble(&g.activity);
    eng::EventRecord& record = engine->record();
    record.setKeeping(false);
    eng::Engine* game = engine.get();
    record.setListener([&g, game](const eng::RecordedEvent& e) {
        if (e.kind == eng::EventKind::Flush && e.flag && g.keepStore)
            eng::keepStoreFile(game->store().filePath());
    });
    g.driver = std::make_unique<eng::Driver>(std::move(engine));
    g.engine().audio().setBackend(std::make_unique<eng::WebAudioBackend>());
    g.clock = eng::FixedStep(g.engine().director().frameInterval(), 5);

    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    return 0;
}
