// cooking_view: the third stage. The dough is made from flour, salt and water and kneaded by the machine,
// four dough balls are rolled flat on the board, and the four puris are fried in the pan on the stove.
// Opacity 255 marks what can be touched (254 looks the same but is spent or not yet meant); tag 10 marks a
// dough ball or rolled puri that has been taken. `itemState` reads these marks.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/sprite.h"

class cooking_view : public Screen<cooking_view> {
public:
    static constexpr ScreenTraits kTraits{"cooking_view",
                                          0,
                                          0,
                                          BackKey::LevelScreenFade,
                                          "Particle_sound.mp3",
                                          eng::TransitionKind::Blend,
                                          1.0};

    bool init() override;

    // What a touch can do with an item.
    enum class ItemState {
        Touchable,    // it reacts
        Untouchable,  // not yet, or no more
        Taken,        // a dough ball or rolled puri that has had its turn
    };
    ItemState itemState(const eng::Sprite* item) const;

    // The rolling board and the dough balls come in once the kneading is done.
    void roll(float dt);
    // The celebration after the fourth puri is rolled.
    void particle(float dt);
    // The board goes, the rolled puris wait on the right plate, the stove, pan and oil come in.
    void boilling(float dt);
    // The oil starts bubbling after the knob was turned; the puris can go into the pan.
    void oil_boil(float dt);
    // The spatula turns the puri in the oil.
    void boil(float dt);
    // The fried puri is lifted back to the plate; after the fourth the stage is done.
    void comp_puri(float dt);

    void showHint(eng::Sprite* hint, double wait, double grow);
    void hideHint(eng::Sprite* hint);

    bool touchDown(eng::Touch* touch) override;
    void touchMove(eng::Touch* touch) override;
    void touchUp(eng::Touch* touch) override;
    void touchCancel(eng::Touch* touch) override;
    // Leaving the stage silences the oil with it.
    void willExit() override;

    eng::Point touch_location;
    eng::Sprite* background_sprite = nullptr;
    eng::Sprite* dough_bowl_back = nullptr;
    eng::Sprite* dough_bowl_front = nullptr;
    eng::Sprite* spare_bowl_back = nullptr;
    eng::Sprite* spare_bowl_front = nullptr;
    eng::Sprite* flour_pack = nullptr;
    eng::Sprite* flour_heap = nullptr;
    eng::Sprite* drop_zone = nullptr;
    eng::Sprite* salt_pack = nullptr;
    eng::Sprite* water_jug = nullptr;
    eng::Sprite* kneading_machine = nullptr;
    eng::Sprite* salt_stream = nullptr;
    eng::Sprite* bowl_liquid = nullptr;
    eng::Sprite* dough_sprite = nullptr;
    eng::Sprite* rolling_board = nullptr;
    eng::Sprite* rolling_pin = nullptr;
    eng::Sprite* dough_balls[5] = {};  // slots 1 to 4
    eng::Sprite* hint_hand = nullptr;
    eng::Sprite* fried_plate = nullptr;
    eng::Sprite* dough_plate = nullptr;
    eng::Sprite* stove_knob = nullptr;
    eng::Sprite* stove_sprite = nullptr;
    eng::Sprite* spatula_sprite = nullptr;
    eng::Sprite* rolled_puris[5] = {};  // slots 1 to 4
    eng::Sprite* pan_back = nullptr;
    eng::Sprite* pan_front = nullptr;
    eng::Sprite* oil_bottle = nullptr;
    eng::Sprite* pan_oil = nullptr;
    eng::Sprite* hint_sprite_1 = nullptr;
    eng::Sprite* hint_sprite_2 = nullptr;
    // The pop-ups of the two hints still to come (action ids).
    uint64_t hint_1_show = 0;
    uint64_t hint_2_show = 0;
    // The slide in of each dough item (action ids), by what the touch holds when it takes the item.
    uint64_t item_slides[6] = {};
    // The plate place of the dough ball or puri being worked on.
    eng::Point saved_position;
    // Where the spatula's centre goes when it sets fried puri k down; slots 1 to 4.
    eng::Point spatula_targets[1000] = {};
    eng::ParticleEffect* complete_particle = nullptr;
    eng::ParticleEffect* boiling_particle = nullptr;
    int rolled_count = 0;
    // What the touch holds: 0 nothing, 1 flour, 2 salt, 4 water jug, 5 kneading machine, 7 rolling pin.
    int active_item = 0;
    int current_puri = 0;
    int fried_count = 0;
    // The sizzle that loops while the oil bubbles (its sound id; 0 when silent).
    unsigned sizzle_sound = 0;

private:
    // Whether the touch point hits the sprite: touchable (opacity 255) and inside its box.
    bool isHit(const eng::Sprite* sprite) const;
    eng::Sprite* heldItem() const;
    void buildSprites();
    void startOpeningActions();
    void takeItem(int item);
    void dropFlour();
    void dropSalt();
    void dropWater();
    void dropMachine();
    void pickDoughBall(int k);
    void rollDoughBall();
    void pourOil();
    void turnKnob();
    void pickRolledPuri(int k);
    void tapSpatula();
};
