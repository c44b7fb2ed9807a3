/*
 * Sets up a bare layer, failing when the base layer fails.
 */
#include "screens/Rate_Us_Popup_screen.h"

bool Rate_Us_Popup_screen::init() {
    if (!Layer::init()) return false;
    return true;
}
