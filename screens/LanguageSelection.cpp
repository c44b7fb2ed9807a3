/*
 * Sets up the base layer alone; the screen gets no content.
 */
#include "screens/LanguageSelection.h"

bool LanguageSelection::init() {
    if (!Layer::init()) return false;
    return true;
}
