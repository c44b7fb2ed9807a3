/*
 * Drives an engine's Audio through its public calls and checks the two places where they show: the
 * notes a fake backend takes, and the events in the engine's own record. The fixture gives each
 * test a new engine and a temporary asset folder with one sound in it, so ids and volumes start
 * from their defaults. A test usually installs the fake, makes its calls, then compares the notes
 * in order. The two outputs can differ on purpose: a call may be recorded and yet never reach the
 * backend.
 */
#include "engine/audio/audio.h"
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "engine/assets/pictures.h"
#include "engine/base/event_record.h"
#include "engine/base/log.h"

namespace fs = std::filesystem;
using eng::Audio;

namespace {

// What a backend was asked to do, kept beyond the backend's life.
struct BackendCalls {
    struct Play {
        unsigned id;
        std::string path;
        bool loop;
        float pitch, pan, gain;
    };
    std::vector<Play> plays;
    // Volumes are written by std::to_string, which gives six decimals: 0.5 becomes "0.500000". The
    // expected strings in the tests depend on that.
    std::vector<std::string> calls;  // the other calls, with their argument
    bool destroyed = false;
};

// The test hands the fake over to Audio as a unique_ptr, so it reads the results from the
// BackendCalls it kept, not from the backend.
class FakeBackend : public eng::AudioBackend {
public:
    explicit FakeBackend(BackendCalls& c) : c_(c) {}
    ~FakeBackend() override { c_.destroyed = true; }
    void play(unsigned id, const std::string& path, bool loop, float pitch, float pan, float gain) override {
        c_.plays.push_back({id, path, loop, pitch, pan, gain});
    }
    void stop(unsigned id) override { c_.calls.push_back("stop " + std::to_string(id)); }
    // An empty path leaves two spaces in a row, "music  once". The music volume note starts with
    // "music " too; there a number follows and no loop word.
    void playMusic(const std::string& path, bool loop) override {
        c_.calls.push_back("music " + path + (loop ? " looping" : " once"));
    }
    void setEffectVolume(float v) override { c_.calls.push_back("effects " + std::to_string(v)); }
    void setMusicVolume(float v) override { c_.calls.push_back("music " + std::to_string(v)); }
    void pauseMusic() override { c_.calls.push_back("pause music"); }
    void resumeMusic() override { c_.calls.push_back("resume music"); }
    void pauseEffects() override { c_.calls.push_back("pause effects"); }
    void resumeEffects() override { c_.calls.push_back("resume effects"); }

private:
    BackendCalls& c_;
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the template must be a writable string;
        // afterwards it holds the real folder name.
        std::string tmpl = (fs::temp_directory_path() / "panipuri-audio-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        assets_ = tmpl;
        // The content is no real audio. No test here decodes it, only its presence in the folder
        // counts. The temporary stream closes at the end of the statement, so the file is complete
        // before any lookup.
        std::ofstream(assets_ / "Tap.mp3.mp3") << "sound";
        // Sounds are looked up in the same folders as pictures.
        engine().pictures().setFolders({assets_.string()});
        engine().setStderrPriority(100);
    }
    void TearDown() override { fs::remove_all(assets_); }
    eng::Engine& engine() { return engine_; }
    const eng::Engine& engine() const { return engine_; }
    Audio* audio() { return &engine_.audio(); }
    // Returns copies in the order of the record, so a result stays usable while later calls add
    // events.
    std::vector<eng::RecordedEvent> eventsOf(eng::EventKind kind) const {
        std::vector<eng::RecordedEvent> out;
        for (const auto& e : engine().record().events()) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }

    eng::Engine engine_;
    fs::path assets_;
};

TEST_F(AudioTest, EffectsAreRecordedWithTheVolumeInForceAndNumberedFromOne) {
    BackendCalls c;
    audio()->setBackend(std::make_unique<FakeBackend>(c));
    EXPECT_EQ(audio()->play("Tap.mp3.mp3"), 1u);
    audio()->setEffectVolume(0.25f);
    EXPECT_EQ(audio()->play("Tap.mp3.mp3", true, 1.5f, -0.5f, 0.75f), 2u);
    // A missing file still uses up an id and still leaves a sound event.
    EXPECT_EQ(audio()->play("missing.mp3"), 3u);

    auto sounds = eventsOf(eng::EventKind::Sound);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0].text, "Tap.mp3.mp3");
    EXPECT_DOUBLE_EQ(sounds[0].volume, 1.0);
    // The event holds the effect volume, not the gain of the call: this play had a gain of 0.75
    // and is recorded with 0.25. Earlier events keep the volume they were played at.
    EXPECT_DOUBLE_EQ(sounds[1].volume, 0.25);
    EXPECT_EQ(sounds[2].text, "missing.mp3");

    // The backend gets the file found in the asset folders, and an empty path for a missing one.
    ASSERT_EQ(c.plays.size(), 3u);
    EXPECT_EQ(c.plays[0].id, 1u);
    EXPECT_EQ(c.plays[0].path, (assets_ / "Tap.mp3.mp3").string());
    EXPECT_FALSE(c.plays[0].loop);
    EXPECT_EQ(c.plays[0].pitch, 1.0f);
    EXPECT_EQ(c.plays[0].pan, 0.0f);
    EXPECT_EQ(c.plays[0].gain, 1.0f);
    EXPECT_TRUE(c.plays[1].loop);
    EXPECT_EQ(c.plays[1].pitch, 1.5f);
    EXPECT_EQ(c.plays[1].pan, -0.5f);
    EXPECT_EQ(c.plays[1].gain, 0.75f);
    EXPECT_EQ(c.plays[2].path, "");
}

// Runs on the backend a new engine starts with. Three plays leave three sound events but a single
// log line, as the second miss of the same name is silent.
TEST_F(AudioTest, MissingSoundIsLoggedOnce) {
    audio()->play("missing.mp3");
    audio()->play("missing.mp3");
    audio()->play("Tap.mp3.mp3");
    auto logs = eventsOf(eng::EventKind::Log);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0].text.find("missing.mp3"), std::string::npos);
    EXPECT_EQ(eventsOf(eng::EventKind::Sound).size(), 3u);
}

TEST_F(AudioTest, CallsReachTheBackendAndVolumesStayInRange) {
    BackendCalls c;
    audio()->setBackend(std::make_unique<FakeBackend>(c));
    // A new backend starts at the volumes in force.
    EXPECT_EQ(c.calls, (std::vector<std::string>{"effects 1.000000", "music 1.000000"}));
    // Drops the two starting volumes, so the comparison below holds just the calls that follow.
    c.calls.clear();

    audio()->setEffectVolume(0.5f);
    // Out of range values are brought to the nearest bound before the backend sees them: 2 becomes
    // 1, and -1 becomes 0.
    audio()->setMusicVolume(2.0f);
    audio()->setEffectVolume(-1.0f);
    // NaN compares false with both bounds, so a plain range check would let it through. The
    // backend must get 1.0, which is also the volume already in force here.
    audio()->setMusicVolume(std::numeric_limits<float>::quiet_NaN());
    audio()->pauseMusic();
    audio()->resumeMusic();
    audio()->pauseEffects();
    audio()->resumeEffects();
    EXPECT_EQ(c.calls, (std::vector<std::string>{"effects 0.500000", "music 1.000000", "effects 0.000000",
                                                 "music 1.000000", "pause music", "resume music",
                                                 "pause effects", "resume effects"}));
    EXPECT_EQ(audio()->effectVolume(), 0.0f);
    EXPECT_EQ(audio()->musicVolume(), 1.0f);
}

TEST_F(AudioTest, AFreshEngineStartsAtFullVolumeWithIdsFromOneAndTheHeadlessBackend) {
    BackendCalls c;
    audio()->setBackend(std::make_unique<FakeBackend>(c));
    // Moves this engine's volumes and id count off their defaults first, so that any state shared
    // with the second engine would show there.
    audio()->setEffectVolume(0.3f);
    audio()->setMusicVolume(0.4f);
    audio()->play("Tap.mp3.mp3");
    {
        // Another engine's audio is its own: it starts afresh, and takes nothing from this one.
        eng::Engine other;
        other.pictures().setFolders({assets_.string()});
        EXPECT_EQ(other.audio().effectVolume(), 1.0f);
        EXPECT_EQ(other.audio().musicVolume(), 1.0f);
        EXPECT_EQ(other.audio().play("Tap.mp3.mp3"), 1u);
    }
    // The other engine's play did not arrive at this engine's backend, nor did it advance the ids
    // here: the next one is 2.
    EXPECT_EQ(c.plays.size(), 1u);
    EXPECT_EQ(audio()->play("Tap.mp3.mp3"), 2u);
    // Replacing a backend destroys the old one within the call, which the flag shows at once.
    audio()->setBackend(nullptr);
    EXPECT_TRUE(c.destroyed);
    // The headless backend takes every call quietly, with or without music.
    audio()->resumeMusic();
    audio()->pauseEffects();
    audio()->resumeEffects();

    BackendCalls d;
    audio()->setBackend(std::make_unique<FakeBackend>(d));
    audio()->setBackend(nullptr);  // back to headless
    EXPECT_TRUE(d.destroyed);
    // Ids are counted by Audio and not by the backend, so the count runs on through every swap: 1,
    // 2, now 3.
    EXPECT_EQ(audio()->play("Tap.mp3.mp3"), 3u);
}

}  // namespace

namespace {

// The looping sizzle is stopped by its id; the tune is started once and a second start of the same file
// lets it go on; a new backend picks up the tune that plays. Each call is an audio event of the record.
TEST_F(AudioTest, EffectsStopByIdAndTheMusicStartsOnceAndCarriesOverToANewBackend) {
    // The folder was registered in SetUp before this file existed, and the lookup must still find
    // it.
    std::ofstream(assets_ / "tune.mp3") << "tune";
    BackendCalls c;
    audio()->setBackend(std::make_unique<FakeBackend>(c));
    c.calls.clear();
    const unsigned loop = audio()->play("Tap.mp3.mp3", true);
    audio()->stop(loop);
    audio()->stop(0);  // nothing played: ignored, not recorded
    audio()->playMusic("tune.mp3");
    audio()->playMusic("tune.mp3");
    audio()->playMusic("missing.mp3", false);
    const std::string tune = (assets_ / "tune.mp3").string();
    // Three music calls give two notes: the repeated tune is not passed on, and the missing file
    // arrives as an empty path. The effect itself is noted in plays, not here.
    EXPECT_EQ(c.calls, (std::vector<std::string>{"stop " + std::to_string(loop), "music " + tune + " looping",
                                                 "music  once"}));
    // The name asked for is kept even when no such file was found.
    EXPECT_EQ(audio()->musicFile(), "missing.mp3");

    auto calls = eventsOf(eng::EventKind::Audio);
    // One stop and three music starts. The repeated start is recorded although the backend never
    // heard of it; stop(0) adds nothing.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].text, "stop-effect");
    EXPECT_EQ(calls[0].value, loop);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(calls[i].text, "play-music");
    EXPECT_EQ(calls[1].tag, "tune.mp3");
    EXPECT_EQ(calls[3].tag, "missing.mp3");

    // The missing file is the current music by now, so this is a real start and gives the next
    // backend a tune to take over.
    audio()->playMusic("tune.mp3");
    BackendCalls d;
    audio()->setBackend(std::make_unique<FakeBackend>(d));
    // Order matters: both volumes are set before the tune starts, and its looping is carried over
    // with it.
    EXPECT_EQ(d.calls,
              (std::vector<std::string>{"effects 1.000000", "music 1.000000", "music " + tune + " looping"}));
}

// The pitches a repeated sound cycles through stay close to 1, and never repeat twice running.
TEST(RepeatPitch, StaysWithinATenthOfOneAndChangesEveryTime) {
    // Each pitch is compared with its successor up to n = 30, so the step from the end of the
    // cycle back to its start is covered for cycles of up to 30 pitches.
    for (unsigned n = 0; n < 30; ++n) {
        EXPECT_NEAR(eng::repeatPitch(n), 1.0f, 0.1f) << n;
        EXPECT_NE(eng::repeatPitch(n), eng::repeatPitch(n + 1)) << n;
    }
    EXPECT_EQ(eng::repeatPitch(0), 1.0f);
}

}  // namespace
