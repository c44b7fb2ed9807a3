// Synthesizes the game's sound effects as WAV files (RIFF, 22050 Hz, mono, 16-bit) into a folder.
// The names are the ones the screens play, ".mp3" included: the audio backend reads the format from the
// bytes, not from the name. The output is the same on every run, so the committed files can be remade.
//
// Each effect is built from a few layers: decaying sine partials (pops, bells, knocks), noise shaped by
// envelopes and filters (chops, pours, hiss) and scattered grains (salt, sizzle, sparkles, bubbles). An
// effect lasts as long as what the child sees: the whirr as long as the kneading machine runs, the chops
// as long as the knife moves. Every effect is scaled to a fixed peak well below full scale and starts and
// ends at silence.
//
//   make_sounds OUTDIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

Samples silence(double seconds) {
    return Samples(static_cast<size_t>(std::lround(seconds * kRate)), 0.0);
}

double timeOf(size_t i) {
    return static_cast<double>(i) / kRate;
}

size_t indexOf(double t) {
    return t <= 0 ? 0 : static_cast<size_t>(std::lround(t * kRate));
}

// A small fixed noise source, so every run writes the same bytes.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    // Uniform in [-1, 1].
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }
    // Uniform in [lo, hi].
    double between(double lo, double hi) { return lo + (hi - lo) * (next() + 1) / 2; }
    // Waiting time to the next event of a random stream with `rate` events per second.
    double wait(double rate) { return -std::log(std::max(1e-9, between(0, 1))) / rate; }

private:
    uint32_t state_;
};

// Two-pole filter (the usual audio-cookbook biquads); the frequency may be changed between samples.
class Filter {
public:
    enum Kind { kLowPass, kHighPass, kBandPass };
    Filter(Kind kind, double hz, double q) : kind_(kind), q_(q) { tune(hz); }

    void tune(double hz) {
        const double w = 2 * kPi * std::clamp(hz, 20.0, kRate * 0.45) / kRate;
        const double alpha = std::sin(w) / (2 * q_);
        const double c = std::cos(w);
        const double a0 = 1 + alpha;
        switch (kind_) {
            case kLowPass:
                b0_ = b2_ = (1 - c) / 2 / a0;
                b1_ = (1 - c) / a0;
                break;
            case kHighPass:
                b0_ = b2_ = (1 + c) / 2 / a0;
                b1_ = -(1 + c) / a0;
                break;
            case kBandPass:
                b0_ = alpha / a0;
                b1_ = 0;
                b2_ = -alpha / a0;
                break;
        }
        a1_ = -2 * c / a0;
        a2_ = (1 - alpha) / a0;
    }

    double next(double x) {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

    void run(Samples& s) {
        for (double& v : s)
            v = next(v);
    }

private:
    Kind kind_;
    double q_;
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

// Noise that wanders slowly (about `hz` changes a second) in [-1, 1]: for lumps, flutter and drift.
class Drift {
public:
    Drift(uint32_t seed, double hz) : noise_(seed), step_(hz / kRate) {}
    double next() {
        phase_ += step_;
        if (phase_ >= 1) {
            phase_ -= 1;
            from_ = to_;
            to_ = noise_.next();
        }
        const double s = phase_ * phase_ * (3 - 2 * phase_);
        return from_ + (to_ - from_) * s;
    }

private:
    Noise noise_;
    double step_;
    double phase_ = 0, from_ = 0, to_ = 0;
};

// Rises over `attack`, holds, and falls over `release` to zero at `length` (raised-cosine slopes).
double swell(double t, double attack, double release, double length) {
    auto slope = [](double x) { return x >= 1 ? 1.0 : x <= 0 ? 0.0 : 0.5 - 0.5 * std::cos(kPi * x); };
    return slope(t / attack) * slope((length - t) / release);
}

void mix(Samples& into, const Samples& from, double gain = 1.0) {
    for (size_t i = 0; i < into.size() && i < from.size(); ++i)
        into[i] += gain * from[i];
}

// A struck partial: a sine from `start` that rises in 2 ms and dies away with time constant `tau`; its
// pitch moves by `glide` (a factor reached after a few `glideTau`), for pops and bubbles.
struct Partial {
    double start, hz, amp, tau;
    double glide = 1.0, glideTau = 0.01;
};

void strike(Samples& s, const Partial& p) {
    double phase = 0;
    const size_t end = std::min(s.size(), indexOf(p.start + 8 * p.tau));
    for (size_t i = indexOf(p.start); i < end; ++i) {
        const double t = timeOf(i) - p.start;
        const double hz = p.hz * (1 + (p.glide - 1) * (1 - std::exp(-t / p.glideTau)));
        phase += 2 * kPi * hz / kRate;
        s[i] += p.amp * std::min(1.0, t / 0.002) * std::exp(-t / p.tau) * std::sin(phase);
    }
}

// A burst of white noise from `start` that dies away with time constant `tau` (filter it afterwards).
void burst(Samples& s, Noise& n, double start, double amp, double tau) {
    const size_t end = std::min(s.size(), indexOf(start + 8 * tau));
    for (size_t i = indexOf(start); i < end; ++i) {
        const double t = timeOf(i) - start;
        s[i] += amp * std::min(1.0, t / 0.0005) * std::exp(-t / tau) * n.next();
    }
}

// A bell tone: inharmonic partials, the higher ones dying sooner.
void bell(Samples& s, double start, double hz, double amp, double tau) {
    strike(s, {start, hz, amp, tau});
    strike(s, {start, hz * 2.0, amp * 0.35, tau * 0.6});
    strike(s, {start, hz * 3.01, amp * 0.18, tau * 0.35});
    strike(s, {start, hz * 4.17, amp * 0.1, tau * 0.2});
}

// The soft pop of a finger on a button: a quick upward "bloop" with a breath of noise.
void pop(Samples& s, Noise& n, double start, double hz, double amp, double tau) {
    strike(s, {start, hz, amp, tau, 2.4, tau * 0.5});
    strike(s, {start, hz * 2, amp * 0.2, tau * 0.6, 2.4, tau * 0.5});
    Samples breath(s.size(), 0.0);
    burst(breath, n, start, amp * 0.5, 0.002);
    Filter(Filter::kLowPass, 3000, 0.7).run(breath);
    mix(s, breath);
}

// ---------------------------------------------------------------------------------------------------------
// The effects.

// Any button: a soft pop.
Samples tap() {
    Samples s = silence(0.12);
    Noise n(1);
    pop(s, n, 0, 420, 1, 0.022);
    return s;
}

// Picking something up, turning the stove knob, the spatula: a smaller, higher pop with a wooden tick.
Samples click() {
    Samples s = silence(0.09);
    Noise n(2);
    pop(s, n, 0, 760, 0.8, 0.014);
    Samples tick = silence(0.09);
    burst(tick, n, 0, 0.9, 0.004);
    Filter(Filter::kBandPass, 2300, 3).run(tick);
    mix(s, tick);
    return s;
}

// The title spins once in 1 s: a pop, then a swoosh that rises and falls with the turn.
Samples titleSpin() {
    const double length = 1.0;
    Samples s = silence(length);
    Noise n(3);
    pop(s, n, 0, 480, 0.8, 0.02);
    Filter band(Filter::kBandPass, 800, 1.4);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double turn = std::sin(kPi * t / length);
        band.tune(600 + 2200 * turn * turn);
        const double env = swell(t, 0.35, 0.6, length);
        phase += 2 * kPi * (700 + 900 * turn) / kRate;
        s[i] += env * (1.6 * band.next(n.next()) + 0.06 * std::sin(phase));
    }
    return s;
}

// Play: a pop that bounces up into three bright notes.
Samples play() {
    Samples s = silence(0.45);
    Noise n(4);
    pop(s, n, 0, 400, 0.8, 0.025);
    const double notes[] = {783.99, 1046.5, 1318.5};
    for (int k = 0; k < 3; ++k)
        strike(s, {0.06 + 0.07 * k, notes[k] * 0.8, 0.55, 0.06 + 0.02 * k, 1.25, 0.008});
    bell(s, 0.2, 1567.98, 0.25, 0.08);
    return s;
}

// A stage is finished (and the way home): a rising arpeggio of bells, then a twinkle above the last chord.
Samples jingle() {
    Samples s = silence(1.5);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int k = 0; k < 4; ++k)
        bell(s, 0.11 * k, notes[k], k == 3 ? 0.7 : 0.5, k == 3 ? 0.32 : 0.2);
    bell(s, 0.33, 1318.5, 0.25, 0.28);
    bell(s, 0.33, 1567.98, 0.2, 0.26);
    const double twinkle[] = {2093.0, 2637.0, 3136.0, 2637.0, 3136.0, 4186.0};
    for (int k = 0; k < 6; ++k)
        strike(s, {0.45 + 0.07 * k, twinkle[k], 0.16 - 0.015 * k, 0.07});
    return s;
}

// Stars and sparkles: many short high partials glittering over a fading shimmer.
Samples sparkle() {
    const double length = 1.2;
    Samples s = silence(length);
    Noise n(5);
    for (double t = 0.005; t < length - 0.25;) {
        const double hz = n.between(2800, 7000);
        const double amp = n.between(0.25, 0.7) * std::exp(-t / 0.5);
        const double tau = n.between(0.025, 0.07);
        strike(s, {t, hz, amp, tau});
        strike(s, {t, hz * 1.5, amp * 0.3, tau * 0.5});
        t += n.wait(55 * std::exp(-t / 0.6) + 10);
    }
    const double shimmer[] = {4186.0, 5274.0, 6272.0};
    double phase[3] = {0, 0, 0};
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double env = 0.09 * swell(t, 0.05, 0.4, length) * std::exp(-t / 0.6);
        for (int k = 0; k < 3; ++k) {
            phase[k] += 2 * kPi * shimmer[k] / kRate;
            const double tremolo = 0.5 + 0.5 * std::sin(2 * kPi * (11 + 3 * k) * t + k);
            s[i] += env * tremolo * std::sin(phase[k]);
        }
    }
    return s;
}

// A good lands in the trolley: a soft thud and the rattle of the wire basket as it settles.
Samples trolleyLand() {
    Samples s = silence(0.4);
    Noise n(6);
    strike(s, {0, 150, 1.0, 0.045, 0.55, 0.03});
    Samples thump = silence(0.4);
    burst(thump, n, 0, 0.8, 0.02);
    Filter(Filter::kLowPass, 700, 0.7).run(thump);
    mix(s, thump);
    const double bounces[][2] = {{0.0, 0.3}, {0.055, 0.2}, {0.12, 0.1}};
    for (const auto& b : bounces)
        for (double ratio : {1.0, 1.52, 2.31, 3.07})
            strike(s, {b[0], 1650 * ratio, b[1] / ratio, 0.05});
    Samples rattle = silence(0.4);
    for (const auto& b : bounces)
        burst(rattle, n, b[0] + 0.004, b[1] * 1.5, 0.006);
    Filter(Filter::kBandPass, 3500, 2).run(rattle);
    mix(s, rattle);
    return s;
}

// The knife chops six times, once on each down-stroke of its 0.5 s swing (lowest at 0.12 s into it):
// the blade's snick, the board's knock and the crunch of the vegetable.
Samples chopping() {
    Samples s = silence(3.0);
    Noise n(7);
    Samples blade = silence(3.0), knock = silence(3.0), crunch = silence(3.0);
    for (int k = 0; k < 6; ++k) {
        const double t = 0.123 + 0.5 * k;
        const double amp = n.between(0.85, 1.0);
        burst(blade, n, t - 0.004, 0.5 * amp, 0.003);
        burst(knock, n, t, 1.6 * amp, 0.025);
        strike(s, {t, n.between(150, 175), 0.7 * amp, 0.03, 0.8, 0.02});
        for (double g = t; g < t + 0.05; g += n.wait(300))
            burst(crunch, n, g, n.between(0.2, 0.6) * amp, 0.003);
    }
    Filter(Filter::kHighPass, 3500, 0.7).run(blade);
    Filter(Filter::kBandPass, 480, 3).run(knock);
    Filter(Filter::kBandPass, 1900, 1.2).run(crunch);
    mix(s, blade);
    mix(s, knock);
    mix(s, crunch);
    return s;
}

// The hand stirs the filling for 3 s, round once every 0.9 s: a thick swish with wet squelches.
Samples stirring() {
    const double length = 3.0;
    Samples s = silence(length);
    Noise n(8);
    Filter band(Filter::kBandPass, 600, 1.2);
    Filter body(Filter::kLowPass, 1400, 0.7);
    Drift flutter(81, 12);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double turn = std::sin(2 * kPi * t / 0.9);
        band.tune(650 + 350 * turn);
        const double push = 0.45 + 0.55 * turn * turn;
        s[i] = swell(t, 0.12, 0.35, length) * push * (0.8 + 0.2 * flutter.next()) *
               body.next(band.next(n.next()));
    }
    for (double t = 0.1; t < length - 0.3; t += n.wait(5))
        strike(s, {t, n.between(170, 260), n.between(0.08, 0.16), 0.03, 2.2, 0.02});
    return s;
}

// Flour pours out of the bag (its frames run 2.4 s): a soft powdery rush with lumps, and a muffled puff
// as the heap lands in the bowl.
Samples flourPour() {
    const double length = 2.4;
    Samples s = silence(length);
    Noise n(9);
    Filter first(Filter::kLowPass, 1500, 0.6), second(Filter::kLowPass, 1800, 0.6);
    Drift lumps(91, 9);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double env = swell(t, 0.2, 0.6, length) * (0.75 + 0.25 * lumps.next());
        s[i] = 2.2 * env * second.next(first.next(n.next()));
    }
    Samples puff = silence(length);
    burst(puff, n, 1.0, 1.0, 0.12);
    Filter(Filter::kLowPass, 350, 0.7).run(puff);
    mix(s, puff, 1.6);
    Samples rustle = silence(length);
    for (double t = 0.01; t < 0.35; t += n.wait(70))
        burst(rustle, n, t, n.between(0.05, 0.15), 0.004);
    Filter(Filter::kHighPass, 2500, 0.7).run(rustle);
    mix(s, rustle);
    return s;
}

// Salt: the grains rattle in the shaker while it tips (0.5 s), then sprinkle while the salt falls
// (shown from 0.5 s to 2 s): thousands of tiny high ticks.
Samples saltSprinkle() {
    const double length = 2.1;
    Samples s = silence(length);
    Noise n(10);
    Samples rattle = silence(length), grains = silence(length);
    for (double t = 0.01; t < 0.45; t += n.wait(60))
        burst(rattle, n, t, n.between(0.3, 0.7), 0.002);
    for (double t = 0.45; t < 2.0; t += n.wait(450)) {
        const double u = n.between(0.15, 1.0);
        burst(grains, n, t, u * u * swell(t - 0.45, 0.15, 0.3, 1.55), 0.0008);
    }
    Filter(Filter::kBandPass, 3200, 2).run(rattle);
    Filter(Filter::kHighPass, 4500, 0.7).run(grains);
    mix(s, rattle);
    mix(s, grains, 1.4);
    return s;
}

// Water poured from the jug (its frames run 1.8 s, the bowl fills until 1.7 s): a rushing stream and a
// gurgle of bubbles whose pitch climbs as the bowl fills. The oil bottle uses it too.
Samples waterPour() {
    const double length = 2.0;
    Samples s = silence(length);
    Noise n(11);
    Filter stream(Filter::kBandPass, 900, 0.7), soft(Filter::kLowPass, 2500, 0.7);
    Drift flow(111, 6);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        stream.tune(900 + 250 * flow.next());
        s[i] = 0.9 * swell(t, 0.1, 0.45, length) * soft.next(stream.next(n.next()));
    }
    for (double t = 0.08; t < length - 0.35; t += n.wait(28)) {
        const double base = 380 + 260 * t / length;
        strike(s, {t, base * n.between(0.8, 1.6), n.between(0.12, 0.3), n.between(0.015, 0.035), 1.35, 0.02});
    }
    return s;
}

// The kneading machine runs while it kneads (its sweep ends 4.2 s after the drop): a motor that spins up,
// hums with its harmonics and a slight wobble, labours a little as the dough turns, and spins down.
Samples machineWhirr() {
    const double length = 4.2;
    Samples s = silence(length);
    Noise n(12);
    Drift drift(121, 3);
    Filter brush(Filter::kBandPass, 2600, 1.5);
    const double harmonics[] = {1.0, 0.6, 0.45, 0.3, 0.2, 0.12, 0.08};
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double spinUp = 1 - std::exp(-t / 0.12);
        const double spinDown = t < 3.75 ? 1.0 : 1 - 0.5 * (t - 3.75) / (length - 3.75);
        const double wobble = 1 + 0.015 * std::sin(2 * kPi * 5.3 * t) + 0.01 * drift.next();
        const double labour = 1 - 0.03 * std::pow(std::sin(kPi * t / 0.75), 8);
        const double hz = (40 + 60 * spinUp) * spinDown * wobble * labour;
        phase += 2 * kPi * hz / kRate;
        double v = 0;
        for (int k = 0; k < 7; ++k)
            v += harmonics[k] * std::sin((k + 1) * phase);
        v += 0.05 * std::sin(12 * phase);
        const double rotor = 0.5 + 0.5 * std::sin(phase);
        v += 0.35 * rotor * rotor * brush.next(n.next());
        const double throb = 1 + 0.08 * std::sin(2 * kPi * 5.3 * t);
        s[i] = swell(t, 0.08, 0.45, length) * throb * v;
    }
    return s;
}

// The oil sizzles as it boils up (played once when it starts to bubble): a dense crackle of tiny spits over a
// hiss, with now and then a bigger bubble popping; the crackle comes and goes a little, like boiling oil.
Samples sizzle() {
    const double length = 5.0;
    Samples s = silence(length);
    Noise n(13);
    Samples crackle = silence(length), hiss = silence(length);
    Drift busy(131, 2);
    for (double t = 0.02; t < length - 0.1;) {
        const double u = n.between(0, 1);
        burst(crackle, n, t, 0.15 + 0.85 * u * u * u, n.between(0.0003, 0.0015));
        t += n.wait(220 * (1 + 0.35 * busy.next()));
    }
    Drift breath(132, 4);
    for (size_t i = 0; i < hiss.size(); ++i)
        hiss[i] = 0.12 * (0.8 + 0.2 * breath.next()) * n.next();
    Filter(Filter::kHighPass, 2500, 0.7).run(crackle);
    Filter(Filter::kBandPass, 5500, 0.6).run(hiss);
    mix(s, crackle);
    mix(s, hiss);
    for (double t = 0.15; t < length - 0.5; t += n.wait(7))
        strike(s, {t, n.between(260, 600), n.between(0.1, 0.25), 0.012, 1.4, 0.01});
    for (size_t i = 0; i < s.size(); ++i)
        s[i] *= swell(timeOf(i), 0.25, 0.8, length);
    return s;
}

struct Effect {
    const char* name;
    Samples (*make)();
    double peak;  // of full scale
};

const Effect kEffects[] = {
    {"Tap.mp3", tap, 0.6},
    {"click.mp3", click, 0.55},
    {"Tap.mp3.mp3", titleSpin, 0.6},
    {"play_btn.mp3", play, 0.65},
    {"done.mp3", jingle, 0.7},
    {"Particle_sound.mp3", sparkle, 0.55},
    {"chack.mp3", trolleyLand, 0.65},
    {"Cream_playing.mp3", chopping, 0.7},
    {"mixer.mp3", stirring, 0.5},
    {"flour_added.mp3", flourPour, 0.5},
    {"salt_added.mp3", saltSprinkle, 0.55},
    {"water_dropping.mp3", waterPour, 0.6},
    {"machine.mp3", machineWhirr, 0.5},
    {"boiling1.mp3", sizzle, 0.55},
};

// Fades the first 3 ms in and the last 15 ms out, so no effect starts or ends with a click, and scales it
// to its peak.
std::vector<int16_t> finish(Samples s, double peak) {
    const double in = 0.003 * kRate, out = 0.015 * kRate;
    const double n = static_cast<double>(s.size());
    double highest = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double k = static_cast<double>(i);
        s[i] *= std::min({1.0, k / in, (n - 1 - k) / out});
        highest = std::max(highest, std::abs(s[i]));
    }
    std::vector<int16_t> out16(s.size());
    const double gain = highest > 0 ? peak * 32767 / highest : 0;
    for (size_t i = 0; i < s.size(); ++i)
        out16[i] = static_cast<int16_t>(std::lround(s[i] * gain));
    return out16;
}

void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putTag(std::vector<unsigned char>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::vector<unsigned char> wav(const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    putTag(out, "RIFF");
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);  // bytes per second
    put16(out, 2);          // bytes per frame
    put16(out, 16);         // bits per sample
    putTag(out, "data");
    put32(out, dataBytes);
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds OUTDIR\n");
        return 2;
    }
    const fs::path outDir = argv[1];
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const Effect& e : kEffects) {
        const std::vector<unsigned char> bytes = wav(finish(e.make(), e.peak));
        std::ofstream out(outDir / e.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", e.name);
            return 1;
        }
    }
    return 0;
}
