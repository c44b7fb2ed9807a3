/*
 * Initialises the base layer, adds nothing to it and passes on its failure.
 */
#include "levels/LevelScreen.h"

bool LevelScreen::init() {
    if (!Layer::init()) return false;
    return true;
}
