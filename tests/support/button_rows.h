// A tappable item for the engine's menu tests: a 100 x 100 image button at `at` in `menu`, tagged, whose
// callback notes its tag in `fired`.
#pragma once

#include <vector>

#include "engine/scene/button.h"
#include "engine/scene/counted.h"
#include "engine/scene/geometry.h"

namespace testsupport {

inline eng::ImageButton* addTaggedItem(eng::ButtonRow* menu, eng::Point at, int tag,
                                       std::vector<int>& fired) {
    auto* item = eng::newImageButton(menu->engine(), "none.png", "none.png", [&fired](eng::Counted* sender) {
        fired.push_back(static_cast<eng::Node*>(sender)->tag());
    });
    item->setSize({100, 100});
    item->setPosition(at);
    item->setTag(tag);
    menu->add(item);
    return item;
}

}  // namespace testsupport
