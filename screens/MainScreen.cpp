#include "screens/MainScreen.h"

bool MainScreen::init() {
    if (!Layer::init()) return false;
    return true;
}
