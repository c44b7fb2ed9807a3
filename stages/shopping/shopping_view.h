// Shopping_view: the first stage. Eleven goods stand on a shelf; the child waits behind a trolley. A
// shopping list pops up half a second in; once it is closed, the player drags every good into the trolley,
// which ticks it on the list (opened again with the list button). With all eleven in, the progress is
// stored, a celebration plays and the game returns to the Level screen.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/button.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

class Shopping_view : public Screen<Shopping_view> {
public:
    static constexpr ScreenTraits kTraits{"Shopping_view", 0, 0, BackKey::CloseApp};

    bool init() override;

    enum class GoodState { OnShelf, Picked, InTrolley };
    // Where good k (1 to 11) is.
    GoodState goodState(int k) const;
    // Whether good k's tick shows when the list opens.
    bool ticked(int k) const;

    // Shows the shopping list, with a tick for every good already in the trolley.
    void layer_click(float dt);
    // The list's close button: hides the list.
    void layer_close(eng::Counted* sender);
    // The invisible guard under the open list: keeps touches away from the shop.
    void bg_clicked(eng::Counted* sender);
    // A second after each landing: the sparkle at the trolley.
    void particles(float dt);
    // Two seconds after the last landing: the celebration in the middle of the screen.
    void particle(float dt);
    // Five seconds after the last landing: stores the progress and returns to the Level screen.
    void closed(float dt);

    bool touchDown(eng::Touch* touch) override;
    void touchMove(eng::Touch* touch) override;
    void touchUp(eng::Touch* touch) override;
    void touchCancel(eng::Touch* touch) override;

    eng::Point touch_location;
    eng::Sprite* background_sprite = nullptr;
    eng::Sprite* frame_sprite = nullptr;
    eng::Sprite* frame_front_sprite = nullptr;
    eng::Sprite* trolley_back = nullptr;
    eng::Sprite* trolley_front = nullptr;
    // Goods 1 to 11. Opacity 255 on the shelf or picked, 254 in the trolley; tag 1 put back, 2 picked,
    // 5 in the trolley.
    eng::Sprite* item_sprites[12] = {};
    // The ticks on the list, 1 to 11; tag 2 once the good is in the trolley.
    eng::Sprite* sign_sprites[12] = {};
    // Invisible, over the trolley: a good whose box meets it has landed.
    eng::Sprite* drop_zone = nullptr;
    eng::Sprite* charactor_3 = nullptr;
    eng::Sprite* charactor_1 = nullptr;
    eng::Sprite* charactor_2 = nullptr;
    eng::Sprite* hint_hand = nullptr;
    // The hand's return once the list has closed (an action id).
    uint64_t hint_reveal = 0;
    eng::Sprite* list_btn = nullptr;
    // Holds the list; shown and hidden by scaling it between 0 and 1.
    eng::ColourLayer* list_layer = nullptr;
    eng::ImageButton* list_bg_item = nullptr;
    eng::ButtonRow* list_bg_menu = nullptr;
    eng::ImageButton* list_close_item = nullptr;
    eng::ButtonRow* list_close_menu = nullptr;
    eng::Sprite* list_board = nullptr;
    eng::ParticleEffect* trolley_particle = nullptr;
    // The good picked last, 1 to 11; 0 until the first pick.
    int selected_item = 0;
    int items_in_trolley = 0;
    eng::ParticleEffect* complete_particle = nullptr;
};
