/*
 * Initialises the layer through its base class and passes on failure.
 */
#include "stages/cutting/Cutting_view.h"

bool Cutting_view::init() {
    if (!Layer::init()) return false;
    return true;
}
