// The window's audio backend on the game's own sound files: SDL_mixer's MP3 decoder reads every one,
// plays it (at a pitch of its own too), stops a looping one by its id and streams the tune as music. And on
// a sound of its own: it loads it once, pauses and resumes; without an audio device it says so once.
// On SDL's dummy audio driver, which mixes without a sound card, in a child process (SDL's audio state is
// the process's).
#if PANIPURI_HAVE_SDL

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/backend/sdl/sdl_audio.h"
#include "engine/base/event_record.h"
#include "engine/engine.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/child_check.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPack = PANIPURI_ASSETS_DIR;

TEST(SdlMixer, PlaysEveryGameSoundStopsALoopAndStreamsTheTune) {
    auto check = []() -> std::string {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        eng::Engine engine;
        engine.setStderrPriority(100);
        eng::SdlAudioBackend audio;
        if (!audio.isOpen()) return "no mixer on the dummy driver";
        unsigned id = 0;
        int sounds = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(kPack)) {
            if (e.path().extension() != ".mp3" || e.path().filename() == "kitchen_tune.mp3") continue;
            const std::string name = e.path().filename().string();
            audio.play(++id, e.path().string(), false, 1, 0, 1);
            audio.play(++id, e.path().string(), false, 1.08f, 0, 1);  // a resampled copy
            ++sounds;
            for (const eng::RecordedEvent& r : engine.record().events())
                if (r.kind == eng::EventKind::Log) return name + ": " + r.text;
            if (audio.playingEffects() != 2)
                return name + ": playing " + std::to_string(audio.playingEffects());
            audio.stop(id - 1);
            audio.stop(id);
            if (audio.playingEffects() != 0) return name + ": not stopped";
        }
        if (sounds < 10) return "only " + std::to_string(sounds) + " sounds in the pack";

        // The sizzle loops until it is stopped.
        const unsigned sizzle = id + 1;
        audio.play(sizzle, (kPack / "boiling1.mp3").string(), true, 1, 0, 1);
        audio.play(sizzle + 1, (kPack / "Tap.mp3").string(), false, 1, 0, 1);
        audio.stop(sizzle);
        if (audio.playingEffects() != 1) return "the loop did not stop alone";

        audio.playMusic((kPack / "kitchen_tune.mp3").string(), true);
        if (!audio.playingMusic()) return "the tune does not play";
        audio.pauseMusic();
        audio.resumeMusic();
        if (!audio.playingMusic()) return "the tune did not resume";
        audio.playMusic("", true);  // a tune that is in no asset folder: the music stops
        if (audio.playingMusic()) return "the music goes on";
        for (const eng::RecordedEvent& e : engine.record().events())
            if (e.kind == eng::EventKind::Log) return "logged: " + e.text;
        return "";
    };
    testsupport::expectPassesInAChild(check);
}

// A booted engine and a folder of the test's own for the sounds it writes.
class SdlMixerTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "panipuri-mixer-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        boot();
    }
    void TearDown() override {
        enginetest::EngineTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
};

// A short mono WAV, named as the game names its sounds.
std::string writeSound(const std::string& dir) {
    const std::string path = dir + "/Tap.mp3";
    const uint32_t rate = 8000, samples = 8000;  // one second
    std::vector<uint8_t> wav;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        wav.push_back(static_cast<uint8_t>(v));
        wav.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    tag("RIFF"), u32(36 + samples), tag("WAVE");
    tag("fmt "), u32(16), u16(1), u16(1), u32(rate), u32(rate), u16(1), u16(8);
    tag("data"), u32(samples);
    for (uint32_t i = 0; i < samples; ++i)
        wav.push_back(static_cast<uint8_t>(i % 16 < 8 ? 96 : 160));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    return path;
}

// Both in child processes: SDL's audio state is the process's.
TEST_F(SdlMixerTest, TheMixerPlaysLoadsOncePausesAndResumes) {
    // The child runs afresh (fork and exec): a plain fork copies the engine's HTTP worker's locks as they
    // were, and may find the allocator's held.
    const std::string sound = writeSound(dir_);
    ASSERT_FALSE(sound.empty());
    auto check = [&]() -> std::string {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        eng::SdlAudioBackend audio;
        if (!audio.isOpen()) return "no mixer on the dummy driver";
        audio.play(1, sound, true, 1, -0.5f, 0.5f);
        audio.play(2, sound, false, 1, 0, 1);
        audio.play(3, dir_ + "/nothing.mp3", false, 1, 0, 1);  // logged, plays nothing
        audio.play(4, "", false, 1, 0, 1);                     // not in the asset folders
        if (audio.playingEffects() != 2) return "playing " + std::to_string(audio.playingEffects());
        audio.setEffectVolume(0.25f);
        audio.pauseEffects();
        audio.resumeEffects();
        audio.pauseMusic();
        audio.resumeMusic();  // no music: nothing happens
        audio.setMusicVolume(0.5f);
        return "";
    };
    testsupport::expectPassesInAChild(check);
}

TEST_F(SdlMixerTest, WithoutAnAudioDeviceTheMixerSaysSoOnceAndPlaysNothing) {
    // The child runs afresh (fork and exec): a plain fork copies the engine's HTTP worker's locks as they
    // were, and may find the allocator's held.
    const std::string sound = writeSound(dir_);
    auto check = [&]() -> std::string {
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        eng::SdlAudioBackend audio;
        if (audio.isOpen()) return "opened a device that is not there";
        audio.play(1, sound, false, 1, 0, 1);
        audio.setEffectVolume(0.5f);
        audio.resumeMusic();
        int said = 0;
        for (const std::string& line : driver().logLines())
            said += line.find("no audio device") == 0;
        return said == 1 ? "" : "said " + std::to_string(said) + " times";
    };
    testsupport::expectPassesInAChild(check);
}

}  // namespace

#endif
