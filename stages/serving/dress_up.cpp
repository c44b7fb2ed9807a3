#include "stages/serving/dress_up.h"

bool dress_up::init() {
    if (!Layer::init()) return false;
    return true;
}
