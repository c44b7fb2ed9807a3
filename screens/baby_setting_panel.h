// Baby_setting_panel: the Main screen's settings panel: rate the app, sound on/off, more games and share,
// fanned out to the right.
#pragma once

#include "screens/settings_panel.h"

class Baby_setting_panel : public SettingsPanel<Baby_setting_panel> {
public:
    static constexpr ScreenTraits kTraits{"Baby_setting_panel"};
    static constexpr PanelStyle kPanel{
        {nullptr, "Setting_Setting.png", "Setting_Rate-Us.png", "Setting_Sound-On.png", "Setting_More.png",
         "Setting_Share.png"},
        {2, 3, 5, 4, 1},
        {0, 0, 1, 1, 1, 4},
        true,
    };

    bool init() override;

    int fanDirection() const { return open_direction; }
    // Rate the app.
    void secondButtonPressed();

    int open_direction = 0;
};
