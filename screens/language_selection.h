// LanguageSelection: the popup over the Main screen with the eleven language buttons and a close button.
#pragma once

#include <string>

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/scene/button.h"

class LanguageSelection : public Screen<LanguageSelection> {
public:
    static constexpr ScreenTraits kTraits{"LanguageSelection"};

    // Tags of the buttons that are not languages (the languages are 0 to 10).
    static constexpr int kCloseTag = 420;
    static constexpr int kBackdropTag = 1000;
    static constexpr int kLanguageCount = 11;

    bool init() override;

    // The one handler of every button of the popup, told apart by their tags.
    void Button_TouchMethod(eng::Counted* sender);

    eng::Size win_size;
    float x_scale = 0;
    float y_scale = 0;
    eng::ImageButton* backdrop_item = nullptr;
    eng::ButtonRow* backdrop_menu = nullptr;
    eng::ImageButton* close_item = nullptr;
    eng::ButtonRow* close_menu = nullptr;
    eng::ImageButton* lang_items[20] = {};
    eng::ButtonRow* lang_menus[20] = {};

private:
    // A button showing `file` in both states, calling Button_TouchMethod.
    eng::ImageButton* button(const std::string& file);
};
