// The engine's run settings, filled from the command line or by the test driver before boot.
#pragma once

#include <cstdint>
#include <string>

namespace eng {

struct Settings {
    std::string dataDir;       // where the key-value store lives; empty: the user's data folder
    std::string assetsDir;     // where pictures, sounds and particle descriptions are found
    std::string language;      // two-letter device language; empty: from the environment
    std::string probeUrl;      // the Loading screen's connectivity probe; empty: the game's default
    std::string caFile;        // an extra trusted certificate bundle for HTTPS (tests)
    double scaleFactor = 1.0;  // what the stand-in activity's "getScaleLevel" reports from scaleFactorAt on
    double scaleFactorAt = 0;
    uint32_t seed = 1;
    double httpLatency = 0;  // headless: a reply is delivered this long after its request
    bool headless = true;
};

}  // namespace eng
