// Rate_Us_Popup_screen: the gate of the serving stage, shown over the Level screen. Rating the game opens
// the gate for good; closing leaves it shut. The popup hides itself by moving its nodes out of the window.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/scene/button.h"
#include "engine/scene/sprite.h"

class Rate_Us_Popup_screen : public Screen<Rate_Us_Popup_screen> {
public:
    static constexpr ScreenTraits kTraits{"Rate_Us_Popup_screen", 0, 0, BackKey::LogThenMainScreenCut};

    bool init() override;

    // The backdrop: takes the touches that fall on it, and does nothing with them.
    void Button_TouchMethod(eng::Counted* sender);
    // Rate: asks the activity, opens the gate, and leaves the window 1 s later.
    void rate_TouchMethod(eng::Counted* sender);
    // Close: leaves the window at once, the gate stays shut.
    void cancel_TouchMethod(eng::Counted* sender);
    // Once hidden, the popup's key and touch listeners go: it stays in the Level screen, listening no more.
    void stopListening();

    eng::Size win_size;
    float x_scale = 0;
    float y_scale = 0;
    eng::ImageButton* rate_bg_item = nullptr;
    eng::ButtonRow* rate_bg_menu = nullptr;
    eng::ImageButton* rate_item = nullptr;
    eng::ButtonRow* rate_menu = nullptr;
    eng::ImageButton* rate_close_item = nullptr;
    eng::ButtonRow* rate_close_menu = nullptr;
    eng::Sprite* rate_popup_sprite = nullptr;
    eng::Sprite* rate_title_sprite = nullptr;
};
