#include "screens/Baby_setting_panel.h"

bool Baby_setting_panel::init() {
    if (!Layer::init()) return false;
    return true;
}
