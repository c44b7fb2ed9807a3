// The web build's sound: the game's effects played on the browser's Web Audio.
//
// The sounds are MP3 files; the browser decodes each once (decodeAudioData), from the page's file system. A
// page may not make a sound before the player's first touch, so the audio context is made then
// (webUnlockAudio); what plays before it is not heard. The effects volume applies to effects already playing;
// pausing the effects suspends the context and resuming resumes it. The music loops on a gain of its own (its
// volume); pausing it mutes it, and the context's suspension holds its place.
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
    void stop(unsigned id) override;
    void playMusic(const std::string& path, bool loop) override;
    void setMusicVolume(float volume) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void pauseEffects() override;
    void resumeEffects() override;
};

}  // namespace eng
