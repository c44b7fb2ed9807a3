// Setting_Playarea: the settings panel of every stage: back to the Level screen, sound on/off, more games
// and share, fanned out in the direction the stage sets in setting_panel_open_mode.
#pragma once

#include "screens/settings_panel.h"

class Setting_Playarea : public SettingsPanel<Setting_Playarea> {
public:
    static constexpr ScreenTraits kTraits{"Setting_Playarea"};
    static constexpr PanelStyle kPanel{
        {nullptr, "Setting_Setting.png", "Setting_Menu.png", "Setting_Sound-On.png", "Setting_More.png",
         "Setting_Share.png"},
        {2, 3, 4, 5, 1},
        {0, 0, 3, 3, 2, 4},
        false,
    };

    bool init() override;
    // A new panel on `stage` at `at`, unfolding in `openMode` (setting_panel_open_mode), at z-order 100.
    static Setting_Playarea* addTo(eng::Node* stage, eng::Point at, int openMode);

    // Read at every tap of the settings button.
    int fanDirection() const;
    // Back to the Level screen, half a second later.
    void secondButtonPressed();
    // Leaves the stage for a new Level screen through a 0.3 s clockwise radial wipe.
    void goto_levelScreen(float dt);
};
