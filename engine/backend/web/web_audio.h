// The web build's sound: the game's effects played on the browser's Web Audio.
//
// The sounds are WAV data whatever their file names say; the browser decodes each once, from the page's
// file system. A page may not make a sound before the player's first touch, so the audio context is made
// then (webUnlockAudio); what plays before it is not heard. The effects volume applies to effects already
// playing; pausing the effects suspends the context and resuming resumes it. The game plays no music.
#pragma once

#include <string>

#include "engine/audio/audio.h"

namespace eng {

class WebAudioBackend : public AudioBackend {
public:
    WebAudioBackend();
    ~WebAudioBackend() override;
    void play(unsigned id, const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void setEffectVolume(float volume) override;
    void setMusicVolume(float volume) override;
    void pauseMusic() override {}
    void resumeMusic() override {}
    void pauseEffects() override;
    void resumeEffects() override;
};

}  // namespace eng
