/*
 * Plays the game's effects and music through the browser's Web Audio: the backend's methods pass
 * plain values to JavaScript functions that work on one shared state object. The constructor
 * builds that object, and the other functions return at once without it. No audio context exists
 * until panipuriUnlockAudio runs: before that, effects are dropped, while the music path, the
 * volumes and the pause flag are kept and applied at the unlock. Sounds are cached by path as
 * promises, so a source starts only once its decoding has finished. Effects and music have
 * separate gain nodes, which keeps their volumes independent.
 */
#include "engine/backend/web/web_audio.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Limits a level to 0..1: 1.7 gives 1 and -0.2 gives 0. NaN and infinity give the fallback, as
// clamp would let NaN through and a gain node refuses it.
float unit(float value, float fallback) {
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : fallback;
}

// The page's sound state lives in Module.panipuriAudio: the context (once the player has touched the
// page), the decoded sounds by path, the effects' gain, the sources playing by id.
// clang-format off
EM_JS(void, panipuri_audio_setup, (), {
    const a = Module.panipuriAudio = {context: null, sounds: new Map(), gain: null, volume: 1,
                                      paused: false, playing: new Map(), musicPath: "", musicLoop: true,
                                      musicGain: null, musicVolume: 1, musicPaused: false, music: null};
    a.musicLevel = () => (a.musicPaused ? 0 : a.musicVolume);
    a.startMusic = () => {
        if (a.music) {
            // Clearing the old track first matters to the decoding callback below, which gives up
            // when a.music is set or the path has changed meanwhile.
            try { a.music.stop(); } catch (e) {}
            a.music = null;
        }
        if (!a.context || !a.musicPath) return;
        const path = a.musicPath;
        a.decode(path).then((buffer) => {
            if (!buffer || path !== a.musicPath || a.music) return;
            const source = a.context.createBufferSource();
            source.buffer = buffer;
            source.loop = a.musicLoop;
            source.connect(a.musicGain);
            a.music = source;
            source.start();
        });
    };
    a.decode = (path) => {
        let sound = a.sounds.get(path);
        if (sound) return sound;
        let bytes;
        try {
            // The bytes are copied before decoding, because decodeAudioData detaches the buffer it
            // is given and this array may cover only part of its own.
            bytes = FS.readFile(path);
        } catch (e) {
            console.warn('audio: cannot read ' + path);
            // A failure is cached as null too, so the file is not read again and the warning comes
            // once.
            sound = Promise.resolve(null);
            a.sounds.set(path, sound);
            return sound;
        }
        const data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length);
        sound = a.context.decodeAudioData(data).catch(() => {
            console.warn('audio: cannot decode ' + path);
            return null;
        });
        a.sounds.set(path, sound);
        return sound;
    };
    // Made on the first touch: the browser lets a page sound only after the player has acted.
    Module.panipuriUnlockAudio = () => {
        if (a.context) {
            // Later touches only wake a context that is suspended, and not while the game itself
            // has paused the sound.
            if (!a.paused && a.context.state === 'suspended') a.context.resume();
            return;
        }
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        a.context = new Context();
        a.gain = a.context.createGain();
        a.gain.gain.value = a.volume;
        a.gain.connect(a.context.destination);
        a.musicGain = a.context.createGain();
        a.musicGain.gain.value = a.musicLevel();
        a.musicGain.connect(a.context.destination);
        if (a.paused) a.context.suspend();
        a.startMusic();
        try {
            // Decodes the sounds ahead, so that the first play of each need not wait. A missing
            // folder is ignored.
            for (const name of FS.readdir('/assets')) {
                if (/[.](mp3|wav|ogg)$/i.test(name)) a.decode('/assets/' + name);
            }
        } catch (e) {}
    };
});

// The chain is source, own level, panner, then the effects' shared gain. The id enters the map
// once decoding is done and leaves it when the source ends.
EM_JS(void, panipuri_audio_play, (unsigned id, const char* pathText, int loop, float pitch, float pan,
                                  float gain), {
    const a = Module.panipuriAudio;
    if (!a || !a.context) return;
    const path = UTF8ToString(pathText);
    a.decode(path).then((buffer) => {
        if (!buffer) return;
        const source = a.context.createBufferSource();
        source.buffer = buffer;
        source.loop = !!loop;
        source.playbackRate.value = pitch > 0 ? pitch : 1;
        const level = a.context.createGain();
        level.gain.value = gain;
        let last = level;
        if (a.context.createStereoPanner) {
            // Without a stereo panner the level connects straight to the shared gain and pan has
            // no effect.
            const panner = a.context.createStereoPanner();
            panner.pan.value = pan;
            level.connect(panner);
            last = panner;
        }
        source.connect(level);
        last.connect(a.gain);
        a.playing.set(id, source);
        source.onended = () => a.playing.delete(id);
        source.start();
    });
});

EM_JS(void, panipuri_audio_stop, (unsigned id), {
    const a = Module.panipuriAudio;
    if (!a) return;
    const source = a.playing.get(id);
    if (!source) return;
    a.playing.delete(id);
    try { source.stop(); } catch (e) {}
});

// Before the unlock this only records the track, and the unlock starts it.
EM_JS(void, panipuri_audio_music, (const char* pathText, int loop), {
    const a = Module.panipuriAudio;
    if (!a) return;
    a.musicPath = UTF8ToString(pathText);
    a.musicLoop = !!loop;
    a.startMusic();
});

// A negative argument leaves its setting alone. After volume 0.4, (-1, 1) sets the gain to 0 but
// keeps 0.4, so (-1, 0) brings it back. The track runs on silently in between.
EM_JS(void, panipuri_audio_music_level, (float volume, int paused), {
    const a = Module.panipuriAudio;
    if (!a) return;
    if (volume >= 0) a.musicVolume = volume;
    if (paused >= 0) a.musicPaused = !!paused;
    if (a.musicGain) a.musicGain.gain.value = a.musicLevel();
});

EM_JS(void, panipuri_audio_volume, (float volume), {
    const a = Module.panipuriAudio;
    if (!a) return;
    a.volume = volume;
    if (a.gain) a.gain.gain.value = volume;
});

// Without a context only the flag is kept, and the unlock then suspends the new context.
EM_JS(void, panipuri_audio_pause, (int paused), {
    const a = Module.panipuriAudio;
    if (!a) return;
    a.paused = !!paused;
    if (!a.context) return;
    if (paused) a.context.suspend(); else a.context.resume();
});

EM_JS(void, panipuri_audio_stop_all, (), {
    const a = Module.panipuriAudio;
    if (!a) return;
    for (const source of a.playing.values()) {
        try { source.stop(); } catch (e) {}
    }
    a.playing.clear();
    if (a.music) {
        try { a.music.stop(); } catch (e) {}
        a.music = null;
    }
});
// clang-format on

}  // namespace

WebAudioBackend::WebAudioBackend() {
    panipuri_audio_setup();
}

WebAudioBackend::~WebAudioBackend() {
    panipuri_audio_stop_all();
}

void WebAudioBackend::play(unsigned id, const std::string& path, bool loop, float pitch, float pan,
                           float gain) {
    // An empty path: the file is in none of the asset folders (the audio engine has logged it).
    if (path.empty()) return;
    const float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    // A rate of 0 would never advance the sound, so anything not above 0 plays at normal speed.
    const float rate = std::isfinite(pitch) && pitch > 0 ? pitch : 1.0f;
    panipuri_audio_play(id, path.c_str(), loop ? 1 : 0, rate, p, unit(gain, 1.0f));
}

void WebAudioBackend::setEffectVolume(float volume) {
    panipuri_audio_volume(unit(volume, 1.0f));
}

void WebAudioBackend::stop(unsigned id) {
    panipuri_audio_stop(id);
}

// Unlike in play, an empty path is passed on: it ends the current track and starts none.
void WebAudioBackend::playMusic(const std::string& path, bool loop) {
    panipuri_audio_music(path.c_str(), loop ? 1 : 0);
}

void WebAudioBackend::setMusicVolume(float volume) {
    panipuri_audio_music_level(unit(volume, 1.0f), -1);
}

void WebAudioBackend::pauseMusic() {
    panipuri_audio_music_level(-1, 1);
}

void WebAudioBackend::resumeMusic() {
    panipuri_audio_music_level(-1, 0);
}

void WebAudioBackend::pauseEffects() {
    panipuri_audio_pause(1);
}

void WebAudioBackend::resumeEffects() {
    panipuri_audio_pause(0);
}

}  // namespace eng
