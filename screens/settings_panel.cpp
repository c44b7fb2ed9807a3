/*
 * Implements the folding button panel shared by Baby_setting_panel and Setting_Playarea, which
 * supply their differences through kPanel, secondButtonPressed() and fanDirection().
 * buildButtons() stacks the buttons on one spot and tags each with its slot number; a tap then
 * enters panel_clicked(), which locks the buttons for a second and acts by that tag. The loops run
 * over slots 1 to button_count, so creationOrder has to fill all of those. Whether sound is on is
 * kept in the shared is_music_on, and the audio volumes are set to match it.
 */
#include "screens/settings_panel.h"

#include "app/admob_helper.h"
#include "app/shared_state.h"
#include "engine/actions/action.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "screens/baby_setting_panel.h"
#include "screens/setting_playarea.h"

namespace {

constexpr int kSettingsSlot = 1;
constexpr int kSoundSlot = 3;
constexpr const char* kSoundOn = "Setting_Sound-On.png";
constexpr const char* kSoundOff = "Setting_Sound-Off.png";
constexpr float kMusicVolume = 0.3f;

// The window's factors: w, h and the button scale s = (w + h) / 2.
struct WindowScale {
    double w, h, s;
};

// A 2048 x 768 window gives w = 2, h = 1 and s = 1.5; using s for both axes keeps the buttons in
// proportion.
WindowScale windowScale(eng::Engine& engine) {
    const eng::Size win = engine.director().windowSize();
    const double w = win.width / 1024;
    const double h = win.height / 768;
    return {w, h, (w + h) / 2};
}

void playTap(eng::Engine& engine) {
    engine.audio().play("Tap.mp3", false, 1.0f, 0.0f, 1.0f);
}

// Only the volumes drop to 0; the tune is not stopped, so switchSound() can bring it back just by
// raising them.
void soundOff(eng::Engine& engine) {
    auto* audio = (&engine.audio());
    audio->setEffectVolume(0);
    audio->setMusicVolume(0);
}

// The last step of each pulse has factor 1.0, so a button always ends at its normal size. A new
// pulse must do the same.
struct PulseStep {
    double seconds;
    double factor;  // of the button scale
};

// Pulses 1 to 4: a few scale-to steps each.
const std::vector<PulseStep> kPulses[5] = {
    {},
    {{0.3, 0.5}, {0.3, 1.2}, {0.2, 1.0}},
    {{0.3, 0.5}, {0.3, 1.0}, {0.2, 1.0}},
    {{0.2, 0.9}, {0.2, 1.0}},
    {{0.2, 0.5}, {0.2, 1.0}},
};

}  // namespace

template <class T>
void SettingsPanel<T>::buildButtons() {
    const WindowScale ws = windowScale(this->engine());
    // The order of creation is not the slot order: Setting_Playarea builds slot 1, the settings
    // button, last, after the four that fold in behind it.
    for (int slot : T::kPanel.creationOrder) {
        const char* picture = T::kPanel.pictures[slot];
        if (slot == kSoundSlot) {
            if (!is_music_on) {
                soundOff(this->engine());
                picture = kSoundOff;
            } else {
                picture = kSoundOn;
            }
        }
        eng::ImageButton* item = eng::newImageButton(this->engine(), picture, picture,
                                                     [this](eng::Counted* sender) { panel_clicked(sender); });
        // Building a panel also applies the sound state: with sound on it sets both volumes and
        // resumes the music, with sound off the branch above has already silenced them.
        if (slot == kSoundSlot && is_music_on) {
            auto* audio = (&this->engine().audio());
            audio->setMusicVolume(kMusicVolume);
            audio->setEffectVolume(1.0f);
            audio->resumeMusic();
        }
        item->setScale(ws.s);
        item->setTag(slot);
        eng::ButtonRow* menu = eng::newButtonRow(this->engine(), item);
        // Every row starts at this same point, so the panel begins folded and fanOutOrFoldBack()
        // can work with relative moves.
        menu->setPosition(100 * ws.w, 100 * ws.h);
        this->add(menu, 100);
        buttons[slot] = item;
        button_menus[slot] = menu;
    }
    this->setTouchSwitch(true);
}

template <class T>
void SettingsPanel<T>::panel_desable(float) {
    for (int k = 1; k <= button_count; ++k)
        button_menus[k]->setEnabled(false);
}

template <class T>
void SettingsPanel<T>::panel_enable(float) {
    for (int k = 1; k <= button_count; ++k)
        button_menus[k]->setEnabled(true);
}

template <class T>
void SettingsPanel<T>::panel_clicked(eng::Counted* sender) {
    const auto* node = dynamic_cast<eng::Node*>(sender);
    if (!node) return;
    const int tag = node->tag();
    // Locks all the buttons, not just the tapped one, until panel_enable() runs a second later.
    // The slowest fan-out move takes 1.3 s with five buttons, so a new tap can still arrive during
    // it.
    panel_desable(0);
    this->callAfter(1.0, &SettingsPanel::panel_enable);
    playTap(this->engine());
    switch (tag) {
        case kSettingsSlot:
            fanOutOrFoldBack();
            break;
        case 2:
            pulse(tag, T::kPanel.pulse[tag]);
            self().secondButtonPressed();
            break;
        case kSoundSlot:
            pulse(tag, T::kPanel.pulse[tag]);
            switchSound();
            break;
        case 4:
            pulse(tag, T::kPanel.pulse[tag]);
            eng::logDebug("More_games");
            AdmobHelper::MORE_GAME_BUTTON();
            break;
        case 5:
            if (T::kPanel.shareClicksTwice) playTap(this->engine());
            pulse(tag, T::kPanel.pulse[tag]);
            AdmobHelper::shareApp();
            break;
    }
}

template <class T>
void SettingsPanel<T>::pulse(int slot, PulseNumber number) {
    // Numbers outside 1 to 4 mean no pulse, and the test also keeps the index inside kPulses. With
    // s = 1.5, pulse 3 goes to 1.35 and then back to 1.5.
    if (number < 1 || number > 4) return;
    const double s = windowScale(this->engine()).s;
    std::vector<eng::ActionPtr> steps;
    for (const PulseStep& step : kPulses[number])
        steps.push_back(eng::scaleTo(step.seconds, s * step.factor));
    buttons[slot]->run(eng::sequenceOf(std::move(steps)));
}

template <class T>
void SettingsPanel<T>::fanOutOrFoldBack() {
    const WindowScale ws = windowScale(this->engine());
    // Must be the same for opening and folding back: the moves are relative, so a changed
    // direction would not return the buttons to their start.
    const int direction = self().fanDirection();
    int step = 100;
    if (is_open) {
        is_open = false;
        step = -100;
    } else {
        is_open = true;
    }
    // Each button goes 100 points further than the one before and takes 0.2 s longer; the moves are
    // relative, so a fold-back that starts while the buttons still fan out brings them home all the same.
    int offset = 0;
    // With five buttons opening to the right and w = 1, the moves are 0, 100, 200, 300 and 400
    // points in 0.5, 0.7, 0.9, 1.1 and 1.3 s. Slot 1, the settings button, therefore stays in
    // place.
    float duration = 0.5f;
    for (int k = 1; k <= button_count; ++k) {
        eng::Point by;
        bool known = true;
        switch (direction) {
            case kFanDown:
                by = {0, -offset * ws.h};
                break;
            case kFanUp:
                by = {0, offset * ws.h};
                break;
            case kFanRight:
                by = {offset * ws.w, 0};
                break;
            case kFanLeft:
                by = {-offset * ws.w, 0};
                break;
            // An unknown direction moves nothing, although is_open has already been flipped.
            default:
                known = false;
                break;
        }
        if (known) {
            button_menus[k]->run(eng::sequence(eng::wait(0), eng::overshoot(eng::moveBy(duration, by))));
        }
        offset += step;
        duration = static_cast<float>(static_cast<double>(duration) + 0.2);
    }
}

template <class T>
void SettingsPanel<T>::switchSound() {
    eng::ImageButton* item = buttons[kSoundSlot];
    auto* audio = (&this->engine().audio());
    // Both pictures of the button are replaced, so that it shows the new state while pressed as
    // well.
    if (!is_music_on) {
        is_music_on = true;
        item->setNormalSprite(eng::newSprite(this->engine(), kSoundOn));
        item->setPressedSprite(eng::newSprite(this->engine(), kSoundOn));
        audio->setEffectVolume(1.0f);
        audio->setMusicVolume(kMusicVolume);
        // The click of the tap itself was silent.
        playTap(this->engine());
    } else {
        is_music_on = false;
        item->setNormalSprite(eng::newSprite(this->engine(), kSoundOff));
        item->setPressedSprite(eng::newSprite(this->engine(), kSoundOff));
        soundOff(this->engine());
    }
}

// The template bodies live in this file, so each panel class needs its own line here; without it,
// the build fails at link time.
template class SettingsPanel<Baby_setting_panel>;
template class SettingsPanel<Setting_Playarea>;
