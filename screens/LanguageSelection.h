// LanguageSelection: its screen is built here.
#pragma once

#include "app/scene_scaffold.h"

class LanguageSelection : public Screen<LanguageSelection> {
public:
    static constexpr ScreenTraits kTraits{"LanguageSelection"};

    bool init() override;
};
