// The game's sounds as the build made them: real MP3 files, each as long as what it goes with and audible
// all that while, every effect at one programme loudness (so no drone is louder than a tap), the tune at
// its quieter level under them, and the two sounds that loop joining themselves without a drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/loudness.h"
#include "tools/mp3.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPack = PANIPURI_ASSETS_DIR;

enum class Kind { Effect, Loop, Music };

// How long each sound may last, and for how long it must keep sounding: a tap is over at once; a sound
// that goes with something the child watches lasts as long as that does.
struct SoundLength {
    const char* name;
    Kind kind;
    double shortest, longest;
    double soundsFor;  // every half second up to here is clearly audible
};

const SoundLength kSounds[] = {
    {"Tap.mp3", Kind::Effect, 0.03, 0.5, 0},
    {"click.mp3", Kind::Effect, 0.03, 0.5, 0},
    {"play_btn.mp3", Kind::Effect, 0.03, 0.5, 0},
    {"chack.mp3", Kind::Effect, 0.03, 0.5, 0},            // a good lands in the trolley
    {"Tap.mp3.mp3", Kind::Effect, 0.9, 1.2, 0.5},         // the title's 1 s turn
    {"done.mp3", Kind::Effect, 0.8, 2.0, 1.0},            // the jingle of a finished stage
    {"Particle_sound.mp3", Kind::Effect, 0.8, 1.5, 1.0},  // the stars, over the 1 s fade
    {"Cream_playing.mp3", Kind::Effect, 2.9, 4.1, 3.0},   // the knife's six 0.5 s chops
    {"mixer.mp3", Kind::Effect, 2.9, 3.5, 3.0},           // the hand's ten 0.3 s frames
    {"flour_added.mp3", Kind::Effect, 2.2, 3.0, 2.0},     // the bag's 2.4 s of frames
    {"salt_added.mp3", Kind::Effect, 2.0, 2.5, 2.0},      // the salt falls until 2 s
    {"water_dropping.mp3", Kind::Effect, 1.7, 2.7, 1.5},  // the jug's 1.8 s, the bottle's 2.6 s
    {"machine.mp3", Kind::Effect, 4.1, 4.5, 4.0},         // the kneading sweep ends at 4.2 s
    {"boiling1.mp3", Kind::Loop, 2.0, 6.0, 4.0},          // loops while the oil bubbles
    {"puri_plop.mp3", Kind::Effect, 0.3, 1.0, 0},         // a puri slides into the oil
    {"puri_puff.mp3", Kind::Effect, 0.3, 1.0, 0},         // and puffs up when it is done
    {"pani_pour.mp3", Kind::Effect, 1.3, 1.6, 1.0},       // the spoon's 1.5 s of frames
    {"puri_crunch.mp3", Kind::Effect, 0.2, 0.6, 0},       // the bite
    {"girl_mmm.mp3", Kind::Effect, 0.5, 1.2, 0.5},        // over her second chew
    {"kitchen_tune.mp3", Kind::Music, 10, 60, 10},        // the tune, looping from the Main screen on
};

// Every effect at this programme loudness, within this much; the tune at this RMS.
constexpr double kEffectLufs = -23, kEffectSpread = 1.0;
constexpr double kMusicRmsDb = -25, kMusicSpread = 1.5;

mp3::Decoded decodeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return mp3::decode(bytes.str());
}

std::string headOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    return head;
}

double rmsDbOf(const std::vector<double>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += s[i] * s[i];
    return 10 * std::log10(std::max(1e-12, sum / static_cast<double>(to - from)));
}

TEST(SoundFiles, EveryBuiltSoundHasItsRow) {
    std::set<std::string> listed, built;
    for (const SoundLength& s : kSounds)
        listed.insert(s.name);
    for (const fs::directory_entry& e : fs::directory_iterator(kPack))
        if (e.path().extension() == ".mp3") built.insert(e.path().filename().string());
    EXPECT_EQ(built, listed);
}

TEST(SoundFiles, AreRealMp3AsLongAsTheirActionsAudibleAndClean) {
    for (const SoundLength& s : kSounds) {
        SCOPED_TRACE(s.name);
        EXPECT_NE(headOf(kPack / s.name), "RIFF") << "WAV inside an MP3 name";
        const mp3::Decoded d = decodeFile(kPack / s.name);
        ASSERT_GT(d.frames, 0) << "not MP3";
        EXPECT_EQ(d.rate, 22050);
        EXPECT_EQ(d.channels, 1);
        const std::vector<double>& v = d.samples;
        ASSERT_FALSE(v.empty());
        const double seconds = static_cast<double>(v.size()) / d.rate;
        EXPECT_GE(seconds, s.shortest);
        EXPECT_LE(seconds, s.longest);
        auto peakOf = [&](size_t from, size_t to) {
            double peak = 0;
            for (size_t i = from; i < to && i < v.size(); ++i)
                peak = std::max(peak, std::abs(v[i]));
            return peak;
        };
        EXPECT_LT(peakOf(0, v.size()), std::pow(10.0, -1.0 / 20)) << "within 1 dB of full scale: it may clip";
        for (double t = 0; t + 0.5 <= s.soundsFor + 1e-9; t += 0.5) {
            const auto from = static_cast<size_t>(t * d.rate), to = static_cast<size_t>((t + 0.5) * d.rate);
            EXPECT_GT(peakOf(from, to), 0.03) << "falls silent at " << t << " s";
        }
        if (s.kind == Kind::Effect) {
            // No click: it starts from silence and dies away to it (below -30 dBFS: the codec smears a
            // sharp attack a little ahead of itself).
            EXPECT_LT(std::abs(v.front()), 0.03);
            EXPECT_LT(peakOf(v.size() - 20, v.size()), 0.03);
        } else {
            // A loop joins itself: the step from its last sample round to its first is no bigger than a
            // step within it.
            double step = 0;
            for (size_t i = 1; i < v.size(); ++i)
                step = std::max(step, std::abs(v[i] - v[i - 1]));
            EXPECT_LE(std::abs(v.front() - v.back()), step);
        }
        if (s.kind == Kind::Loop) {
            // The sizzle keeps its level to the seam: its first and last tenth of a second are as loud as
            // the rest.
            const auto tenth = static_cast<size_t>(d.rate / 10);
            const double whole = rmsDbOf(v, 0, v.size());
            EXPECT_NEAR(rmsDbOf(v, 0, tenth), whole, 3);
            EXPECT_NEAR(rmsDbOf(v, v.size() - tenth, v.size()), whole, 3);
        }
    }
}

TEST(SoundFiles, EffectsShareOneLoudnessAndTheTunePlaysUnderThem) {
    double loudest = -100, quietest = 0;
    for (const SoundLength& s : kSounds) {
        SCOPED_TRACE(s.name);
        const mp3::Decoded d = decodeFile(kPack / s.name);
        ASSERT_GT(d.rate, 0);
        const loudness::Measure m = loudness::measure(d.samples, d.rate);
        if (s.kind == Kind::Music) {
            EXPECT_NEAR(m.rmsDb, kMusicRmsDb, kMusicSpread);
            EXPECT_LT(m.lufs, kEffectLufs - 2);
            continue;
        }
        EXPECT_NEAR(m.lufs, kEffectLufs, kEffectSpread);
        loudest = std::max(loudest, m.lufs);
        quietest = std::min(quietest, m.lufs);
    }
    EXPECT_LE(loudest - quietest, 2.0);
}

// The meter itself, on what the loudness standard says of a sine: a 1 kHz sine at full scale measures
// -3.01 LUFS at any rate, 20 dB quieter measures 20 LU less, and a 100 Hz one only a little less (the
// low end is weighted down gently), so a drone cannot pass for quiet.
TEST(SoundFiles, TheMeterReadsASineAsTheStandardDoes) {
    auto sine = [](double hz, double amp, double rate) {
        std::vector<double> s(static_cast<size_t>(3 * rate));
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = amp * std::sin(2 * 3.14159265358979323846 * hz * static_cast<double>(i) / rate);
        return s;
    };
    EXPECT_NEAR(loudness::measure(sine(1000, 1, 48000), 48000).lufs, -3.01, 0.05);
    EXPECT_NEAR(loudness::measure(sine(1000, 1, 22050), 22050).lufs, -3.01, 0.1);
    EXPECT_NEAR(loudness::measure(sine(1000, 0.1, 48000), 48000).lufs, -23.01, 0.05);
    const double low = loudness::measure(sine(100, 1, 48000), 48000).lufs;
    EXPECT_LT(low, -3.01);
    EXPECT_GT(low, -6.0);
    // Silence is gated out.
    EXPECT_LE(loudness::measure(std::vector<double>(48000, 0.0), 48000).lufs, -70);
}

}  // namespace
