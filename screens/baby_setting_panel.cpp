/*
 * Sets five buttons and a rightward fan before building the panel, and passes the second button's
 * press to AdmobHelper.
 */
#include "screens/baby_setting_panel.h"

#include "app/admob_helper.h"
#include "engine/base/log.h"

bool Baby_setting_panel::init() {
    if (!Layer::init()) return false;
    button_count = 5;
    open_direction = kFanRight;
    buildButtons();
    return true;
}

void Baby_setting_panel::secondButtonPressed() {
    eng::logDebug("RATE US");
    AdmobHelper::rateUs();
}
