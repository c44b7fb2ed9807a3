// The audio backend that plays: SDL2_mixer.
//
// - Effects are loaded once per file (the sound files are WAV data whatever their names say; the mixer
//   tells the format from the content) and played on free mixer channels, with loop, gain and pan; pitch
//   is not changed. The effects volume applies to the effects already playing.
// - Background music: volume, pause and resume; resuming when no music plays does nothing.
// - It fails soft: without an audio device (a virtual display, CI) it logs once and plays nothing.
//
// Built only when SDL2 and SDL2_mixer are found (PANIPURI_HAVE_SDL); this header names no SDL type.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"

struct Mix_Chunk;

namespace eng {

class SdlAudioBackend : public AudioBackend {
public:
    SdlAudioBackend();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // Whether an audio device was opened.
    bool isOpen() const { return open_; }
    // Effects on the mixer's channels now, paused ones included.
    int playingEffects() const;

    void play(unsigned id, const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void setEffectVolume(float volume) override;
    void setMusicVolume(float volume) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void pauseEffects() override;
    void resumeEffects() override;

private:
    Mix_Chunk* chunkFor(const std::string& path);
    void applyVolume(int channel);

    bool open_ = false;
    float effectsVolume_ = 1.0f;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: the file could not be loaded
    std::vector<float> channelGain_;                      // the gain of what each channel plays
};

}  // namespace eng
