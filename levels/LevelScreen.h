// LevelScreen: its screen is built here.
#pragma once

#include "app/scene_scaffold.h"

class LevelScreen : public Screen<LevelScreen> {
public:
    static constexpr ScreenTraits kTraits{"LevelScreen", 0, 0, BackKey::MainScreenFade};

    bool init() override;
};
