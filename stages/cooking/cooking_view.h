// cooking_view: one of the four stages, entered from the Level screen.
#pragma once

#include "app/scene_scaffold.h"

class cooking_view : public Screen<cooking_view> {
public:
    static constexpr ScreenTraits kTraits{"cooking_view",
                                          0,
                                          0,
                                          BackKey::LevelScreenFade,
                                          "Particle_sound.mp3",
                                          eng::TransitionKind::CrossFade,
                                          1.0};

    bool init() override;
};
