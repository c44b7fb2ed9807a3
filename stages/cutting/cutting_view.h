// Cutting_view: the second stage. Three bowls stand on a table (tomatoes, green chilies, onions); each
// tapped bowl carries its vegetables to the chopping plate, where the knife chops them and they are put
// aside on a small plate. After the third one the stage stores the progress, celebrates, mixes the three
// with more ingredients and chili powder, and returns to the Level screen.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/sprite.h"

class Cutting_view : public Screen<Cutting_view> {
public:
    static constexpr ScreenTraits kTraits{
        "Cutting_view", 0, 0, BackKey::LevelScreenFade, nullptr, eng::TransitionKind::ThroughBlack, 1.0};

    bool init() override;

    // Whether bowl k (1 to 3) can still be picked.
    bool pickable(int k) const;

    bool touchDown(eng::Touch* touch) override;
    void touchMove(eng::Touch* touch) override;
    void touchUp(eng::Touch* touch) override;
    void touchCancel(eng::Touch* touch) override;

    // 3 s after a pick: chops the picked vegetable and puts it aside; after the third, the finale.
    void cutting(float dt);
    // The finale: the completion sound and effect, the mixing bowl with the chili powder, the stirring.
    void particle(float dt);
    void mix(float dt);
    void mixing(float dt);

    eng::Point touch_location;
    eng::Sprite* background_sprite = nullptr;
    eng::Sprite* table_sprite = nullptr;
    // Bowl k at slot k, k = 1 to 3.
    eng::Sprite* bowl_back[1000] = {};
    eng::Sprite* bowl_front[1000] = {};
    eng::Sprite* knife_sprite = nullptr;
    eng::Sprite* plate_sprite = nullptr;
    // The heaps of vegetables; opacity 255 while the bowl may be picked, 254 once it was.
    eng::Sprite* bowl_item[1000] = {};
    eng::Sprite* tomato_sprite = nullptr;
    eng::Sprite* chili_sprite = nullptr;
    eng::Sprite* onion_sprite = nullptr;
    eng::Sprite* mix_item_1 = nullptr;
    eng::Sprite* mix_item_2 = nullptr;
    eng::Sprite* mix_item_3 = nullptr;
    eng::Sprite* mixing_sprite = nullptr;
    eng::Sprite* chili_powder_sprite = nullptr;
    eng::Sprite* chili_sprinkle_sprite = nullptr;
    eng::Sprite* cutting_plate_sprite = nullptr;
    eng::Sprite* hand_sprite = nullptr;
    eng::Sprite* mix_bowl_back = nullptr;
    eng::Sprite* mix_bowl_front = nullptr;
    eng::Sprite* hint_sprite = nullptr;
    eng::ParticleEffect* complete_particle = nullptr;
    // The bowl picked last: 0 none yet, 1 tomato, 2 green chili, 3 onion.
    int selected_item = 0;
    // Vegetables cut so far, 0 to 3.
    int cut_count = 0;

private:
    // Vegetable k: the tomato, the green chili or the onion.
    eng::Sprite* vegetable(int k) const;
    void pick(int k);
    void complete();
};
