// Baby_setting_panel: its screen is built here.
#pragma once

#include "app/scene_scaffold.h"

class Baby_setting_panel : public Screen<Baby_setting_panel> {
public:
    static constexpr ScreenTraits kTraits{"Baby_setting_panel"};

    bool init() override;
};
