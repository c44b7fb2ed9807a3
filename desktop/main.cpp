// panipuri: plays the game in a window, or headless on the fixed clock, from a script or by itself, with a
// trace, screenshots, a recording of the input and a summary.
//
// Everything the user gave is read and checked first (options, then the whole script, then whether the
// window opens); only then does the game boot, so a refused command line never touches a data folder.
#include <stdlib.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#ifdef PANIPURI_HAVE_STAND_IN
#include "desktop/java/stand_in_activity.h"
#endif
#include "desktop/autoplay.h"
#include "desktop/options.h"
#include "desktop/recorder.h"
#include "desktop/screenshots.h"
#include "desktop/script.h"
#include "desktop/trace.h"
#include "desktop/window.h"
#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/base/settings.h"
#include "engine/driver/headless_driver.h"
#include "engine/driver/platform_drivers.h"
#include "engine/engine.h"
#include "engine/host/jvm.h"
#include "engine/scene/director.h"
#include "engine/store/store.h"

namespace {

constexpr int kExitFailed = 1;

void complain(const std::string& message) {
    std::fprintf(stderr, "panipuri: %s\n", message.c_str());
}

// The allocator's settings for a process that draws screenshots: a framebuffer is 3 MB and a decoded picture
// up to as much, made and let go of at every screenshot and scene change. glibc would raise its threshold
// for mapping a block of its own after the first such block is freed, and keep every later one in the heap,
// which then stays as large as its largest moment; a fixed threshold gives them back to the system when they
// go. The worker threads (the screenshot writer, the band pool, HTTP) share one more arena instead of each
// getting its own.
void setAllocatorLimits() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}

int refuse(const std::string& message) {
    complain(message);
    std::fprintf(stderr, "Try \"panipuri --help\".\n");
    return desktop::kExitUsage;
}

// Starts the embedded Java VM with the stand-in activity. Loading the activity loads the game library
// through the VM, which runs the library-load hook with the VM; without a VM the driver runs the hook.
bool startJavaVm(std::string& why) {
#ifdef PANIPURI_HAVE_STAND_IN
    return desktop::startStandInActivity(&why);
#else
    why = "this build has no stand-in activity";
    return false;
#endif
}

// The options a replay of a recording needs to play the same.
std::vector<std::string> recordingHeader(const desktop::Options& o) {
    std::string replay = "panipuri --headless --script FILE --seed " + std::to_string(o.seed);
    if (!o.lang.empty()) replay += " --lang " + o.lang;
    if (!o.probeUrl.empty()) replay += " --probe-url " + o.probeUrl;
    if (o.scaleFactor != 1.0 || o.scaleFactorAt != 0)
        replay += " --scale-factor " + desktop::scriptNumber(o.scaleFactor) + "@" +
                  desktop::scriptNumber(o.scaleFactorAt);
    if (o.noJvm) replay += " --no-jvm";
    if (!o.dataDir.empty()) replay += " (the run started from the store in " + o.dataDir + ")";
    return {"The input of a panipuri run, as it reached the game. Replay it with:", "  " + replay};
}

// A folder of the program's own, removed with it (the autoplay's fresh data folder).
struct OwnFolder {
    std::string path;
    ~OwnFolder() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    bool make(std::string& error) {
        std::string pattern = (std::filesystem::temp_directory_path() / "panipuri-autoplay-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            error = "cannot create a data folder for the autoplay";
            return false;
        }
        path = pattern;
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    setAllocatorLimits();
    desktop::Options options;
    std::string error;
    if (!desktop::parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return refuse(error);
    if (options.help) {
        std::fputs(desktop::usage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", desktop::versionLine().c_str());
        return 0;
    }

    desktop::Script script;
    if (options.autoplay) {
        script = desktop::autoplayScript();
    } else if (!options.script.empty() && !desktop::loadScript(options.script, script, error)) {
        return refuse(error);
    }

    // Where the run ends. A headless run ends by itself after its script, long enough for its screenshots;
    // a window run goes on until the window is closed.
    const std::vector<desktop::ScreenshotRequest> shots =
        desktop::screenshotsOf(options, script, options.autoplay ? "the autoplay" : options.script);
    double endAt = options.seconds;
    double quitAt = std::numeric_limits<double>::infinity();
    for (const desktop::ScriptEvent& e : script.events)
        if (e.kind == desktop::ScriptEventKind::Quit && e.t < quitAt) quitAt = e.t;
    if (endAt < 0 && options.headless) {
        endAt = desktop::naturalEnd(script);
        if (endAt < 0) endAt = desktop::kDefaultSeconds;
        if (!shots.empty()) endAt = std::max(endAt, shots.back().t);
    }
    if (endAt < 0) endAt = std::numeric_limits<double>::infinity();
    for (const desktop::ScreenshotRequest& shot : shots) {
        const double last = std::min(endAt, quitAt);
        if (shot.t > last + desktop::kTimeEpsilon)
            return refuse(shot.from + ": the run ends at " + desktop::scriptNumber(last) + " s, before it");
    }

    desktop::Window window;
    if (!options.headless && !window.open(error, options.keepAspect)) {
        complain(error);
        return desktop::kExitUsage;
    }

    desktop::TraceWriter trace;
    if (!options.trace.empty() && !trace.open(options.trace, error)) {
        complain(error);
        return kExitFailed;
    }

    eng::Settings settings = desktop::runSettings(options);
    // A headless run is the same on every machine, online or not: it sends a request only to an address
    // it was given. A window run probes the game's own address.
    if (options.headless && options.probeUrl.empty())
        settings.offlineReason = "a headless run sends nothing without --probe-url";
    OwnFolder autoplayFolder;
    if (options.autoplay) {
        if (!autoplayFolder.make(error) || !desktop::prepareAutoplayStore(autoplayFolder.path, error)) {
            complain(error);
            return kExitFailed;
        }
        settings.dataDir = autoplayFolder.path;
        settings.dataDirGoesWithRun = true;
    } else if (!options.headless && options.dataDir.empty() && options.record.empty()) {
        // The player's own progress; a recorded run starts afresh, as its headless replay will.
        settings.dataDir = eng::defaultDataDir();
    }

    std::unique_ptr<desktop::Recorder> recorder;
    if (!options.record.empty()) recorder = std::make_unique<desktop::Recorder>(recordingHeader(options));

    // The engine is made first: the JVM's start runs the game library's load hook, whose log line is part
    // of the run. The stand-in activity reads the settings (the scale factor) as soon as it runs. It runs
    // on the desktop's drivers, in a window or not: libcurl, the engine's own picture readers, the store's
    // file alone; the window gives it its sound when it plays (Window::startAudio).
    auto engine = std::make_unique<eng::Engine>(settings, eng::desktopDrivers());
    if (options.verbose) engine->setStderrPriority(eng::kLogDebug);
    eng::EventRecord& record = engine->record();
    record.setKeeping(false);
    trace.setLeaveOutRepeats(options.traceOnce);
    // Nobody reads a headless run's trace while it is written: it goes out in large pieces. A window run's
    // is read as it plays (the window's tests wait for its lines): every line goes out at once.
    trace.setPieceSize(options.headless ? desktop::TraceWriter::kLargePiece : 0);
    // Only a run with a trace or a recording reads the events (a log line nobody reads is not formatted).
    if (trace.isOpen() || recorder)
        record.setListener([&trace, &recorder](const eng::RecordedEvent& e) {
            if (trace.isOpen()) trace.write(e);
            if (recorder && e.kind == eng::EventKind::Input) recorder->input(e);
        });

    bool haveJvm = false;
    if (!options.noJvm) {
        std::string why;
        haveJvm = startJavaVm(why);
        if (!haveJvm)
            complain("running without the Java VM (" + why +
                     "): every activity method answers \"not found\"");
    }

    desktop::ScreenshotTaker taker(shots);
    desktop::RunHooks hooks;
    if (haveJvm) hooks.quitRequested = eng::takeQuitRequest;
#ifdef PANIPURI_HAVE_STAND_IN
    // The stand-in's exit dialog is drawn by the window over the game.
    if (haveJvm && !options.headless) {
        desktop::acceptExitDialogs(true);
        window.setExitDialogRequests(&desktop::takeExitDialogRequest);
    }
#endif
    eng::Engine& game = *engine;
    hooks.afterFrame = [&taker, &game] { taker.afterFrame(game, game.director().runTime()); };
    if (recorder) {
        hooks.onQuit = [&recorder](double t) { recorder->quit(t); };
        // A switch acts at the start of the frame it is due in: that is its time in the recording.
        hooks.onAppSwitch = [&recorder, &game](const desktop::ScriptEvent& e) {
            recorder->appSwitch(game.director().runTime(), e.kind == desktop::ScriptEventKind::Background);
        };
    }

    std::string summary;
    int status = 0;
    try {
        auto driver = std::make_unique<eng::Driver>(std::move(engine));
        if (!options.headless) {
            window.startAudio(driver->engine());
            window.run(*driver, script, endAt, hooks);
        } else {
            desktop::runScript(*driver, script, endAt, hooks);
        }
        summary = desktop::summaryLine(driver->time(), game.director().frames(), driver->sceneName(),
                                       driver->ended(), game.store().values());
        // What the teardown does is not part of the run.
        record.setListener(nullptr);
        window.stopAudio();
        window.close();
        driver.reset();
    } catch (const std::exception& ex) {
        if (engine) engine->record().setListener(nullptr);
        trace.flush();
        complain(std::string("the run failed: ") + ex.what());
        status = kExitFailed;
    }
#ifdef PANIPURI_HAVE_STAND_IN
    desktop::acceptExitDialogs(false);
#endif
    window.close();
    // The VM goes before the process does, so that none of its threads runs while the program exits.
    if (haveJvm) eng::stopJvm();

    if (taker.failed() > 0) status = kExitFailed;
    for (const desktop::ScreenshotRequest& shot : taker.notTaken())
        complain("no screenshot " + shot.file + ": the run ended before " + desktop::scriptNumber(shot.t) +
                 " s");
    if (recorder && !recorder->save(options.record, error)) {
        complain(error);
        status = kExitFailed;
    }
    // The trace's lines come before the summary when both go to stdout.
    if (!trace.finish(error)) {
        complain(error);
        status = kExitFailed;
    }
    if (!summary.empty()) {
        std::printf("%s\n", summary.c_str());
        if (std::fflush(stdout) != 0) {
            complain("cannot write the summary to stdout");
            status = kExitFailed;
        }
    }
    return status;
}
