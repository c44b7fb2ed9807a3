/*
 * Sets the button count and fan direction before building the buttons, and answers the second
 * button with a rating request.
 */
#include "screens/Baby_setting_panel.h"

#include "app/AdmobHelper.h"
#include "engine/log.h"

bool Baby_setting_panel::init() {
    if (!Layer::init()) return false;
    button_count = 5;
    open_direction = kFanRight;
    buildButtons();
    return true;
}

void Baby_setting_panel::secondButtonPressed() {
    eng::log("RATE US");
    AdmobHelper::rateUs();
}
