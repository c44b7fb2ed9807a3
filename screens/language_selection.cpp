#include "screens/language_selection.h"

#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/input/input_router.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "engine/store/store.h"
#include "screens/main_screen.h"

eng::ImageButton* LanguageSelection::button(const std::string& file) {
    return eng::newImageButton(engine(), file, file,
                               [this](eng::Counted* sender) { Button_TouchMethod(sender); });
}

bool LanguageSelection::init() {
    if (!Layer::init()) return false;
    setAnchor({0.5, 1.0});
    engine().input().setEnabled(true);

    win_size = engine().director().windowSize();
    x_scale = win_size.width / 1024;
    y_scale = win_size.height / 768;
    const double itemScale = (x_scale + y_scale) / 2;

    // The dark backdrop takes every touch that misses the buttons, so nothing under the popup reacts.
    backdrop_item = button("black_bg.png");
    backdrop_item->setScale(x_scale, y_scale);
    backdrop_item->setTag(kBackdropTag);
    backdrop_menu = eng::newButtonRow(engine(), backdrop_item);
    backdrop_menu->setPosition(win_size.width / 2, win_size.height / 2);
    add(backdrop_menu);

    // The panel slides in from the left onto the middle of the backdrop.
    const eng::Size backdrop = backdrop_item->size();
    eng::Sprite* panel = eng::newSprite(engine(), "popup.png");
    panel->setPosition(backdrop.width / 2 - 500, backdrop.height / 2);
    backdrop_item->add(panel);
    panel->run(eng::moveTo(1, {backdrop.width / 2, backdrop.height / 2}));

    // The close button flies in hidden and appears after 2 s.
    close_item = button("PopUp_Close.png");
    close_item->setScale(itemScale);
    close_item->setTag(kCloseTag);
    close_menu = eng::newButtonRow(engine(), close_item);
    close_menu->setVisible(false);
    close_menu->setPosition(x_scale * -815, y_scale * 725);
    close_menu->run(eng::sequence(eng::moveTo(1, {x_scale * 815, y_scale * 725}), eng::wait(1), eng::show()));
    add(close_menu);

    // The language buttons appear after 1 s and pulse.
    for (int i = 0; i < kLanguageCount; ++i) {
        lang_items[i] = button(eng::format("Language_%d.png", i + 1));
        lang_items[i]->setScale(itemScale * 0.6);
        lang_items[i]->setTag(i);
        lang_items[i]->setVisible(false);
        lang_items[i]->run(eng::sequence(eng::wait(1), eng::show()));
        lang_items[i]->run(eng::forever(eng::sequence(eng::scaleTo(1, (x_scale + y_scale) * 0.6 / 2),
                                                      eng::scaleTo(1, (x_scale + y_scale) * 0.5 / 2))));
        lang_menus[i] = eng::newButtonRow(engine(), lang_items[i]);
        add(lang_menus[i]);
    }

    // Three columns, four rows, from the top left.
    static constexpr double kColumns[] = {310, 510, 710};
    static constexpr double kRows[] = {650, 510, 340, 180};
    for (int i = 0; i < kLanguageCount; ++i)
        lang_menus[i]->setPosition(kColumns[i % 3] * x_scale, kRows[i / 3] * y_scale);
    return true;
}

void LanguageSelection::Button_TouchMethod(eng::Counted* sender) {
    auto* item = dynamic_cast<eng::Node*>(sender);
    if (!item) return;
    const int tag = item->tag();
    engine().audio().play("Tap.mp3");

    if (tag == kCloseTag) {
        // Out of sight; the popup stays a child of the Main screen until that screen goes.
        setPosition(564654592, 56456456);
    } else if (tag >= 0 && tag < kLanguageCount) {
        LanguageID = tag;
        eng::logDebug("lang_id%d", LanguageID);
        set_language = (&engine().store());
        set_language->setInteger(kKeyLanguage, tag + 1);
        set_language->flush();
        engine().director().switchTo(MainScreen::createScene(engine()));
    }
}
