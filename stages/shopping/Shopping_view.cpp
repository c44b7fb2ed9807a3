/*
 * Brings up a bare screen, failing if the base layer fails.
 */
#include "stages/shopping/Shopping_view.h"

bool Shopping_view::init() {
    if (!Layer::init()) return false;
    return true;
}
