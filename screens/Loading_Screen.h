// Loading_Screen: its screen is built here.
#pragma once

#include "app/scene_scaffold.h"

class Loading_Screen : public Screen<Loading_Screen> {
public:
    static constexpr ScreenTraits kTraits{"Loading_Screen", 1.0, 1.0, BackKey::LogThenExitDialog};

    bool init() override;
};
