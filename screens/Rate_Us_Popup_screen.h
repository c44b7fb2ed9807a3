// Rate_Us_Popup_screen: its screen is built here.
#pragma once

#include "app/scene_scaffold.h"

class Rate_Us_Popup_screen : public Screen<Rate_Us_Popup_screen> {
public:
    static constexpr ScreenTraits kTraits{"Rate_Us_Popup_screen", 0, 0, BackKey::LogThenMainScreenCut};

    bool init() override;
};
