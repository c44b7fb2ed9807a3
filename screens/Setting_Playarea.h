// Setting_Playarea: its screen is built here.
#pragma once

#include "app/scene_scaffold.h"

class Setting_Playarea : public Screen<Setting_Playarea> {
public:
    static constexpr ScreenTraits kTraits{"Setting_Playarea"};

    bool init() override;
};
