// dress_up: one of the four stages, entered from the Level screen.
#pragma once

#include "app/scene_scaffold.h"

class dress_up : public Screen<dress_up> {
public:
    static constexpr ScreenTraits kTraits{
        "dress_up", 0, 0, BackKey::LevelScreenFade, nullptr, eng::TransitionKind::FadeDownTiles, 1.0};

    bool init() override;
};
