// dress_up: the serving stage. Two girls sit behind a table with four empty puris; each puri in turn gets
// the filling mix, the topping and water poured with the spatula, and is fed to one of the girls, who
// chews it. After the fourth puri the stage returns to the Level screen.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/scene/sprite.h"

class dress_up : public Screen<dress_up> {
public:
    static constexpr ScreenTraits kTraits{
        "dress_up", 0, 0, BackKey::LevelScreenFade, nullptr, eng::TransitionKind::TilesTopDown, 1.0};

    bool init() override;

    // A tap target: the mix bowl, the topping, the spatula or a puri.
    enum class TargetState {
        Waiting,  // its step is still to come
        Armed,    // a tap on it acts
        Used,     // its step is done
    };
    TargetState targetState(const eng::Sprite* target) const;

    // 2.5 s after the spatula is tapped: the water is in, the filled puri is ready to be eaten.
    void delay(float dt);
    // 1 s after the puri is tapped: the girl chews it, and the next puri (or the way out) comes up.
    void eat(float dt);

    bool touchDown(eng::Touch* touch) override;
    void touchMove(eng::Touch* touch) override;
    void touchUp(eng::Touch* touch) override;
    void touchCancel(eng::Touch* touch) override;

    // The current touch point, in this layer's coordinates.
    eng::Point touch_location;
    eng::Sprite* background_sprite = nullptr;
    eng::Sprite* table_sprite = nullptr;
    eng::Sprite* puri_plate_sprite = nullptr;
    // Slot 1: the back of the topping bowl; slot 2: its front.
    eng::Sprite* sav_bowl[1000] = {};
    // The tap targets count only while armed (opacity 255); 254 and 250 mean not armed.
    eng::Sprite* mix_bowl_sprite = nullptr;
    eng::Sprite* water_sprite = nullptr;
    eng::Sprite* sav_sprite = nullptr;
    // The five picture layers of each girl, slots 1 to 5: body, head, blinking eyes, mouth, chewing mouth.
    eng::Sprite* girl1_parts[1000] = {};
    eng::Sprite* girl2_parts[1000] = {};
    // Puri k at slot k, 1 to 4.
    eng::Sprite* puri_sprites[1000] = {};
    // The portions of topping and filling that fly onto the current puri.
    eng::Sprite* sav_deco_sprite = nullptr;
    eng::Sprite* mix_deco_sprite = nullptr;
    // Hints 1 to 4: mix bowl, spatula, topping, puris.
    eng::Sprite* hint_sprites[1000] = {};
    // The pop-ups of the hints still to come (action ids), by hint.
    uint64_t hint_shows[5] = {};
    // Slot k: where the portions land on puri k.
    eng::Point deco_targets[1000];
    eng::Sprite* spatula_sprite = nullptr;
    // The puri being served, 1 to 4.
    int current_puri = 0;

private:
    // Builds the five layers of both girls and starts their blinking.
    void buildGirls();
    void buildTable();
    void buildHints();
    void showHintAfter(int k, double wait);
    void hideHint(int k);
    void mixBowlTapped();
    void toppingTapped();
    void spatulaTapped();
    void puriTapped();
};
