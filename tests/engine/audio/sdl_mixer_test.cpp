// The window's audio backend on the game's own sound files: SDL_mixer's MP3 decoder reads every one,
// plays it (at a pitch of its own too), stops a looping one by its id and streams the tune as music.
// On SDL's dummy audio driver, which mixes without a sound card, in a child process (SDL's audio state is
// the process's).
#if PANIPURI_HAVE_SDL

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/backend/sdl/sdl_audio.h"
#include "engine/base/event_record.h"
#include "engine/engine.h"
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

}  // namespace

#endif
