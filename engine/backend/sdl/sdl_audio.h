// The audio backend that plays: SDL2_mixer.
//
// - Effects are loaded once per file (MP3, decoded by the mixer's own decoder; it tells the format from
//   the content) and played on free mixer channels, with loop, gain and pan. A pitch other than 1 plays
//   a copy resampled once to that pitch (faster and higher, or slower and lower). The effects volume
//   applies to the effects already playing. An effect is stopped by the id it was played with.
// - Background music: one file streamed by the mixer's music player (looping or once), volume, pause and
//   resume; resuming when no music plays does nothing.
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
struct _Mix_Music;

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

    // Whether the music player plays (paused music included).
    bool playingMusic() const;

    void play(unsigned id, const std::string& path, bool loop, float pitch, float pan, float gain) override;
    void stop(unsigned id) override;
    void playMusic(const std::string& path, bool loop) override;
    void setEffectVolume(float volume) override;
    void setMusicVolume(float volume) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void pauseEffects() override;
    void resumeEffects() override;

private:
    Mix_Chunk* chunkFor(const std::string& path);
    // The file's sound at that pitch (in hundredths), made from its chunk once.
    Mix_Chunk* pitchedChunkFor(const std::string& path, int hundredths);
    void applyVolume(int channel);

    bool open_ = false;
    float effectsVolume_ = 1.0f;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: the file could not be loaded
    // Resampled copies by file and pitch; their samples are owned here (the chunk does not free them).
    struct Pitched {
        Mix_Chunk* chunk = nullptr;
        std::vector<unsigned char> bytes;
    };
    std::unordered_map<std::string, std::unique_ptr<Pitched>> pitched_;
    std::vector<float> channelGain_;   // the gain of what each channel plays
    std::vector<unsigned> channelId_;  // the id of what each channel plays
    _Mix_Music* music_ = nullptr;
};

}  // namespace eng
