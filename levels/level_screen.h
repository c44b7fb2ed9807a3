// LevelScreen: the hub from which the four stages are entered. A strip of four pages, one stage button
// each, turned with the next and previous buttons; locked stages are faded; the serving stage also waits
// for the rate-us gate. A home button, the animated host and four promotion buttons complete it.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/base/geometry.h"
#include "engine/particles/particle_effect.h"
#include "engine/scene/button.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

class LevelScreen : public Screen<LevelScreen> {
public:
    static constexpr ScreenTraits kTraits{"LevelScreen", 0, 0, BackKey::MainScreenFade};

    bool init() override;

    // On the first frame: opens the serving stage's gate when the player has rated the game.
    void lockopen(float dt);
    // The promotion buttons: handed to the activity.
    void Game1_clicked(eng::Counted* sender);
    void Game2_clicked(eng::Counted* sender);
    void Game3_clicked(eng::Counted* sender);
    void Game4_clicked(eng::Counted* sender);

    bool touchDown(eng::Touch* touch) override;
    void touchMove(eng::Touch* touch) override;
    void touchUp(eng::Touch* touch) override;
    void touchCancel(eng::Touch* touch) override;

    eng::Point touch_point;
    eng::Sprite* home_btn = nullptr;
    eng::Sprite* level_char[5] = {};  // slots 1 to 4
    eng::Sprite* level_bg = nullptr;
    // Stage buttons, slots 1 to 4; opacity 255 unlocked, 150 locked.
    eng::Sprite* level_btn[5] = {};
    eng::Sprite* level_label[5] = {};
    // Opacity 255 active, 150 inactive.
    eng::Sprite* next_btn = nullptr;
    eng::Sprite* previous_btn = nullptr;
    eng::ParticleEffect* level_particle = nullptr;
    // Carries the stage buttons, their name plates and the lock; slides by whole pages.
    eng::ColourLayer* level_strip = nullptr;
    int page_no = 0;
    eng::ImageButton* game_item_1 = nullptr;
    eng::ButtonRow* game_menu_1 = nullptr;
    eng::ImageButton* game_item_2 = nullptr;
    eng::ButtonRow* game_menu_2 = nullptr;
    eng::ImageButton* game_item_3 = nullptr;
    eng::ButtonRow* game_menu_3 = nullptr;
    eng::ImageButton* game_item_4 = nullptr;
    eng::ButtonRow* game_menu_4 = nullptr;
    eng::Sprite* lock_sprite = nullptr;

private:
    // A point of this layer in the strip's coordinates.
    eng::Point layerToStrip(eng::Point p) const;
    // Turns the strip by one page: -1 back, +1 forward.
    void turnPage(int direction);
    void enterStage(int stage);
};
