#include "stages/cooking/cooking_view.h"

bool cooking_view::init() {
    if (!Layer::init()) return false;
    // What every stage shares; the stage's own play is built between these steps.
    setAnchorPoint({0.5, 1.0});
    Enable_Keyback();
    listenToTouches();
    startViewScaleAdaptation();
    return true;
}
