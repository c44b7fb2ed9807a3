/*
 * Turns sound requests into event records and backend calls, through one shared engine object. A
 * request is recorded first, then numbered, then its file is looked up and handed to the backend.
 * Volumes are kept here as well as in the backend, so a backend installed later starts with the
 * current ones.
 */
#include "engine/audio.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/event_record.h"
#include "engine/log.h"
#include "engine/picture.h"

namespace eng {
namespace {

// Plays nothing: the headless run and the tests hear the game through the event record.
class HeadlessAudioBackend : public AudioBackend {
public:
    void playEffect(unsigned, const std::string&, bool, float, float, float) override {}
    void setEffectsVolume(float) override {}
    void setBackgroundMusicVolume(float) override {}
    void pauseBackgroundMusic() override {}
    void resumeBackgroundMusic() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
};

// A volume outside 0..1 is brought into it; NaN keeps the volume as it was.
float clampVolume(float volume, float current) {
    // The comparisons in std::clamp are false for NaN, so it would let NaN through.
    if (std::isnan(volume)) return current;
    return std::clamp(volume, 0.0f, 1.0f);
}

// Sounds reported missing, so each is logged once.
std::set<std::string>& missingSounds() {
    static std::set<std::string> names;
    return names;
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    // The first call runs reset() before anyone gets the pointer, so a backend is in place from
    // the start.
    static AudioEngine* engine = [] {
        static AudioEngine instance;
        instance.reset();
        return &instance;
    }();
    return engine;
}

unsigned AudioEngine::playEffect(const char* file, bool loop, float pitch, float pan, float gain) {
    if (file == nullptr) return 0;
    // Recorded before the file lookup, so a sound whose file is missing still appears in the
    // record.
    RecordedEvent e;
    e.t = runClock();
    e.kind = EventKind::Sound;
    e.text = file;
    e.volume = effectsVolume_;
    EventRecord::instance().add(std::move(e));

    unsigned id = nextId_++;
    // 0 is the answer for a null file, so when the counter wraps round after the largest unsigned
    // value it skips to 1.
    if (nextId_ == 0) nextId_ = 1;
    // An empty path tells the backend that the file is in none of the asset folders.
    std::string path = PictureCache::instance().findFile(file);
    // insert().second is true only the first time a name goes in, and the test before it keeps
    // found files out of the set.
    if (path.empty() && missingSounds().insert(file).second) {
        logPrint(kLogWarn, "assets", "missing sound \"%s\"", file);
    }
    if (backend_) backend_->playEffect(id, path, loop, pitch, pan, gain);
    return id;
}

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clampVolume(volume, effectsVolume_);
    if (backend_) backend_->setEffectsVolume(effectsVolume_);
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume_ = clampVolume(volume, musicVolume_);
    if (backend_) backend_->setBackgroundMusicVolume(musicVolume_);
}

void AudioEngine::pauseBackgroundMusic() {
    if (backend_) backend_->pauseBackgroundMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    if (backend_) backend_->resumeBackgroundMusic();
}

void AudioEngine::pauseAllEffects() {
    if (backend_) backend_->pauseAllEffects();
}

void AudioEngine::resumeAllEffects() {
    if (backend_) backend_->resumeAllEffects();
}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // Null selects the headless backend, so backend_ is never left empty here.
    backend_ = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
    backend_->setEffectsVolume(effectsVolume_);
    backend_->setBackgroundMusicVolume(musicVolume_);
}

void AudioEngine::reset() {
    // The volumes go back to 1 before setBackend(), which passes them on to the new backend.
    effectsVolume_ = 1.0f;
    musicVolume_ = 1.0f;
    nextId_ = 1;
    missingSounds().clear();
    setBackend(nullptr);
}

}  // namespace eng
