#include "app/admob_helper.h"

#include "app/shared_state.h"
#include "engine/base/log.h"
#include "engine/host/java_bridge.h"

namespace {

// Finds and calls a "()V" method of the activity; answers whether it was there.
bool callVoid(const char* method) {
    eng::JavaMethod info;
    if (!eng::JavaBridge::findStatic(info, AppActivityClassName, method, "()V")) return false;
    eng::JavaBridge::callVoid(info);
    eng::JavaBridge::releaseClass(info);
    return true;
}

}  // namespace

void AdmobHelper::getScale_View() {
    eng::JavaMethod info;
    if (!eng::JavaBridge::findStatic(info, AppActivityClassName, "getScaleLevel", "()F")) return;
    // A method that threw answers nothing: the factor stays as it was, so a screen is never squeezed to 0.
    const bool answered = eng::JavaBridge::callFloat(info, scale_view);
    eng::JavaBridge::releaseClass(info);
    if (answered) eng::logDebug("Get Scale Height %f", scale_view);
}

void AdmobHelper::exitDialog() {
    callVoid("extiDialog");
}
void AdmobHelper::moreGames() {
    callVoid("moreGames");
}
void AdmobHelper::MORE_GAME_BUTTON() {
    callVoid("MORE_GAME_BUTTON");
}
void AdmobHelper::rateUs() {
    callVoid("rateUs");
}
void AdmobHelper::shareApp() {
    callVoid("shareApp");
}

void AdmobHelper::showAdFullScreen() {
    callVoid("showFullAd");
    eng::logDebug("Android full screen called");
}

void AdmobHelper::Game_1_clicked() {
    callVoid("Game_1_clicked");
}
void AdmobHelper::Game_2_clicked() {
    callVoid("Game_2_clicked");
}
void AdmobHelper::Game_3_clicked() {
    callVoid("Game_3_clicked");
}
void AdmobHelper::Game_4_clicked() {
    callVoid("Game_4_clicked");
}
