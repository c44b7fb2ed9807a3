/*
 * Builds the title screen and handles its taps in two ways: the language button has its own
 * callback, while Play and the title are plain sprites whose boxes touchDown() tests. init()
 * creates the settings panel before it starts the music, because the panel sets the volume the
 * tune begins with. A tap on Play switches to a new Level screen; the language button lays a popup
 * over this screen instead of leaving it.
 */
#include "screens/main_screen.h"

#include "app/admob_helper.h"
#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/language.h"
#include "engine/base/log.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "levels/level_screen.h"
#include "screens/baby_setting_panel.h"
#include "screens/language_selection.h"

namespace {

// The title picture number for a device language; the rest get the English title.
int titleForDeviceLanguage(eng::Language language) {
    // The result becomes the number in Language_title_N.png, so it must follow the picture names
    // and not the order of the enum. 6 and 7 are never returned here; those pictures can only come
    // from a stored choice.
    switch (language) {
        case eng::Language::Arabic:
            return 1;
        case eng::Language::Chinese:
            return 2;
        case eng::Language::English:
            return 3;
        case eng::Language::French:
            return 4;
        case eng::Language::German:
            return 5;
        case eng::Language::Japanese:
            return 8;
        case eng::Language::Korean:
            return 9;
        case eng::Language::Russian:
            return 10;
        case eng::Language::Spanish:
            return 11;
        default:
            return 3;
    }
}

}  // namespace

bool MainScreen::init() {
    if (!Layer::init()) return false;

    // If the panel cannot be created the screen is built without it. Z-order 100 puts it above the
    // pictures, which are added at 0.
    if (Baby_setting_panel* panel = Baby_setting_panel::create(engine())) {
        Mainscreen_setting = panel;
        panel->setPosition(-30, -40);
        add(panel, 100);
    }
    // The game's tune starts here, at the volume the panel has just set, and plays on through every
    // screen (a later Main screen lets it go on).
    engine().audio().playMusic("kitchen_tune.mp3");

    setAnchor({0.5, 1.0});
    Enable_Keyback();
    listenToTouches();

    visible_size = engine().director().visibleSize();
    centre_x = visible_size.width / 2;
    centre_y = visible_size.height / 2;
    const eng::Size win = engine().director().windowSize();

    bg_sprite = eng::newSprite(engine(), "Main_screen_bg.jpg");
    bg_sprite->setPosition(visible_size.width / 2, visible_size.height / 2);
    bg_sprite->setScale(1);
    add(bg_sprite, 0);

    character_1 = eng::newSprite(engine(), "main_screen_character_1.png");
    character_1->setPosition(246, 350);
    add(character_1, 0);

    // The blink: shown for half a second every two seconds.
    character_2 = eng::newSprite(engine(), "main_screen_character_2.png");
    character_2->setPosition(150, 529);
    character_2->setVisible(false);
    add(character_2, 0);
    // The cycle opens with the wait, which fits the sprite being hidden just above; starting with
    // show() would make it blink at once.
    character_2->run(eng::forever(eng::sequence(eng::wait(1.5), eng::show(), eng::wait(0.5), eng::hide())));

    plate = eng::newSprite(engine(), "plat.png");
    plate->setPosition(589, 189);
    add(plate, 0);

    // Has to come first: lang_title is null until this call, and it returns a sprite that still
    // has to be placed, added and animated.
    chooseTitle();
    lang_title->setPosition(733, 581);
    add(lang_title, 0);
    lang_title->run(
        eng::forever(eng::sequence(eng::together(eng::scaleTo(0.5, 0.68), eng::rotateTo(0.5, -3)),
                                   eng::together(eng::scaleTo(0.5, 0.7), eng::rotateTo(0.5, 0)))));

    lang_item = eng::newImageButton(engine(), "Multi_Button.png", "Multi_Button.png",
                                    [this](eng::Counted* sender) { MultiLang_clicked(sender); });
    // The button follows the window size while the sprites above sit at fixed points. A 2048 x
    // 1536 window gives a scale of 2 and puts the row at about (101, 1421).
    lang_item->setScale((win.width / 1024 + win.height / 768) / 2);
    lang_menu = eng::newButtonRow(engine(), lang_item);
    lang_menu->setPosition(win.width / 1024 * 50.542053, win.height / 768 * 710.273621);
    add(lang_menu, 500);

    // Slot 0 stays null, so that the index equals the number in the file name. The three pictures
    // share one spot and make up one button.
    for (int i = 1; i <= 3; ++i) {
        play_btn[i] = eng::newSprite(engine(), eng::format("Main_scren_Play_%d.png", i));
        play_btn[i]->setPosition(860, 115);
        add(play_btn[i], 0);
    }
    // Picture 2 blinks and picture 3 swells and shrinks. Picture 1 has no action, so its box stays
    // the same for touchDown() to test.
    play_btn[2]->run(eng::forever(eng::sequence(eng::wait(0.7), eng::hide(), eng::wait(0.7), eng::show())));
    play_btn[3]->run(eng::forever(eng::sequence(eng::scaleTo(0.7, 0.7), eng::scaleTo(0.7, 0.8))));

    startViewScaleAdaptation();
    AdmobHelper::moreGames();
    return true;
}

void MainScreen::chooseTitle() {
    lang_title = eng::newSprite(engine(), "Language_title_3.png");
    const int stored = storedInteger(kKeyLanguage);
    // Only 1 to 11 name a title picture. Any other stored number, such as 0 or 12, falls through
    // to the device language.
    if (stored >= 1 && stored <= 11) {
        IS_LANG_CHANGED(0.1f);
        return;
    }
    const int picture = titleForDeviceLanguage(eng::deviceLanguage(engine().settings()));
    lang_title = eng::newSprite(engine(), eng::format("Language_title_%d.png", picture));
}

// Expects a stored number from 1 to 11, which chooseTitle() checks before it calls: the number
// goes straight into the file name.
void MainScreen::IS_LANG_CHANGED(float) {
    eng::logDebug("lockopen");
    eng::logDebug("ID%d", LanguageID);
    const int stored = storedInteger(kKeyLanguage);
    lang_title = eng::newSprite(engine(), eng::format("Language_title_%d.png", stored));
}

void MainScreen::MultiLang_clicked(eng::Counted*) {
    engine().audio().play("Tap.mp3");
    // Each tap creates a new popup. 5000 puts it above the language button at 500 and the settings
    // panel at 100.
    if (LanguageSelection* popup = LanguageSelection::create(engine())) add(popup, 5000);
}

bool MainScreen::touchDown(eng::Touch* touch) {
    touch_point = touchInLayer(touch);
    // Play is tested first, so it wins wherever the two boxes overlap. A touch that hits neither
    // still returns true.
    if (play_btn[1]->box().contains(touch_point)) {
        engine().audio().play("play_btn.mp3");
        engine().director().switchTo(LevelScreen::createScene(engine()), eng::TransitionKind::ShrinkToCentre,
                                     1.0);
    } else if (lang_title->box().contains(touch_point)) {
        // 365, not 360: every spin leaves the title a little further round; the wobble keeps going.
        engine().audio().play("Tap.mp3.mp3");
        lang_title->run(eng::rotateBy(1, 365));
    }
    return true;
}

void MainScreen::touchMove(eng::Touch* touch) {
    touch_point = touchInLayer(touch);
}

// Nothing is triggered on release; touchDown() has already acted on the tap.
void MainScreen::touchUp(eng::Touch* touch) {
    touch_point = touchInLayer(touch);
    eng::logDebug("X=%3.0f y=%3.0f", touch_point.x, touch_point.y);
}

void MainScreen::touchCancel(eng::Touch*) {
    eng::logDebug("touch cancelled");
}
