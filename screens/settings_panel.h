// The settings panel both panels share: a settings button that fans four more buttons out in a row and
// folds them back on the next tap. The two panels differ only by their PanelStyle, by what button 2 does
// and by where the fan-out direction comes from.
#pragma once

#include "app/scene_scaffold.h"
#include "engine/scene/button.h"

// The scale pulses a tapped button plays (1 to 4); 0 plays none.
using PulseNumber = int;

struct PanelStyle {
    // The pictures of slots 1 to 5; slot 3 follows is_music_on instead.
    const char* pictures[6];
    // The order in which the slots are created and added (the settings button, added last, lies on top).
    int creationOrder[5];
    // The pulse each tag plays when tapped.
    PulseNumber pulse[6];
    // The share button clicks a second time before its pulse.
    bool shareClicksTwice;
};

// Fan-out direction codes.
enum FanDirection { kFanDown = 1, kFanUp = 2, kFanRight = 3, kFanLeft = 4 };

// T provides `static constexpr PanelStyle kPanel`, `int fanDirection() const` and
// `void secondButtonPressed()`.
template <class T>
class SettingsPanel : public Screen<T> {
public:
    // The callback of every button; dispatches on the sender's tag.
    void panel_clicked(eng::Counted* sender);
    // Disable or enable the menus of slots 1 to button_count.
    void panel_desable(float dt);
    void panel_enable(float dt);

    int button_count = 0;
    // Whether the buttons are fanned out.
    bool is_open = false;
    // Slot k holds button k (tag k), k = 1 to button_count; slot 0 stays empty.
    eng::ImageButton* buttons[100] = {};
    eng::ButtonRow* button_menus[100] = {};

protected:
    // Creates the buttons, each alone in a menu at (100 w, 100 h), and switches the built-in touch on.
    void buildButtons();

private:
    void pulse(int slot, PulseNumber number);
    void fanOutOrFoldBack();
    void switchSound();
    T& self() { return static_cast<T&>(*this); }
};

// The member functions are compiled once, in settings_panel.cpp, for the two panels.
