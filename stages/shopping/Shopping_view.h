// Shopping_view: one of the four stages, entered from the Level screen.
#pragma once

#include "app/scene_scaffold.h"

class Shopping_view : public Screen<Shopping_view> {
public:
    static constexpr ScreenTraits kTraits{"Shopping_view", 0, 0, BackKey::CloseApp};

    bool init() override;
};
