// Cutting_view: one of the four stages, entered from the Level screen.
#pragma once

#include "app/scene_scaffold.h"

class Cutting_view : public Screen<Cutting_view> {
public:
    static constexpr ScreenTraits kTraits{
        "Cutting_view", 0, 0, BackKey::LevelScreenFade, nullptr, eng::TransitionKind::Fade, 1.0};

    bool init() override;
};
