/*
 * Builds a five-button panel and, half a second after its second button is pressed, replaces the
 * scene with a new level screen. The fan direction is kept in a shared variable, not in the panel,
 * and fanDirection reads it back on demand.
 */
#include "screens/Setting_Playarea.h"

#include "app/shared_state.h"
#include "engine/director.h"
#include "levels/LevelScreen.h"

bool Setting_Playarea::init() {
    if (!Layer::init()) return false;
    button_count = 5;
    // The stage that creates the panel sets its own direction right afterwards.
    setting_panel_open_mode = kFanRight;
    buildButtons();
    return true;
}

Setting_Playarea* Setting_Playarea::addTo(eng::Node* stage, eng::Vec2 at, int openMode) {
    Setting_Playarea* panel = create();
    if (!panel) return nullptr;
    panel->setPosition(at);
    // Set after create, because init puts the shared mode back to kFanRight.
    setting_panel_open_mode = openMode;
    stage->addChild(panel, 100);
    return panel;
}

int Setting_Playarea::fanDirection() const {
    return setting_panel_open_mode;
}

void Setting_Playarea::secondButtonPressed() {
    scheduleOnce(&Setting_Playarea::goto_levelScreen, 0.5);
}

void Setting_Playarea::goto_levelScreen(float) {
    eng::Director::instance().replaceScene(LevelScreen::createScene(), eng::TransitionKind::RadialCW, 0.3);
}
