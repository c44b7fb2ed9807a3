/*
 * Runs the behaviour common to the game's screens, with the delays, sounds and transitions read
 * from each screen's traits(). The scale adaptation is a chain of scheduled callbacks: a delay, a
 * per-frame poll of the activity, then a per-frame wait that ends in one squeeze action. The chain
 * passes its result through the process-wide scale_view, so a screen opened after the factor is
 * known goes through the poll without asking again. Listeners forward touches and keys to the
 * layer's handlers, and keyUp and goto_level replace the running scene.
 */
#include "app/scene_scaffold.h"

#include "app/admob_helper.h"
#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/input/input_router.h"
#include "levels/level_screen.h"
#include "screens/main_screen.h"

void ScreenLayer::startViewScaleAdaptation() {
    callAfter(traits().adaptationDelay, &ScreenLayer::delay_5_second);
}

void ScreenLayer::delay_5_second(float) {
    callEveryFrame(&ScreenLayer::getscale_method);
}

void ScreenLayer::getscale_method(float) {
    // 1.0 doubles as "not reported yet", so an activity that answers exactly 1.0, or not at all,
    // is asked again each frame. A new answer is acted on in the next frame's call, because this
    // branch returns.
    if (scale_view == 1.0f) {
        AdmobHelper::getScale_View();
        eng::logDebug("continues call= %f", scale_view);
        return;
    }
    endScalePolling();
}

void ScreenLayer::endScalePolling() {
    // Without this the poll would come back here every frame and schedule view_scale again after
    // it had finished.
    cancel(&ScreenLayer::getscale_method);
    eng::logDebug("not zero call= %f", scale_view);
    callEveryFrame(&ScreenLayer::view_scale);
}

void ScreenLayer::view_scale(float) {
    // Waits, still scheduled, while anything else holds the layer at another vertical scale.
    if (scaleY() != 1.0) return;
    const eng::Size win = engine().director().windowSize();
    // With a 1024 by 768 window and a factor of 0.9, the targets are 1.0 across and 0.9 down.
    run(eng::sequence(
        eng::scaleTo(traits().squeezeDuration, win.width / 1024.0, win.height / 768.0 * scale_view)));
    // One squeeze only: a further call could find the scale still at 1 and start a second.
    cancel(&ScreenLayer::view_scale);
    eng::logDebug("kelbor_VIEW_SCALE= %f", scale_view);
}

void ScreenLayer::touch_on(float) {
    engine().input().setEnabled(true);
}

void ScreenLayer::Enable_Keyback() {
    auto listener = std::make_unique<eng::KeyListener>();
    // The lambda keeps a bare pointer to the layer, so it must not run once the layer is
    // destroyed.
    listener->keyUp = [this](eng::KeyCode code) { keyUp(code); };
    engine().input().listen(std::move(listener), this);
}

void ScreenLayer::addIdleKeyListener() {
    auto listener = std::make_unique<eng::KeyListener>();
    listener->keyUp = [](eng::KeyCode) {};
    engine().input().listen(std::move(listener), this);
}

void ScreenLayer::listenToTouches() {
    auto listener = std::make_unique<eng::TouchListener>();
    listener->setSwallowing(false);
    listener->touchDown = [this](eng::Touch* t) { return touchDown(t); };
    listener->touchMove = [this](eng::Touch* t) { touchMove(t); };
    listener->touchUp = [this](eng::Touch* t) { touchUp(t); };
    listener->touchCancel = [this](eng::Touch* t) { touchCancel(t); };
    engine().input().listen(std::move(listener), this);
}

void ScreenLayer::listenToTouchesLoggingEnds() {
    auto listener = std::make_unique<eng::TouchListener>();
    listener->setSwallowing(false);
    listener->touchDown = [](eng::Touch*) { return true; };
    listener->touchMove = [](eng::Touch*) {};
    listener->touchUp = [](eng::Touch* t) { eng::logDebug("x= %f  y = %f", t->point().x, t->point().y); };
    engine().input().listen(std::move(listener), this);
}

eng::Point ScreenLayer::touchInLayer(const eng::Touch* touch) const {
    return worldToLocal(engine().director().viewToDesign(touch->viewPoint()));
}

bool ScreenLayer::onPicture(const eng::Touch* touch) const {
    const eng::Size picture = engine().director().windowSize();
    // Tests the touch's own point, not touchInLayer, so the layer's squeeze does not change the
    // result.
    return eng::Box(0, 0, picture.width, picture.height).contains(touch->point());
}

void ScreenLayer::goto_level(float) {
    // Input may still be off from inputOff, and the Level screen needs it.
    engine().input().setEnabled(true);
    const ScreenTraits& t = traits();
    if (t.levelSound) engine().audio().play(t.levelSound);
    engine().director().switchTo(LevelScreen::createScene(engine()), t.levelTransition,
                                 t.levelTransitionTime);
}

void ScreenLayer::keyUp(eng::KeyCode code) {
    if (code != eng::KeyCode::Back) return;
    auto& director = engine().director();
    switch (traits().back) {
        case BackKey::None:
            break;
        case BackKey::LogThenExitDialog:
            eng::logDebug("You pressed back button");
            // Shares the dialog call below; the two cases differ only in the log line.
            [[fallthrough]];
        case BackKey::ExitDialog:
            AdmobHelper::exitDialog();
            break;
        case BackKey::MainScreenFade:
            director.switchTo(MainScreen::createScene(engine()), eng::TransitionKind::ThroughBlack, 1.0);
            break;
        case BackKey::LogThenMainScreenCut:
            eng::logDebug("You pressed back button");
            director.switchTo(MainScreen::createScene(engine()));
            break;
        case BackKey::LevelScreenFade:
            director.switchTo(LevelScreen::createScene(engine()), eng::TransitionKind::ThroughBlack, 1.0);
            break;
        case BackKey::CloseApp:
            director.end();
            break;
    }
}

eng::Sprite* ScreenLayer::addSprite(eng::Node* parent, const std::string& picture, eng::Point at, int z) {
    eng::Sprite* sprite = eng::newSprite(engine(), picture);
    sprite->setPosition(at);
    parent->add(sprite, z);
    return sprite;
}

eng::Sprite* ScreenLayer::addSprite(eng::Node* parent, const std::string& picture, eng::Point at, int z,
                                    double scale) {
    eng::Sprite* sprite = addSprite(parent, picture, at, z);
    sprite->setScale(scale);
    return sprite;
}

void ScreenLayer::playEffect(const char* file) {
    engine().audio().play(file);
}

void ScreenLayer::inputOff() {
    engine().input().setEnabled(false);
}

void ScreenLayer::storeInteger(const char* key, int value) {
    ::storeInteger(engine().store(), key, value);
}

int ScreenLayer::storedInteger(const char* key) const {
    return engine().store().integer(key);
}

void ScreenLayer::unlockNextStage() {
    // With stage 2 stored, finishing stage 2 stores 3, while replaying stage 1 changes nothing.
    // Finishing stage 4 stores 5, one past the last stage.
    if (storedInteger(kKeyUnlockedStage) == panipuri_levels)
        storeInteger(kKeyUnlockedStage, panipuri_levels + 1);
}
