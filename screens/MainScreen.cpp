/*
 * Builds the title screen and turns touches into a scene change, a title spin or a language popup.
 * The title picture is chosen once, during init, with a stored language taking precedence over the
 * device's. A choice in the popup is stored and then replaces the scene with a new main screen, so
 * the new title comes from running init again rather than from updating this one. Sprites are
 * touched through onTouchBegan, while the language button has its own callback.
 */
#include "screens/MainScreen.h"

#include "app/AdmobHelper.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/event_dispatcher.h"
#include "engine/language.h"
#include "engine/log.h"
#include "levels/LevelScreen.h"
#include "screens/Baby_setting_panel.h"
#include "screens/LanguageSelection.h"

namespace {

// The title picture number for a device language; the rest get the English title.
int titleForDeviceLanguage(eng::LanguageType language) {
    // The results are numbers in picture file names. 6 and 7 are not among them, so those titles
    // can appear only through a stored language.
    switch (language) {
        case eng::LanguageType::ARABIC:
            return 1;
        case eng::LanguageType::CHINESE:
            return 2;
        case eng::LanguageType::ENGLISH:
            return 3;
        case eng::LanguageType::FRENCH:
            return 4;
        case eng::LanguageType::GERMAN:
            return 5;
        case eng::LanguageType::JAPANESE:
            return 8;
        case eng::LanguageType::KOREAN:
            return 9;
        case eng::LanguageType::RUSSIAN:
            return 10;
        case eng::LanguageType::SPANISH:
            return 11;
        default:
            return 3;
    }
}

}  // namespace

bool MainScreen::init() {
    if (!Layer::init()) return false;

    // The screen also works without the panel: if it can't be created, Mainscreen_setting is left
    // untouched and building goes on.
    if (Baby_setting_panel* panel = Baby_setting_panel::create()) {
        Mainscreen_setting = panel;
        panel->setPosition(-30, -40);
        // Layers from back to front: sprites at 0, this panel at 100, the language button at 500
        // and the language popup at 5000.
        addChild(panel, 100);
    }

    setAnchorPoint({0.5, 1.0});
    Enable_Keyback();
    listenToTouches();

    visible_size = eng::Director::instance().getVisibleSize();
    centre_x = visible_size.width / 2;
    centre_y = visible_size.height / 2;
    const eng::Size win = eng::Director::instance().getWinSize();

    bg_sprite = eng::Sprite::create("Main_screen_bg.jpg");
    bg_sprite->setPosition(visible_size.width / 2, visible_size.height / 2);
    bg_sprite->setScale(1);
    addChild(bg_sprite, 0);

    character_1 = eng::Sprite::create("main_screen_character_1.png");
    character_1->setPosition(246, 350);
    addChild(character_1, 0);

    // The blink: shown for half a second every two seconds.
    character_2 = eng::Sprite::create("main_screen_character_2.png");
    character_2->setPosition(150, 529);
    character_2->setVisible(false);
    addChild(character_2, 0);
    // One round is 1.5 s hidden and 0.5 s shown. The sprite is hidden beforehand, or it would be
    // visible during the first wait.
    character_2->runAction(eng::repeatForever(
        eng::sequence(eng::delayTime(1.5), eng::show(), eng::delayTime(0.5), eng::hide())));

    plate = eng::Sprite::create("plat.png");
    plate->setPosition(589, 189);
    addChild(plate, 0);

    // This must come before the lines that use lang_title. It only creates the sprite; placing,
    // adding and animating it here serves both the stored and the device language.
    chooseTitle();
    lang_title->setPosition(733, 581);
    addChild(lang_title, 0);
    // No scale is set beforehand, so the first half second shrinks the title from full size to
    // 0.68 while tilting it to -3 degrees. After that it swings between 0.68 and 0.7.
    lang_title->runAction(
        eng::repeatForever(eng::sequence(eng::spawn(eng::scaleTo(0.5, 0.68), eng::rotateTo(0.5, -3)),
                                         eng::spawn(eng::scaleTo(0.5, 0.7), eng::rotateTo(0.5, 0)))));

    lang_item = eng::MenuItemImage::create("Multi_Button.png", "Multi_Button.png",
                                           [this](eng::Ref* sender) { MultiLang_clicked(sender); });
    // One mean scale for both axes keeps the button's shape: a 1280 by 768 window gives (1.25 + 1)
    // / 2 = 1.125. Its position below is scaled for each axis separately.
    lang_item->setScale((win.width / 1024 + win.height / 768) / 2);
    lang_menu = eng::Menu::createWithItem(lang_item);
    lang_menu->setPosition(win.width / 1024 * 50.542053, win.height / 768 * 710.273621);
    addChild(lang_menu, 500);

    // Three pictures share one spot. Number 1 stays still and is the one tested for touches, so
    // the touch area doesn't blink or pulse with the other two.
    for (int i = 1; i <= 3; ++i) {
        play_btn[i] = eng::Sprite::create(eng::format("Main_scren_Play_%d.png", i));
        play_btn[i]->setPosition(860, 115);
        addChild(play_btn[i], 0);
    }
    play_btn[2]->runAction(eng::repeatForever(
        eng::sequence(eng::delayTime(0.7), eng::hide(), eng::delayTime(0.7), eng::show())));
    // The scale swings between 0.7 and 0.8 after a first step down from full size.
    play_btn[3]->runAction(eng::repeatForever(eng::sequence(eng::scaleTo(0.7, 0.7), eng::scaleTo(0.7, 0.8))));

    startViewScaleAdaptation();
    AdmobHelper::moreGames();
    return true;
}

void MainScreen::chooseTitle() {
    lang_title = eng::Sprite::create("Language_title_3.png");
    const int stored = storedInteger(kKeyLanguage);
    // The popup stores its button's tag plus one, so the first language is 1. Anything outside 1
    // to 11, such as 0, falls through to the device language.
    if (stored >= 1 && stored <= 11) {
        // Called directly, not by a timer; the number passed is ignored.
        IS_LANG_CHANGED(0.1f);
        return;
    }
    const int picture = titleForDeviceLanguage(eng::getCurrentLanguage());
    lang_title = eng::Sprite::create(eng::format("Language_title_%d.png", picture));
}

void MainScreen::IS_LANG_CHANGED(float) {
    eng::log("lockopen");
    // LanguageID is logged and not used for the picture. It holds the popup's tag, one less than
    // the stored number: choosing tag 4 stores 5 and loads Language_title_5.png.
    eng::log("ID%d", LanguageID);
    const int stored = storedInteger(kKeyLanguage);
    // The stored number is read again and not checked here, so a caller must first make sure that
    // it names an existing picture, as chooseTitle does.
    lang_title = eng::Sprite::create(eng::format("Language_title_%d.png", stored));
}

void MainScreen::MultiLang_clicked(eng::Ref*) {
    eng::AudioEngine::getInstance()->playEffect("Tap.mp3");
    // Each press creates a new popup. If that fails, nothing but the sound happens.
    if (LanguageSelection* popup = LanguageSelection::create()) addChild(popup, 5000);
}

bool MainScreen::onTouchBegan(eng::Touch* touch, eng::Event*) {
    touch_point = touchInLayer(touch);
    // The Play button is tested first and wins where the two boxes overlap. The title's box is
    // read at the moment of the touch, so it follows the current tilt and size.
    if (play_btn[1]->getBoundingBox().containsPoint(touch_point)) {
        eng::AudioEngine::getInstance()->playEffect("play_btn.mp3");
        eng::Director::instance().replaceScene(LevelScreen::createScene(), eng::TransitionKind::ProgressOutIn,
                                               1.0);
    } else if (lang_title->getBoundingBox().containsPoint(touch_point)) {
        // 365, not 360: every spin leaves the title a little further round; the wobble keeps going.
        eng::AudioEngine::getInstance()->playEffect("Tap.mp3.mp3");
        lang_title->runAction(eng::rotateBy(1, 365));
    }
    return true;
}

void MainScreen::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touch_point = touchInLayer(touch);
}

void MainScreen::onTouchEnded(eng::Touch* touch, eng::Event*) {
    touch_point = touchInLayer(touch);
    eng::log("X=%3.0f y=%3.0f", touch_point.x, touch_point.y);
}

void MainScreen::onTouchCancelled(eng::Touch*, eng::Event*) {
    eng::log("touch cancelled");
}
