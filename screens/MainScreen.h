// MainScreen: the title screen, with the Play button, the spinning title, the language button and the
// settings panel.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/geometry.h"
#include "engine/menu.h"
#include "engine/sprite.h"

class MainScreen : public Screen<MainScreen> {
public:
    static constexpr ScreenTraits kTraits{"MainScreen", 0, 0, BackKey::ExitDialog};

    bool init() override;

    // Loads the title of the stored language into lang_title (not yet placed or added).
    void IS_LANG_CHANGED(float dt);
    // The language button: opens a language popup on top of the screen.
    void MultiLang_clicked(eng::Ref* sender);

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;
    void onTouchCancelled(eng::Touch* touch, eng::Event* event) override;

    eng::Sprite* bg_sprite = nullptr;
    eng::Sprite* character_1 = nullptr;
    eng::Sprite* character_2 = nullptr;
    eng::Sprite* play_btn[4] = {};
    eng::Sprite* plate = nullptr;
    eng::Sprite* lang_title = nullptr;
    eng::Vec2 touch_point;
    eng::Size visible_size;
    float centre_x = 0;
    float centre_y = 0;
    eng::MenuItemImage* lang_item = nullptr;
    eng::Menu* lang_menu = nullptr;

private:
    // The title picture: the stored language, else the device language.
    void chooseTitle();
};
