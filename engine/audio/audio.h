// The audio engine: sound effects and background music, behind a backend chosen at start-up.
#pragma once

#include <memory>
#include <set>
#include <string>

namespace eng {

class Engine;

// A pitch near 1 for the n-th play of a sound that comes again within seconds (a few per cent up or
// down, never the same twice running), so a repeated effect does not sound stamped out.
float repeatPitch(unsigned n);

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                      float gain) = 0;
    // Stops the effect of that id where it still plays (a looping one included); an id that has ended
    // or was never played is ignored.
    virtual void stop(unsigned id) = 0;
    // Starts the background music from that file (looping or once), in place of any music playing; an
    // empty path: the file is in none of the asset folders.
    virtual void playMusic(const std::string& path, bool loop) = 0;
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
    // Stops the effect `play` answered with that id, recorded as an audio event "stop-effect" with the id
    // as its value; an id that has ended changes nothing, and 0 (no sound) is not even recorded.
    void stop(unsigned id);
    // Starts the background music, looping by default; the music already playing from the same file goes
    // on where it is (the call is still recorded, as "play-music" with the file as its tag).
    void playMusic(const char* file, bool loop = true);
    const std::string& musicFile() const { return musicFile_; }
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
    void record(const char* call, float volume = 0, long long value = 0, const std::string& tag = {});

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    std::set<std::string> missing_;  // sounds reported missing, so each is logged once
    float effectsVolume_ = 1.0f;
    float musicVolume_ = 1.0f;
    unsigned nextId_ = 1;
    std::string musicFile_;  // the music started last, empty before any
    bool musicLoops_ = true;
};

}  // namespace eng
