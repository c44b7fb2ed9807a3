#include "screens/settings_panel.h"

#include "app/AdmobHelper.h"
#include "app/shared_state.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "screens/Baby_setting_panel.h"
#include "screens/Setting_Playarea.h"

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

WindowScale windowScale() {
    const eng::Size win = eng::Director::instance().getWinSize();
    const double w = win.width / 1024;
    const double h = win.height / 768;
    return {w, h, (w + h) / 2};
}

void playTap() {
    eng::AudioEngine::getInstance()->playEffect("Tap.mp3", false, 1.0f, 0.0f, 1.0f);
}

void soundOff() {
    auto* audio = eng::AudioEngine::getInstance();
    audio->setEffectsVolume(0);
    audio->setBackgroundMusicVolume(0);
}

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
    const WindowScale ws = windowScale();
    for (int slot : T::kPanel.creationOrder) {
        const char* picture = T::kPanel.pictures[slot];
        if (slot == kSoundSlot) {
            if (!is_music_on) {
                soundOff();
                picture = kSoundOff;
            } else {
                picture = kSoundOn;
            }
        }
        eng::MenuItemImage* item =
            eng::MenuItemImage::create(picture, picture, [this](eng::Ref* sender) { panel_clicked(sender); });
        if (slot == kSoundSlot && is_music_on) {
            auto* audio = eng::AudioEngine::getInstance();
            audio->setBackgroundMusicVolume(kMusicVolume);
            audio->setEffectsVolume(1.0f);
            audio->resumeBackgroundMusic();
        }
        item->setScale(ws.s);
        item->setTag(slot);
        eng::Menu* menu = eng::Menu::createWithItem(item);
        menu->setPosition(100 * ws.w, 100 * ws.h);
        this->addChild(menu, 100);
        buttons[slot] = item;
        button_menus[slot] = menu;
    }
    this->setTouchEnabled(true);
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
void SettingsPanel<T>::panel_clicked(eng::Ref* sender) {
    const auto* node = dynamic_cast<eng::Node*>(sender);
    if (!node) return;
    const int tag = node->getTag();
    panel_desable(0);
    this->scheduleOnce(&SettingsPanel::panel_enable, 1.0);
    playTap();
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
            eng::log("More_games");
            AdmobHelper::MORE_GAME_BUTTON();
            break;
        case 5:
            if (T::kPanel.shareClicksTwice) playTap();
            pulse(tag, T::kPanel.pulse[tag]);
            AdmobHelper::shareApp();
            break;
    }
}

template <class T>
void SettingsPanel<T>::pulse(int slot, PulseNumber number) {
    if (number < 1 || number > 4) return;
    const double s = windowScale().s;
    std::vector<eng::ActionPtr> steps;
    for (const PulseStep& step : kPulses[number])
        steps.push_back(eng::scaleTo(step.seconds, s * step.factor));
    buttons[slot]->runAction(eng::sequenceOf(std::move(steps)));
}

template <class T>
void SettingsPanel<T>::fanOutOrFoldBack() {
    const WindowScale ws = windowScale();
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
    float duration = 0.5f;
    for (int k = 1; k <= button_count; ++k) {
        eng::Vec2 by;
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
            default:
                known = false;
                break;
        }
        if (known) {
            button_menus[k]->runAction(
                eng::sequence(eng::delayTime(0), eng::easeBackOut(eng::moveBy(duration, by))));
        }
        offset += step;
        duration = static_cast<float>(static_cast<double>(duration) + 0.2);
    }
}

template <class T>
void SettingsPanel<T>::switchSound() {
    eng::MenuItemImage* item = buttons[kSoundSlot];
    auto* audio = eng::AudioEngine::getInstance();
    if (!is_music_on) {
        is_music_on = true;
        item->setNormalImage(eng::Sprite::create(kSoundOn));
        item->setSelectedImage(eng::Sprite::create(kSoundOn));
        audio->setEffectsVolume(1.0f);
        audio->setBackgroundMusicVolume(kMusicVolume);
        // The click of the tap itself was silent.
        playTap();
    } else {
        is_music_on = false;
        item->setNormalImage(eng::Sprite::create(kSoundOff));
        item->setSelectedImage(eng::Sprite::create(kSoundOff));
        soundOff();
    }
}

template class SettingsPanel<Baby_setting_panel>;
template class SettingsPanel<Setting_Playarea>;
