#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/assets/pictures.h"
#include "engine/base/event_record.h"
#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/scene/director.h"

namespace eng {
namespace {

// Plays nothing: the headless run and the tests hear the game through the event record.
class HeadlessAudioBackend : public AudioBackend {
public:
    void play(unsigned, const std::string&, bool, float, float, float) override {}
    void stop(unsigned) override {}
    void playMusic(const std::string&, bool) override {}
    void setEffectVolume(float) override {}
    void setMusicVolume(float) override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void pauseEffects() override {}
    void resumeEffects() override {}
};

// A volume outside 0..1 is brought into it; NaN keeps the volume as it was.
float clampVolume(float volume, float current) {
    // Without this test NaN would pass through std::clamp, whose comparisons are false for it.
    if (std::isnan(volume)) return current;
    return std::clamp(volume, 0.0f, 1.0f);
}

}  // namespace

float repeatPitch(unsigned n) {
    static constexpr float kPitches[] = {1.0f, 1.06f, 0.95f, 1.03f, 0.97f, 1.08f, 0.93f};
    return kPitches[n % (sizeof(kPitches) / sizeof(kPitches[0]))];
}

Audio::Audio(Engine& engine) : engine_(engine) {
    // The member initialisers have already run, so the headless backend receives both volumes as
    // 1. No event is added, so the director is not needed yet.
    setBackend(nullptr);
}

Audio::~Audio() = default;

unsigned Audio::play(const char* file, bool loop, float pitch, float pan, float gain) {
    if (file == nullptr) return 0;
    RecordedEvent e;
    e.t = engine_.director().runTime();
    e.kind = EventKind::Sound;
    e.text = file;
    e.volume = effectsVolume_;
    // The event goes in before the lookup, so missing files are recorded too.
    engine_.record().add(std::move(e));

    unsigned id = nextId_++;
    // Skips 0 on wrap-round, because 0 is what a null file answers.
    if (nextId_ == 0) nextId_ = 1;
    // An empty path tells the backend that the file is in none of the asset folders.
    std::string path = engine_.pictures().findFile(file);
    // A name enters the set only when its lookup fails, and only its first entry logs; later plays
    // of it still reach the backend.
    if (path.empty() && missing_.insert(file).second) {
        logAt(kLogWarn, "assets", "missing sound \"%s\"", file);
    }
    if (backend_) backend_->play(id, path, loop, pitch, pan, gain);
    return id;
}

void Audio::stop(unsigned id) {
    // A scene that stops its sound as it leaves may do so while the engine is destroyed: every sound
    // ends with the backend then.
    if (id == 0 || !engine_.hasDirector()) return;
    record("stop-effect", 0, id);
    if (backend_) backend_->stop(id);
}

void Audio::playMusic(const char* file, bool loop) {
    if (file == nullptr) return;
    record("play-music", 0, 0, file);
    if (musicFile_ == file) return;
    musicFile_ = file;
    musicLoops_ = loop;
    std::string path = engine_.pictures().findFile(file);
    if (path.empty() && missing_.insert(file).second) {
        logAt(kLogWarn, "assets", "missing sound \"%s\"", file);
    }
    if (backend_) backend_->playMusic(path, loop);
}

void Audio::record(const char* call, float volume, long long value, const std::string& tag) {
    RecordedEvent e;
    e.t = engine_.director().runTime();
    e.kind = EventKind::Audio;
    e.text = call;
    e.volume = volume;
    e.value = value;
    e.tag = tag;
    engine_.record().add(std::move(e));
}

void Audio::setEffectVolume(float volume) {
    // Clamped before recording, so the event holds the volume in force: a request for 1.5 is
    // recorded as 1.
    effectsVolume_ = clampVolume(volume, effectsVolume_);
    record("effects-volume", effectsVolume_);
    if (backend_) backend_->setEffectVolume(effectsVolume_);
}

void Audio::setMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume, musicVolume_);
    record("music-volume", musicVolume_);
    if (backend_) backend_->setMusicVolume(musicVolume_);
}

void Audio::pauseMusic() {
    record("pause-music");
    if (backend_) backend_->pauseMusic();
}

void Audio::resumeMusic() {
    record("resume-music");
    if (backend_) backend_->resumeMusic();
}

void Audio::pauseEffects() {
    record("pause-effects");
    if (backend_) backend_->pauseEffects();
}

void Audio::resumeEffects() {
    record("resume-effects");
    if (backend_) backend_->resumeEffects();
}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
    backend_->setEffectVolume(effectsVolume_);
    backend_->setMusicVolume(musicVolume_);
    // The music goes on with the new backend.
    if (!musicFile_.empty()) backend_->playMusic(engine_.pictures().findFile(musicFile_), musicLoops_);
}

}  // namespace eng
