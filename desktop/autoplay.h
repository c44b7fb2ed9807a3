// The built-in autoplay: the whole game played by itself as a child would, from a first run: the Loading
// screen, the Main screen, the Level screen and every stage played to its end in the order they unlock,
// the Rate-us popup on the way to the last one, and home again; about 280 s of game time.
#pragma once

#include <string>

#include "desktop/script.h"

namespace desktop {

// The script's text, as --autoplay plays it.
const char* autoplayScriptText();
// The script, parsed.
Script autoplayScript();

// Readies `dataDir` for the autoplay: it must be an existing, empty folder, so that the game starts as on
// its first launch and unlocks the stages one by one as they are completed. Answers false, with the
// reason, when it is not.
bool prepareAutoplayStore(const std::string& dataDir, std::string& error);

}  // namespace desktop
