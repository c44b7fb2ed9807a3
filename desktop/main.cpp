// panipuri: plays the game headless on the fixed clock, from a script, with a trace and a summary.
//
// Everything the user gave is read and checked first (options, then the whole script); only then does the
// game boot, so a refused command line never touches a data folder.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#ifdef PANIPURI_HAVE_STAND_IN
#include "desktop/java/stand_in_activity.h"
#endif
#include "desktop/options.h"
#include "desktop/script.h"
#include "desktop/trace.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/event_record.h"
#include "engine/jvm.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/store.h"

namespace {

constexpr int kExitFailed = 1;

void complain(const std::string& message) {
    std::fprintf(stderr, "panipuri: %s\n", message.c_str());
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

eng::Settings runSettings(const desktop::Options& o) {
    eng::Settings s;
    s.dataDir = o.dataDir;
    s.assetsDir = o.assetsDir;
    s.language = o.lang;
    s.probeUrl = o.probeUrl;
    s.scaleFactor = o.scaleFactor;
    s.scaleFactorAt = o.scaleFactorAt;
    s.seed = o.seed;
    s.headless = true;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    desktop::Options options;
    std::string error;
    if (!desktop::parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
        return refuse(error);
    if (options.help) {
        std::fputs(desktop::usage().c_str(), stdout);
        return 0;
    }

    desktop::Script script;
    if (!options.script.empty() && !desktop::loadScript(options.script, script, error)) return refuse(error);
    for (const desktop::ScriptEvent& e : script.events) {
        if (e.kind == desktop::ScriptEventKind::Screenshot)
            return refuse(options.script + ": line " + std::to_string(e.line) +
                          ": screenshot: " + desktop::kHeadlessOnly);
    }

    double endAt = options.seconds;
    if (endAt < 0) endAt = desktop::naturalEnd(script);
    if (endAt < 0) endAt = desktop::kDefaultSeconds;

    if (options.verbose) eng::setStderrPriority(eng::kLogDebug);

    desktop::TraceWriter trace;
    if (!options.trace.empty() && !trace.open(options.trace, error)) {
        complain(error);
        return kExitFailed;
    }
    eng::EventRecord& record = eng::EventRecord::instance();
    record.setKeeping(false);
    if (trace.isOpen()) record.setListener([&trace](const eng::RecordedEvent& e) { trace.write(e); });

    const eng::Settings settings = runSettings(options);
    // The stand-in activity reads the settings (the scale factor) as soon as it runs.
    eng::settings() = settings;
    bool haveJvm = false;
    if (!options.noJvm) {
        std::string why;
        haveJvm = startJavaVm(why);
        if (!haveJvm)
            complain("running without the Java VM (" + why +
                     "): every activity method answers \"not found\"");
    }

    std::string summary;
    int status = 0;
    try {
        auto driver = std::make_unique<eng::Driver>(settings);
        desktop::runScript(*driver, script, endAt,
                           haveJvm ? std::function<bool()>(eng::takeQuitRequest) : nullptr);
        summary =
            desktop::summaryLine(driver->time(), eng::Director::instance().frames(), driver->sceneName(),
                                 driver->ended(), eng::KeyValueStore::getInstance()->values());
        // What the teardown does is not part of the run.
        record.setListener(nullptr);
        driver.reset();
    } catch (const std::exception& ex) {
        record.setListener(nullptr);
        trace.flush();
        complain(std::string("the run failed: ") + ex.what());
        status = kExitFailed;
    }
    record.setListener(nullptr);
    // The VM goes before the process does, so that none of its threads runs while the program exits.
    if (haveJvm) eng::stopJvm();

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
