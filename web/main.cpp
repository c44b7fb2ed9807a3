// panipuri in the browser: the game on the page's canvas, paced by requestAnimationFrame on the same
// fixed-step clock as the window, with the browser's sound, storage, fetch and pointer input.
//
// The page's address may say:
//   ?lang=fr        the device language (otherwise the browser's)
//   ?autoplay       the built-in autoplay, from a first launch; the player's kept progress is left alone
//   ?clock=manual   the game moves only when the page's test interface advances it (window.panipuri)
//   ?seed=N         the game's random seed
//   ?trace          the page keeps the run's trace (window.panipuri.trace(); the autoplay always does)
//   ?record         the page records the player's input as a script the desktop program replays headless
//                   to the same trace (window.panipuri.script())
//   ?renderer=software  the software renderer on a 2D canvas, as where the browser has no WebGL
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/shared_state.h"
#include "desktop/autoplay.h"
#include "desktop/recorder.h"
#include "desktop/script.h"
#include "desktop/trace.h"
#include "engine/audio/audio.h"
#include "engine/backend/web/web_activity.h"
#include "engine/backend/web/web_audio.h"
#include "engine/backend/web/web_canvas.h"
#include "engine/backend/web/web_fetch_transport.h"
#include "engine/backend/web/web_gl_canvas.h"
#include "engine/backend/web/web_picture_codec.h"
#include "engine/backend/web/web_store_keeping.h"
#include "engine/base/event_record.h"
#include "engine/base/fixed_step.h"
#include "engine/base/language.h"
#include "engine/base/log.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/input/input_delivery.h"
#include "engine/render/quad_renderer.h"
#include "engine/render/software_renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/view.h"
#include "engine/store/store.h"

namespace {

constexpr const char* kDataDir = "/data";
constexpr double kTimeEpsilon = 1e-9;
// The main thread's time of this many frames is kept (window.panipuri.frameCost()).
constexpr size_t kCostFrames = 240;
// The page fetches the asset pack's second part while the Loading screen plays (it shows only what the
// first part holds); on a slow network the game waits for it here, just before the Loading screen ends
// (at 10 s), as every later screen draws from it.
constexpr double kPackNeededAt = 9.9;
// The game's eleven languages, by the index the language popup stores (set_language - 1).
constexpr const char* kGameLanguages[] = {"ar", "zh", "en", "fr", "de", "hi", "pt", "ja", "ko", "ru", "es"};

// Tells the page whether the game waits for the rest of the asset pack (it shows the loading bar then).
// clang-format off
EM_JS(void, panipuri_page_waiting, (int waiting), {
    if (Module.panipuriWaiting) Module.panipuriWaiting(waiting !== 0);
});
// clang-format on

// Tells the page the game's language, for its own words and the document's lang.
// clang-format off
EM_JS(void, panipuri_page_language, (const char* code), {
    if (Module.panipuriLanguage) Module.panipuriLanguage(UTF8ToString(code));
});
// clang-format on

// Whether this page holds the store: false when another tab of the game had it first (page.js asks the
// browser's lock before the game starts), and this tab plays without keeping its progress.
// clang-format off
EM_JS(int, panipuri_page_holds_store, (), {
    return Module.panipuriHoldsStore === false ? 0 : 1;
});
// clang-format on

// The address of the page's own probe file: the Loading screen asks the page's own server.
// clang-format off
EM_JS(char*, panipuri_probe_address, (), {
    const address = new URL('probe.txt', window.location.href).href;
    const size = lengthBytesUTF8(address) + 1;
    const out = _malloc(size);
    stringToUTF8(address, out, size);
    return out;
});
// clang-format on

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
    bool packIn = false;  // the asset pack's second part
    bool waiting = false;
    bool shown = false;
    bool endShown = false;
    std::string scene, summary, store, scriptText;
    // Drawing: WebGL through the quad renderer, or the software renderer's frame on a 2D canvas.
    eng::WebGlCanvas gl;
    std::unique_ptr<eng::QuadRenderer> quads;
    std::string language;
    // The run's trace, as the desktop program writes it, when the page keeps it.
    bool keepTrace = false;
    std::string trace;
    std::unique_ptr<desktop::Recorder> recorder;  // with ?record
    std::deque<double> costs;  // milliseconds of the main thread per animation frame that stepped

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
        if (!packIn && driver->time() + kTimeEpsilon >= kPackNeededAt) {
            if (!waiting) panipuri_page_waiting(1);
            waiting = true;
            return false;
        }
        if (activity.takeQuitRequest()) {
            if (recorder) recorder->quit(driver->time());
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
        if (quads) {
            const eng::Size size = gl.matchPage();
            eng::View* view = engine().director().view();
            if (view && view->frameSize() != size) view->setFrameSize(size.width, size.height);
            quads->renderFrame();
        } else {
            eng::SoftwareRenderer& offscreen = engine().offscreen();
            // The canvas keeps its pixels: a frame the same as the one it shows is not put there again.
            if (offscreen.render()) eng::showOnCanvas(offscreen);
        }
        shown = true;
        tellLanguage();
    }

    // The language the page speaks: the one chosen in the game's popup, else the device's when it is one
    // of the game's eleven, else English.
    void tellLanguage() {
        const int stored = engine().store().integer(kKeyLanguage, 0);
        std::string code = "en";
        if (stored >= 1 && stored <= 11) {
            code = kGameLanguages[stored - 1];
        } else {
            const std::string device = eng::deviceLanguageCode(engine().settings());
            for (const char* known : kGameLanguages)
                if (device == known) code = known;
        }
        if (code == language) return;
        language = code;
        panipuri_page_language(code.c_str());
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
    const double started = emscripten_get_now();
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
    if (steps > 0) {
        g.costs.push_back(emscripten_get_now() - started);
        if (g.costs.size() > kCostFrames) g.costs.pop_front();
    }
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

// The asset pack's second part is in the page's file system: the game goes on past the Loading screen.
extern "C" EMSCRIPTEN_KEEPALIVE void panipuri_web_pack_in() {
    if (!page || page->packIn) return;
    page->packIn = true;
    if (page->waiting) panipuri_page_waiting(0);
    page->waiting = false;
}

// The page's exit dialog said yes: the game ends at the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void panipuri_web_quit() {
    if (page) page->activity.requestQuit();
}

extern "C" EMSCRIPTEN_KEEPALIVE void panipuri_web_key(int code) {
    if (page && code > 0) page->pending.push_back({eng::TouchPhase::Began, eng::Point(), code});
}

// The page went out of sight or came back: the app's background and foreground.
extern "C" EMSCRIPTEN_KEEPALIVE void panipuri_web_visibility(int visible) {
    if (!page || page->driver->ended()) return;
    if (page->recorder) page->recorder->appSwitch(page->driver->time(), !visible);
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

// The run's trace so far, one JSON line per event (empty unless the page keeps it).
extern "C" EMSCRIPTEN_KEEPALIVE const char* panipuri_web_trace() {
    return page ? page->trace.c_str() : "";
}

// The player's input so far as a script (empty unless the page records it).
extern "C" EMSCRIPTEN_KEEPALIVE const char* panipuri_web_script() {
    if (!page || !page->recorder) return "";
    page->scriptText = page->recorder->text();
    return page->scriptText.c_str();
}

// How the page draws: "webgl2", "webgl1" or "software".
extern "C" EMSCRIPTEN_KEEPALIVE const char* panipuri_web_renderer() {
    if (!page || !page->quads) return "software";
    return page->gl.version() == 2 ? "webgl2" : "webgl1";
}

// The main thread's mean time of the last frames that stepped the game, in milliseconds.
extern "C" EMSCRIPTEN_KEEPALIVE double panipuri_web_frame_cost() {
    if (!page || page->costs.empty()) return 0;
    double sum = 0;
    for (double c : page->costs)
        sum += c;
    return sum / static_cast<double>(page->costs.size());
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
    {
        char* probe = panipuri_probe_address();
        settings.connectivityProbeUrl = probe ? probe : "probe.txt";
        std::free(probe);
    }
    const std::string seed = eng::pageParameter("seed", &present);
    if (present && !seed.empty())
        settings.seed = static_cast<uint32_t>(std::strtoul(seed.c_str(), nullptr, 10));
    g.manualClock = eng::pageParameter("clock") == "manual";
    bool autoplay = false;
    eng::pageParameter("autoplay", &autoplay);
    eng::pageParameter("trace", &g.keepTrace);
    g.keepTrace = g.keepTrace || autoplay;
    const bool software = eng::pageParameter("renderer") == "software";
    bool recording = false;
    eng::pageParameter("record", &recording);

    // The browser's drivers. The store is kept in the browser's storage, but for the runs below that start
    // from a first launch and keep nothing.
    eng::PlatformDrivers drivers;
    drivers.http = std::make_unique<eng::WebFetchTransport>();
    drivers.pictures = std::make_unique<eng::WebPictureCodec>();
    drivers.audio = std::make_unique<eng::WebAudioBackend>();
    if (autoplay) {
        // A first launch, never kept: the player's own progress stays as it was.
        drivers.storeKeeping = std::make_unique<eng::FileStoreKeeping>();
        g.script = desktop::autoplayScript();
        g.player = std::make_unique<desktop::ScriptPlayer>(g.script);
    } else if (recording) {
        // A recording starts from a first launch, as its headless replay does; the progress is not kept.
        drivers.storeKeeping = std::make_unique<eng::FileStoreKeeping>();
        std::string replay = "panipuri --headless --script FILE --seed " + std::to_string(settings.seed) +
                             " --lang " + eng::deviceLanguageCode(settings) + " --probe-url " +
                             settings.connectivityProbeUrl;
        g.recorder = std::make_unique<desktop::Recorder>(std::vector<std::string>{
            "The input of a panipuri run in the browser, as it reached the game. Replay it with:",
            "  " + replay});
    } else {
        // A second tab reads the progress kept so far but keeps nothing of its own.
        drivers.storeKeeping = std::make_unique<eng::LocalStorageKeeping>(panipuri_page_holds_store() != 0);
    }

    auto engine = std::make_unique<eng::Engine>(settings, std::move(drivers));
    engine->setActivityDouble(&g.activity);
    // The console hears the game's warnings and errors; its info and debug lines go only to the trace.
    engine->setStderrPriority(eng::kLogWarn);
    eng::EventRecord& record = engine->record();
    record.setKeeping(false);
    record.setListener([&g](const eng::RecordedEvent& e) {
        if (g.recorder && e.kind == eng::EventKind::Input) g.recorder->input(e);
        if (g.keepTrace) {
            desktop::appendTraceLine(g.trace, e);
            g.trace += '\n';
        }
    });
    g.driver = std::make_unique<eng::Driver>(std::move(engine));
    g.clock = eng::FixedStep(g.engine().director().frameInterval(), 5);
    if (!software && g.gl.open("#game")) g.quads = std::make_unique<eng::QuadRenderer>(g.engine(), g.gl);

    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
    return 0;
}
