#include "app/scene_scaffold.h"

#include "app/AdmobHelper.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/event_dispatcher.h"
#include "engine/log.h"
#include "levels/LevelScreen.h"
#include "screens/MainScreen.h"

void ScreenLayer::startViewScaleAdaptation() {
    scheduleOnce(&ScreenLayer::delay_5_second, traits().adaptationDelay);
}

void ScreenLayer::delay_5_second(float) {
    schedule(&ScreenLayer::getscale_method);
}

void ScreenLayer::getscale_method(float) {
    if (scale_view == 1.0f) {
        AdmobHelper::getScale_View();
        eng::log("continues call= %f", scale_view);
        return;
    }
    endScalePolling();
}

void ScreenLayer::endScalePolling() {
    unschedule(&ScreenLayer::getscale_method);
    eng::log("not zero call= %f", scale_view);
    schedule(&ScreenLayer::view_scale);
}

void ScreenLayer::view_scale(float) {
    if (getScaleY() != 1.0) return;
    const eng::Size win = eng::Director::instance().getWinSize();
    runAction(eng::sequence(
        eng::scaleTo(traits().squeezeDuration, win.width / 1024.0, win.height / 768.0 * scale_view)));
    unschedule(&ScreenLayer::view_scale);
    eng::log("kelbor_VIEW_SCALE= %f", scale_view);
}

void ScreenLayer::touch_on(float) {
    eng::EventDispatcher::instance().setEnabled(true);
}

void ScreenLayer::Enable_Keyback() {
    auto listener = eng::EventListenerKeyboard::create();
    listener->onKeyReleased = [this](eng::KeyCode code, eng::Event* event) { onKeyReleased(code, event); };
    eng::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

void ScreenLayer::addIdleKeyListener() {
    auto listener = eng::EventListenerKeyboard::create();
    listener->onKeyReleased = [](eng::KeyCode, eng::Event*) {};
    eng::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

void ScreenLayer::listenToTouches() {
    auto listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    listener->onTouchCancelled = [this](eng::Touch* t, eng::Event* e) { onTouchCancelled(t, e); };
    eng::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

void ScreenLayer::listenToTouchesLoggingEnds() {
    auto listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    listener->onTouchMoved = [](eng::Touch*, eng::Event*) {};
    listener->onTouchEnded = [](eng::Touch* t, eng::Event*) {
        eng::log("x= %f  y = %f", t->getLocation().x, t->getLocation().y);
    };
    eng::EventDispatcher::instance().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

eng::Vec2 ScreenLayer::touchInLayer(const eng::Touch* touch) const {
    return convertToNodeSpace(eng::Director::instance().convertToGL(touch->getLocationInView()));
}

void ScreenLayer::goto_level(float) {
    eng::EventDispatcher::instance().setEnabled(true);
    const ScreenTraits& t = traits();
    if (t.levelSound) eng::AudioEngine::getInstance()->playEffect(t.levelSound);
    eng::Director::instance().replaceScene(LevelScreen::createScene(), t.levelTransition,
                                           t.levelTransitionTime);
}

void ScreenLayer::onKeyReleased(eng::KeyCode code, eng::Event*) {
    if (code != eng::KeyCode::Back) return;
    auto& director = eng::Director::instance();
    switch (traits().back) {
        case BackKey::None:
            break;
        case BackKey::LogThenExitDialog:
            eng::log("You pressed back button");
            [[fallthrough]];
        case BackKey::ExitDialog:
            AdmobHelper::exitDialog();
            break;
        case BackKey::MainScreenFade:
            director.replaceScene(MainScreen::createScene(), eng::TransitionKind::Fade, 1.0);
            break;
        case BackKey::LogThenMainScreenCut:
            eng::log("You pressed back button");
            director.replaceScene(MainScreen::createScene());
            break;
        case BackKey::LevelScreenFade:
            director.replaceScene(LevelScreen::createScene(), eng::TransitionKind::Fade, 1.0);
            break;
        case BackKey::CloseApp:
            director.end();
            break;
    }
}

eng::Sprite* addSprite(eng::Node* parent, const std::string& picture, eng::Vec2 at, int z) {
    eng::Sprite* sprite = eng::Sprite::create(picture);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

void playEffect(const char* file) {
    eng::AudioEngine::getInstance()->playEffect(file);
}

void inputOff() {
    eng::EventDispatcher::instance().setEnabled(false);
}
