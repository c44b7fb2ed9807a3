/*
 * Sets up the base layer alone and adds nothing to it.
 */
#include "screens/Loading_Screen.h"

bool Loading_Screen::init() {
    if (!Layer::init()) return false;
    return true;
}
