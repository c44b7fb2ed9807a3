// MainScreen: its screen is built here.
#pragma once

#include "app/scene_scaffold.h"

class MainScreen : public Screen<MainScreen> {
public:
    static constexpr ScreenTraits kTraits{"MainScreen", 0, 0, BackKey::ExitDialog};

    bool init() override;
};
