#include "desktop/autoplay.h"

#include <stdexcept>

#include "app/shared_state.h"
#include "engine/store.h"

namespace desktop {

const char* autoplayScriptText() {
    return R"(# The autoplay: every screen of the game, and each stage entered once.
#
# 0 s    the Loading screen plays its intro; at 10 s it fades (1 s) to the Main screen.
# 12 s   the title spins.
at 12 tap 733 581
# 13.5 s the language popup; closed again at 16 s once its close button shows.
at 13.5 tap 50.54 710.27
at 16 tap 815 725
# 17.5 s the settings panel fans out to the right; the sound goes off and on again; it folds back.
at 17.5 tap 70 60
at 19.5 tap 270 60
at 21 tap 270 60
at 22.5 tap 70 60
# 24.5 s Play: the Level screen.
at 24.5 tap 860 115
# 26.5 s the next page, and the cutting stage; the back key returns to the Level screen.
at 26.5 tap 956 75
at 28 tap 670 382
at 31 key back
# 33 s   to the last page: the serving stage asks for a rating first. Closed once, then rated.
at 33 tap 956 75
at 34.5 tap 956 75
at 36 tap 956 75
at 37.5 tap 670 377
at 39.5 tap 642.45 293.4
at 41 tap 670 377
at 43 tap 390.86 293.4
# 45 s   rated: the serving stage opens; back to the Level screen.
at 45 tap 670 377
at 48 key back
# 50.5 s two pages on, the cooking stage, and back.
at 50.5 tap 956 75
at 52 tap 956 75
at 53.5 tap 670 377
at 56.5 key back
# 59 s   home to the Main screen, Play again, and the shopping stage, whose back key closes the game.
at 59 tap 81 698
at 61.5 tap 860 115
at 63.5 tap 670 382
at 67 key back
# Should the game not have closed by then.
at 75 quit
)";
}

Script autoplayScript() {
    Script script;
    std::string error;
    // The text is part of the program: a line it refuses is a defect of the build, found by its tests.
    if (!parseScript(autoplayScriptText(), script, error))
        throw std::logic_error("the built-in autoplay script: " + error);
    return script;
}

bool prepareAutoplayStore(const std::string& dataDir, std::string& error) {
    eng::KeyValueStore* store = eng::KeyValueStore::getInstance();
    store->open(dataDir);
    store->setIntegerForKey(kKeyFirstRun, 1);
    store->setIntegerForKey(kKeyLvl, 1);
    store->setIntegerForKey(kKeyUnlockedStage, kStageServing);
    if (!store->flush()) {
        error = "cannot prepare the autoplay's store in \"" + dataDir + "\"";
        return false;
    }
    return true;
}

}  // namespace desktop
