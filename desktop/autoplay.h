// The built-in autoplay: the whole game played by itself, from the Loading screen through every screen
// and stage there is, about 70 s. It plays on a data folder of its own in which every stage is open (a
// player who has come that far), so that it can visit them all and show the Rate-us popup.
#pragma once

#include <string>

#include "desktop/script.h"

namespace desktop {

// The script's text, as --autoplay plays it.
const char* autoplayScriptText();
// The script, parsed.
Script autoplayScript();

// Fills the store in `dataDir` with the progress the autoplay expects. Answers false when it cannot be
// written.
bool prepareAutoplayStore(const std::string& dataDir, std::string& error);

}  // namespace desktop
