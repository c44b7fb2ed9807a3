#include "stages/cooking/cooking_view.h"

bool cooking_view::init() {
    if (!Layer::init()) return false;
    return true;
}
