#include "screens/Setting_Playarea.h"

bool Setting_Playarea::init() {
    if (!Layer::init()) return false;
    return true;
}
