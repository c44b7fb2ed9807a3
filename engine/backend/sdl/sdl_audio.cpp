#include "engine/backend/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/log.h"

namespace eng {
namespace {

constexpr int kChannels = 32;

// ALSA prints its own errors to stderr while SDL looks for a device, eight lines where there is no sound
// card. SDL loads the same libasound, so its error handler, set here first, silences them; the backend says
// in one line what came of it.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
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

int mixerVolume(float volume) {
    if (!std::isfinite(volume)) return MIX_MAX_VOLUME;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

SdlAudioBackend::SdlAudioBackend() {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logAt(kLogWarn, "audio", "no audio device: the game plays without sound (%s)", SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logAt(kLogWarn, "audio", "no audio device: the game plays without sound (%s)", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    channelGain_.assign(static_cast<size_t>(Mix_AllocateChannels(kChannels)), 1.0f);
}

SdlAudioBackend::~SdlAudioBackend() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

int SdlAudioBackend::playingEffects() const {
    return open_ ? Mix_Playing(-1) : 0;
}

Mix_Chunk* SdlAudioBackend::chunkFor(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) logAt(kLogWarn, "audio", "cannot play \"%s\": %s", path.c_str(), Mix_GetError());
    chunks_.emplace(path, chunk);
    return chunk;
}

void SdlAudioBackend::applyVolume(int channel) {
    if (channel < 0 || static_cast<size_t>(channel) >= channelGain_.size()) return;
    Mix_Volume(channel, mixerVolume(effectsVolume_ * channelGain_[static_cast<size_t>(channel)]));
}

void SdlAudioBackend::play(unsigned /*id*/, const std::string& path, bool loop, float /*pitch*/, float pan,
                           float gain) {
    // An empty path: the file is in none of the asset folders (the audio engine has logged it).
    if (!open_ || path.empty()) return;
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk) return;
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || static_cast<size_t>(channel) >= channelGain_.size()) return;  // every channel busy
    channelGain_[static_cast<size_t>(channel)] = std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 1.0f;
    applyVolume(channel);
    // Pan -1 (left) .. 1 (right); the centre plays both sides at full volume. The setting stays with the
    // channel, so it is set at every play.
    const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    const auto left = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f - p)));
    const auto right = static_cast<Uint8>(std::lround(255 * std::min(1.0f, 1.0f + p)));
    Mix_SetPanning(channel, left, right);
}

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

void SdlAudioBackend::resumeMusic() {
    if (open_ && Mix_PlayingMusic()) Mix_ResumeMusic();
}

void SdlAudioBackend::pauseEffects() {
    if (open_) Mix_Pause(-1);
}

void SdlAudioBackend::resumeEffects() {
    if (open_) Mix_Resume(-1);
}

}  // namespace eng
