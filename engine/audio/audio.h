// The audio engine: sound effects and background music, behind a backend chosen at start-up.
#pragma once

#include <memory>
#include <set>
#include <string>

namespace eng {

class Engine;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                      float gain) = 0;
    virtual void setEffectVolume(float volume) = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void pauseEffects() = 0;
    virtual void resumeEffects() = 0;
};

class Audio {
public:
    explicit Audio(Engine& engine);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Plays the file once (or looping) and answers its id. Every call is recorded with the effects volume.
    unsigned play(const char* file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                  float gain = 1.0f);
    // Every call below is recorded too (an audio event naming the call, with the volume it set).
    // Also applies to effects already playing.
    void setEffectVolume(float volume);
    float effectVolume() const { return effectsVolume_; }
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }
    // Resuming when no music plays does nothing.
    void pauseMusic();
    void resumeMusic();
    void pauseEffects();
    void resumeEffects();

    // The headless backend (the default) only records; the window's backend plays.
    void setBackend(std::unique_ptr<AudioBackend> backend);

private:
    void record(const char* call, float volume = 0);

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::set<std::string> missing_;  // sounds reported missing, so each is logged once
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    unsigned nextId_ = 1;
};

}  // namespace eng
