/*
 * Plays effects and music on the SDL2 mixer. An effect's path goes through the chunk caches to a
 * free mixer channel, and that channel's slots in `channelGain_` and `channelId_` then say how
 * loud it is and which id stops it. Both lists are sized once from the channels the mixer gave and
 * stay empty when no device opened. Calls that reach the mixer first check `open_`, so a backend
 * without a device takes the same calls and stays silent. Music uses the mixer's separate music
 * player and holds one file at a time.
 */
#include "engine/backend/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/log.h"

namespace eng {
namespace {

// Effects that can sound at once; when all are taken, `play` drops the new effect and cuts none
// off.
constexpr int kChannels = 32;

// ALSA prints its own errors to stderr while SDL looks for a device, eight lines where there is no sound
// card. SDL loads the same libasound, so its error handler, set here first, silences them; the backend says
// in one line what came of it.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    // A static local, so the library is opened and the handler set once, however many backends are
    // made.
    static const bool done = [] {
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa) return false;
        auto setHandler = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
        if (!setHandler) return false;
        setHandler(&ignoreAlsaError);
        return true;  // the library stays loaded for the handler's sake
    }();
    (void)done;
}

// Scales 0..1 to the mixer's 0..128, so 0.5 gives 64; NaN and infinity give full volume.
int mixerVolume(float volume) {
    if (!std::isfinite(volume)) return MIX_MAX_VOLUME;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

// `open_` turns true only after both the subsystem and the mixer have started; a failure before
// that leaves the channel lists empty.
SdlAudioBackend::SdlAudioBackend() {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logAt(kLogWarn, "audio", "no audio device: the game plays without sound (%s)", SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logAt(kLogWarn, "audio", "no audio device: the game plays without sound (%s)", Mix_GetError());
        // Gives back the subsystem started above, because the destructor returns at once while
        // `open_` is false.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    // The mixer answers how many channels it really has, and the lists take that size so a channel
    // number is always their index.
    const auto channels = static_cast<size_t>(Mix_AllocateChannels(kChannels));
    channelGain_.assign(channels, 1.0f);
    channelId_.assign(channels, 0);
}

// Playback is halted before the sounds are freed, since the mixer reads their samples while they
// play, and the sounds are freed before the mixer closes.
SdlAudioBackend::~SdlAudioBackend() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [path, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    chunks_.clear();
    for (auto& [key, copy] : pitched_)
        if (copy->chunk) Mix_FreeChunk(copy->chunk);
    pitched_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // SDL shuts down only when no other subsystem is in use, so a window that is still open keeps
    // it running.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

int SdlAudioBackend::playingEffects() const {
    return open_ ? Mix_Playing(-1) : 0;
}

bool SdlAudioBackend::playingMusic() const {
    return open_ && Mix_PlayingMusic() != 0;
}

// A failed load is kept as null, so a broken file is tried and logged once and not at every play.
Mix_Chunk* SdlAudioBackend::chunkFor(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) logAt(kLogWarn, "audio", "cannot play \"%s\": %s", path.c_str(), Mix_GetError());
    chunks_.emplace(path, chunk);
    return chunk;
}

Mix_Chunk* SdlAudioBackend::pitchedChunkFor(const std::string& path, int hundredths) {
    Mix_Chunk* original = chunkFor(path);
    if (!original || hundredths == 100) return original;
    const std::string key = path + '@' + std::to_string(hundredths);
    auto it = pitched_.find(key);
    if (it != pitched_.end()) return it->second->chunk;
    auto copy = std::make_unique<Pitched>();
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The chunk holds the device's format; only 16-bit samples are resampled, others play at pitch 1.
    if (Mix_QuerySpec(&rate, &format, &channels) == 0 || format != AUDIO_S16SYS || channels < 1) {
        pitched_.emplace(key, std::move(copy));
        return original;
    }
    // Each sample has 2 bytes: 4000 bytes of stereo are 1000 frames.
    const auto frameCount = static_cast<size_t>(original->alen) / (2 * static_cast<size_t>(channels));
    const double step = hundredths / 100.0;
    // At 200 hundredths the step is 2 and 1000 frames become 500; at 50 they become 2000.
    const auto outFrames = static_cast<size_t>(static_cast<double>(frameCount) / step);
    const auto* in = reinterpret_cast<const Sint16*>(original->abuf);
    std::vector<Sint16> out(outFrames * static_cast<size_t>(channels));
    for (size_t f = 0; f < outFrames; ++f) {
        // Output frame f is read at f times the step and blended from the two frames around it:
        // with step 1.5, frame 3 reads at 4.5, halfway between frames 4 and 5.
        const double at = static_cast<double>(f) * step;
        const auto i = static_cast<size_t>(at);
        const double frac = at - static_cast<double>(i);
        // The last frame has no next one: at step 0.5, frame 1999 of 2000 reads at 999.5, and both
        // neighbours are then frame 999.
        const size_t j = std::min(i + 1, frameCount - 1);
        for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
            const double a = in[i * static_cast<size_t>(channels) + c];
            const double b = in[j * static_cast<size_t>(channels) + c];
            out[f * static_cast<size_t>(channels) + c] = static_cast<Sint16>(std::lround(a + (b - a) * frac));
        }
    }
    // The mixer's chunk points into these bytes and does not copy them, so they must not move or
    // be resized while the chunk lives.
    copy->bytes.resize(out.size() * sizeof(Sint16));
    std::memcpy(copy->bytes.data(), out.data(), copy->bytes.size());
    copy->chunk = copy->bytes.empty()
                      ? nullptr
                      : Mix_QuickLoad_RAW(copy->bytes.data(), static_cast<Uint32>(copy->bytes.size()));
    Mix_Chunk* made = copy->chunk ? copy->chunk : original;
    pitched_.emplace(key, std::move(copy));
    return made;
}

// Effects volume times the channel's own gain: 0.5 and 0.5 give 0.25, which is 32 of 128.
void SdlAudioBackend::applyVolume(int channel) {
    if (channel < 0 || static_cast<size_t>(channel) >= channelGain_.size()) return;
    Mix_Volume(channel, mixerVolume(effectsVolume_ * channelGain_[static_cast<size_t>(channel)]));
}

void SdlAudioBackend::play(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                           float gain) {
    // An empty path: the file is in none of the asset folders (the audio engine has logged it).
    if (!open_ || path.empty()) return;
    // Pitch in hundredths, between an octave down and an octave up.
    const int hundredths = std::isfinite(pitch) && pitch > 0
                               ? static_cast<int>(std::lround(std::clamp(pitch, 0.5f, 2.0f) * 100))
                               : 100;
    Mix_Chunk* chunk = pitchedChunkFor(path, hundredths);
    if (!chunk) return;
    // Channel -1 asks for the first free one; a loop count of -1 repeats without end and 0 plays
    // once.
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || static_cast<size_t>(channel) >= channelGain_.size()) return;  // every channel busy
    // Overwrites the id of the effect that used the channel before, so stopping that older id
    // cannot cut this one off.
    channelId_[static_cast<size_t>(channel)] = id;
    channelGain_[static_cast<size_t>(channel)] = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
    applyVolume(channel);
    // Pan -1 (left) .. 1 (right); the centre plays both sides at full volume. The setting stays with the
    // channel, so it is set at every play.
    const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // Pan lowers only the far side: 0.5 gives left 128 and right 255.
    const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p)));
    const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);
}

// A slot keeps its id after the effect has ended by itself, so the mixer is asked whether the
// channel still plays.
void SdlAudioBackend::stop(unsigned id) {
    if (!open_ || id == 0) return;
    for (size_t c = 0; c < channelId_.size(); ++c) {
        if (channelId_[c] != id) continue;
        channelId_[c] = 0;
        if (Mix_Playing(static_cast<int>(c))) Mix_HaltChannel(static_cast<int>(c));
    }
}

// The old music is halted and freed before anything else, so an empty path or a failed load leaves
// silence.
void SdlAudioBackend::playMusic(const std::string& path, bool loop) {
    if (!open_) return;
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    if (path.empty()) return;
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) {
        logAt(kLogWarn, "audio", "cannot play \"%s\": %s", path.c_str(), Mix_GetError());
        return;
    }
    // Here a count of 1 plays the file once, where an effect's channel takes 0 for that.
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0)
        logAt(kLogWarn, "audio", "cannot play \"%s\": %s", path.c_str(), Mix_GetError());
}

// The volume is kept even without a device; NaN or infinity leaves the old one in force.
void SdlAudioBackend::setEffectVolume(float volume) {
    effectsVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : effectsVolume_;
    if (!open_) return;
    for (size_t c = 0; c < channelGain_.size(); ++c)
        applyVolume(static_cast<int>(c));
}

void SdlAudioBackend::setMusicVolume(float volume) {
    if (open_) Mix_VolumeMusic(mixerVolume(volume));
}

void SdlAudioBackend::pauseMusic() {
    if (open_ && Mix_PlayingMusic()) Mix_PauseMusic();
}

// The mixer counts paused music as playing, so this check lets a paused piece through.
void SdlAudioBackend::resumeMusic() {
    if (open_ && Mix_PlayingMusic()) Mix_ResumeMusic();
}

// Channel -1 means every channel; a paused effect still occupies its own.
void SdlAudioBackend::pauseEffects() {
    if (open_) Mix_Pause(-1);
}

void SdlAudioBackend::resumeEffects() {
    if (open_) Mix_Resume(-1);
}

}  // namespace eng
