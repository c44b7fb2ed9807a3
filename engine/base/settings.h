// The engine's run settings, filled from the command line or by the test driver before boot.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

struct Settings {
    std::string dataDir;  // where the key-value store lives; empty: the user's data folder
    // The data folder is the run's own and goes with it (a headless run's fresh folder): the store's
    // flushes still replace its file whole, but need not wait for the disk to hold it.
    bool dataDirGoesWithRun = false;
    std::string assetsDir;  // where pictures, sounds and particle descriptions are found
    std::string language;   // two-letter device language; empty: from the environment
    // The address a connectivity probe asks; empty: the application's own default.
    std::string connectivityProbeUrl;
    // Not empty: the run is offline. HTTP sends nothing, opens no network library, and every request fails
    // at once with this as its reason.
    std::string offlineReason;
    // The certificates HTTPS trusts instead of the system's (tests); empty: the system's.
    std::string caBundle;
    // The scale factor the activity reports from activityScaleFactorAt (run clock, seconds) on; before
    // then, and always when it is 1, it reports 1 ("not known yet").
    double activityScaleFactor = 1.0;
    double activityScaleFactorAt = 0;
    uint32_t seed = 1;
    double httpLatency = 0;  // on the fixed clock: a reply is delivered this long after its request
    // HTTP replies come at fixed run-clock times (a headless run, and a recorded window run, whose replay
    // must see them at the same frames); otherwise when the transfer ends.
    bool fixedClock = true;
    // A person is at the window to answer the activity's questions (the exit dialog); nobody is there in
    // a headless run.
    bool playerPresent = false;
};

}  // namespace eng
