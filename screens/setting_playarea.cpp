/*
 * Gives the shared settings panel what a stage needs: a fan direction held in the shared
 * setting_panel_open_mode, and a second button that leads back to the Level screen.
 */
#include "screens/setting_playarea.h"

#include "app/shared_state.h"
#include "engine/scene/director.h"
#include "levels/level_screen.h"

bool Setting_Playarea::init() {
    if (!Layer::init()) return false;
    button_count = 5;
    // The stage that creates the panel sets its own direction right afterwards.
    setting_panel_open_mode = kFanRight;
    buildButtons();
    return true;
}

Setting_Playarea* Setting_Playarea::addTo(eng::Node* stage, eng::Point at, int openMode) {
    Setting_Playarea* panel = create(stage->engine());
    if (!panel) return nullptr;
    panel->setPosition(at);
    // Must come after create(), because init() sets the mode to kFanRight and would overwrite the
    // stage's choice.
    setting_panel_open_mode = openMode;
    stage->add(panel, 100);
    return panel;
}

int Setting_Playarea::fanDirection() const {
    return setting_panel_open_mode;
}

void Setting_Playarea::secondButtonPressed() {
    // The pulse of this button lasts 0.4 s (two steps of 0.2 s), so it is over before the switch
    // begins.
    callAfter(0.5, &Setting_Playarea::goto_levelScreen);
}

void Setting_Playarea::goto_levelScreen(float) {
    engine().director().switchTo(LevelScreen::createScene(engine()), eng::TransitionKind::ClockWipe, 0.3);
}
