// The audio engine: sound effects and background music, behind a backend chosen at start-up.
#pragma once

#include <memory>
#include <string>

namespace eng {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void playEffect(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                            float gain) = 0;
    virtual void setEffectsVolume(float volume) = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
};

class AudioEngine {
public:
    static AudioEngine* getInstance();

    // Plays the file once (or looping) and answers its id. Every call is recorded with the effects volume.
    unsigned playEffect(const char* file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    // Also applies to effects already playing.
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return musicVolume_; }
    // Resuming when no music plays does nothing.
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void pauseAllEffects();
    void resumeAllEffects();

    // The headless backend (the default) only records; the window's backend plays.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    void reset();

private:
    std::unique_ptr<AudioBackend> backend_;
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    unsigned nextId_ = 1;
};

}  // namespace eng
