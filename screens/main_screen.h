// MainScreen: the title screen, with the Play button, the spinning title, the language button and the
// settings panel.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/scene/button.h"
#include "engine/scene/sprite.h"

class MainScreen : public Screen<MainScreen> {
public:
    static constexpr ScreenTraits kTraits{"MainScreen", 0, 0, BackKey::ExitDialog};

    bool init() override;

    // Loads the title of the stored language into lang_title (not yet placed or added).
    void IS_LANG_CHANGED(float dt);
    // The language button: opens a language popup on top of the screen.
    void MultiLang_clicked(eng::Counted* sender);

    bool touchDown(eng::Touch* touch) override;
    void touchMove(eng::Touch* touch) override;
    void touchUp(eng::Touch* touch) override;
    void touchCancel(eng::Touch* touch) override;

    eng::Sprite* bg_sprite = nullptr;
    eng::Sprite* character_1 = nullptr;
    eng::Sprite* character_2 = nullptr;
    eng::Sprite* play_btn[4] = {};
    eng::Sprite* plate = nullptr;
    eng::Sprite* lang_title = nullptr;
    eng::Point touch_point;
    eng::Size visible_size;
    float centre_x = 0;
    float centre_y = 0;
    eng::ImageButton* lang_item = nullptr;
    eng::ButtonRow* lang_menu = nullptr;

private:
    // The title picture: the stored language, else the device language.
    void chooseTitle();
};
