// Synthesizes the game's sounds and writes them as MP3 files (LAME, 22050 Hz, mono, 56 kbit/s) into a
// folder, under the names the screens play. The build runs it; the output is the same on every run.
//
// Each effect is built from a few layers: decaying sine partials (pops, bells, knocks, a hummed voice),
// noise shaped by envelopes and filters (chops, pours, hiss) and scattered grains (salt, sizzle, sparkles,
// bubbles, crunch). An effect lasts as long as what the child sees: the whirr as long as the kneading
// machine runs, the chops as long as the knife moves; the sizzle is a seamless loop that plays for as long
// as the oil bubbles. Every effect starts and ends at silence (the loop and the tune join themselves
// instead), and is scaled so that, decoded again, it measures one programme loudness (tools/loudness.h);
// the tune under the game is scaled to a plain RMS well below them.
//
//   make_sounds [--table] OUTDIR     (--table prints each sound's measures as a Markdown table)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/loudness.h"
#include "tools/mp3.h"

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

// The oil sizzles for as long as it bubbles: a loop of 4 s that joins itself without a seam (its last
// half second is faded into its first), so the backend plays it round and round until the stage stops it.
// A dense crackle of tiny spits over a hiss, now and then a bigger bubble popping; the crackle comes and
// goes a little, like boiling oil.
Samples sizzleLoop() {
    const double length = 4.0, overlap = 0.5;
    Samples s = silence(length + overlap);
    Noise n(13);
    Samples crackle = silence(length + overlap), hiss = silence(length + overlap);
    Drift busy(131, 2);
    for (double t = 0.0; t < length + overlap - 0.01;) {
        const double u = n.between(0, 1);
        burst(crackle, n, t, 0.15 + 0.85 * u * u * u, n.between(0.0003, 0.0015));
        t += n.wait(220 * (1 + 0.35 * busy.next()));
    }
    Drift breath(132, 4);
    for (double& v : hiss)
        v = 0.12 * (0.8 + 0.2 * breath.next()) * n.next();
    Filter(Filter::kHighPass, 2500, 0.7).run(crackle);
    Filter(Filter::kBandPass, 5500, 0.6).run(hiss);
    mix(s, crackle);
    mix(s, hiss);
    for (double t = 0.05; t < length + overlap - 0.1; t += n.wait(7))
        strike(s, {t, n.between(260, 600), n.between(0.1, 0.25), 0.012, 1.4, 0.01});
    // The tail fades out over the head as the head fades in (equal power), then the tail goes.
    const size_t body = indexOf(length), fade = indexOf(overlap);
    for (size_t i = 0; i < fade; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(fade);
        s[i] = s[i] * std::sin(0.5 * kPi * x) + s[body + i] * std::cos(0.5 * kPi * x);
    }
    s.resize(body);
    return s;
}

// A rolled puri slides into the hot oil: a soft low "plop" as it meets the oil and a flare of sizzle
// that dies down as the oil closes over it.
Samples puriPlop() {
    const double length = 0.7;
    Samples s = silence(length);
    Noise n(14);
    strike(s, {0, 170, 1.0, 0.05, 2.3, 0.035});
    strike(s, {0.004, 340, 0.25, 0.03, 2.0, 0.03});
    Samples splash = silence(length);
    burst(splash, n, 0, 0.7, 0.03);
    Filter(Filter::kBandPass, 900, 1.0).run(splash);
    mix(s, splash);
    Samples flare = silence(length);
    for (double t = 0.02; t < length - 0.05; t += n.wait(500 * std::exp(-t / 0.25) + 20)) {
        const double u = n.between(0, 1);
        burst(flare, n, t, (0.2 + 0.8 * u * u) * std::exp(-t / 0.2), n.between(0.0003, 0.0012));
    }
    Filter(Filter::kHighPass, 2500, 0.7).run(flare);
    mix(s, flare, 0.8);
    return s;
}

// The puri puffs up as it is done: a soft breathy "fwoomp", air rushing in as the dough swells, with a
// round low note rising under it.
Samples puriPuff() {
    const double length = 0.55;
    Samples s = silence(length);
    Noise n(15);
    Filter air(Filter::kBandPass, 400, 0.9);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        air.tune(350 + 1400 * std::min(1.0, t / 0.25));
        const double env = swell(t, 0.12, 0.35, length);
        phase += 2 * kPi * (150 + 220 * std::min(1.0, t / 0.2)) / kRate;
        s[i] = env * (1.4 * air.next(n.next()) + 0.35 * std::sin(phase));
    }
    return s;
}

// Pani poured from the spoon into the puri (the spoon's frames run 1.5 s): a thin trickle that gurgles
// a little higher as the puri fills.
Samples paniPour() {
    const double length = 1.5;
    Samples s = silence(length);
    Noise n(16);
    Filter stream(Filter::kBandPass, 1600, 1.1), soft(Filter::kLowPass, 4000, 0.7);
    Drift flow(161, 9);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        stream.tune(1500 + 300 * flow.next() + 500 * t / length);
        s[i] = swell(t, 0.08, 0.35, length) * soft.next(stream.next(n.next()));
    }
    for (double t = 0.05; t < length - 0.25; t += n.wait(22)) {
        const double base = 600 + 500 * t / length;
        strike(s,
               {t, base * n.between(0.85, 1.5), n.between(0.05, 0.12), n.between(0.01, 0.025), 1.4, 0.015});
    }
    return s;
}

// A girl bites the crisp puri: a first crack and a crumble of smaller ones, over a dull bite.
Samples puriCrunch() {
    const double length = 0.4;
    Samples s = silence(length);
    Noise n(17);
    Samples crack = silence(length);
    burst(crack, n, 0, 1.0, 0.012);
    for (double t = 0.01; t < 0.3; t += n.wait(160 * std::exp(-t / 0.15) + 15))
        burst(crack, n, t, n.between(0.2, 0.8) * std::exp(-t / 0.12), n.between(0.002, 0.006));
    Filter(Filter::kBandPass, 2200, 0.9).run(crack);
    mix(s, crack);
    strike(s, {0, 120, 0.5, 0.03, 0.7, 0.02});
    return s;
}

// A happy "mmm" as she eats: a girl's hummed voice through closed lips, rising and falling, "mm-MMM".
// A pulse of voice (its harmonics falling off) through the nose's resonances, with a slow vibrato.
Samples happyHum() {
    const double length = 0.9;
    Samples s = silence(length);
    Filter nose(Filter::kBandPass, 280, 2.5), ring(Filter::kBandPass, 2200, 4),
        lips(Filter::kLowPass, 1100, 0.7);
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        // The tune of the hum: up from 300 Hz to 420, then down to 330 at the end.
        const double rise = std::min(1.0, t / 0.35);
        const double fall = t < 0.45 ? 0.0 : (t - 0.45) / (length - 0.45);
        const double hz = (300 + 120 * rise * rise - 90 * fall) * (1 + 0.012 * std::sin(2 * kPi * 5.5 * t));
        phase += 2 * kPi * hz / kRate;
        double voice = 0;
        for (int k = 1; k <= 12; ++k)
            voice += std::sin(k * phase) / (k * k * 0.6 + 0.4);
        // Two swells: a short "mm" and the longer "MMM".
        const double first = swell(t, 0.04, 0.08, 0.2);
        const double second = t < 0.22 ? 0.0 : swell(t - 0.22, 0.08, 0.3, length - 0.22);
        const double env = 0.6 * first + second;
        const double v = voice * env;
        s[i] = lips.next(0.6 * v + 2.0 * nose.next(v) + 0.5 * ring.next(v));
    }
    return s;
}

// The tune under the game: a gentle marimba over a soft bass and a hushed pad, eight bars of
// C - Am - F - G at 100 beats a minute (19.2 s), that loops without a seam: every note's tail carries on
// into the start, as if the tune had always been playing.
Samples kitchenTune() {
    const double beat = 0.6, bar = 4 * beat, length = 8 * bar;
    Samples s = silence(length + 3.0);
    auto hz = [](int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); };
    // The melody in eighth notes, eight to a bar (0: rest).
    const int melody[8][8] = {
        {76, 0, 79, 0, 81, 79, 76, 0}, {72, 0, 76, 0, 74, 0, 72, 0},  {69, 0, 72, 0, 74, 72, 69, 0},
        {67, 0, 69, 72, 74, 0, 0, 0},  {76, 0, 79, 0, 84, 0, 81, 79}, {76, 0, 79, 0, 81, 0, 76, 0},
        {74, 0, 72, 0, 69, 0, 72, 74}, {72, 0, 0, 0, 0, 0, 0, 0},
    };
    const int roots[8] = {48, 45, 41, 43, 48, 45, 41, 43};
    const int chords[8][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                              {60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    for (int b = 0; b < 8; ++b) {
        const double t0 = b * bar;
        for (int k = 0; k < 8; ++k) {
            const int note = melody[b][k];
            if (note == 0) continue;
            const double t = t0 + k * beat / 2;
            const double f = hz(note);
            strike(s, {t, f, 0.5, 0.45});
            strike(s, {t, f * 3.93, 0.08, 0.06});
            strike(s, {t, f * 2.0, 0.05, 0.15});
        }
        for (int k : {0, 2}) {
            const double f = hz(roots[b]);
            strike(s, {t0 + k * beat, f, 0.45, 0.6});
            strike(s, {t0 + k * beat, f * 2, 0.12, 0.3});
        }
        for (int k : {1, 3})
            strike(s, {t0 + k * beat + beat / 2, hz(chords[b][1] + 12), 0.08, 0.12});
        // The pad: the chord breathing in and out over the bar.
        double phase[3] = {0, 0, 0};
        for (size_t i = indexOf(t0); i < indexOf(t0 + bar); ++i) {
            const double t = timeOf(i) - t0;
            const double env = 0.05 * swell(t, 0.8, 0.8, bar);
            for (int c = 0; c < 3; ++c) {
                phase[c] += 2 * kPi * hz(chords[b][c]) * (1 + 0.002 * c) / kRate;
                s[i] += env * std::sin(phase[c]);
            }
        }
    }
    // The tails past the end go round to the start.
    const size_t body = indexOf(length);
    for (size_t i = body; i < s.size(); ++i)
        s[i - body] += s[i];
    s.resize(body);
    return s;
}

// What each sound is normalised to, as heard after encoding: every effect to one programme loudness
// (so no drone is louder than a tap), the music to a plain RMS well under them.
constexpr double kEffectLufs = -23.0;
constexpr double kMusicRmsDb = -25.0;
constexpr int kKbps = 56;

enum class Kind { Effect, Loop, Music };

struct Sound {
    const char* name;
    Samples (*make)();
    Kind kind;
};

const Sound kSounds[] = {
    {"Tap.mp3", tap, Kind::Effect},
    {"click.mp3", click, Kind::Effect},
    {"Tap.mp3.mp3", titleSpin, Kind::Effect},
    {"play_btn.mp3", play, Kind::Effect},
    {"done.mp3", jingle, Kind::Effect},
    {"Particle_sound.mp3", sparkle, Kind::Effect},
    {"chack.mp3", trolleyLand, Kind::Effect},
    {"Cream_playing.mp3", chopping, Kind::Effect},
    {"mixer.mp3", stirring, Kind::Effect},
    {"flour_added.mp3", flourPour, Kind::Effect},
    {"salt_added.mp3", saltSprinkle, Kind::Effect},
    {"water_dropping.mp3", waterPour, Kind::Effect},
    {"machine.mp3", machineWhirr, Kind::Effect},
    {"boiling1.mp3", sizzleLoop, Kind::Loop},
    {"puri_plop.mp3", puriPlop, Kind::Effect},
    {"puri_puff.mp3", puriPuff, Kind::Effect},
    {"pani_pour.mp3", paniPour, Kind::Effect},
    {"puri_crunch.mp3", puriCrunch, Kind::Effect},
    {"girl_mmm.mp3", happyHum, Kind::Effect},
    {"kitchen_tune.mp3", kitchenTune, Kind::Music},
};

// Fades the first 3 ms in and the last 15 ms out, so no effect starts or ends with a click.
void fadeEnds(Samples& s) {
    const double in = 0.003 * kRate, out = 0.015 * kRate;
    const double n = static_cast<double>(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const double k = static_cast<double>(i);
        s[i] *= std::min({1.0, k / in, (n - 1 - k) / out});
    }
}

double levelOf(const loudness::Measure& m, Kind kind) {
    return kind == Kind::Music ? m.rmsDb : m.lufs;
}

// The sound scaled so that, once encoded and decoded, it measures its target: scaled by the meter
// first, then corrected once by what the decoder gives back (the encoder drops what it cannot keep).
struct Encoded {
    std::vector<unsigned char> bytes;
    loudness::Measure heard;
};

bool encodeAtLevel(Samples s, Kind kind, Encoded& out) {
    const double target = kind == Kind::Music ? kMusicRmsDb : kEffectLufs;
    double gainDb = target - levelOf(loudness::measure(s, kRate), kind);
    for (int pass = 0; pass < 3; ++pass) {
        Samples scaled = s;
        const double gain = std::pow(10.0, gainDb / 20);
        for (double& v : scaled)
            v *= gain;
        out.bytes = mp3::encode(scaled, kRate, kKbps);
        if (out.bytes.empty()) return false;
        const mp3::Decoded d = mp3::decode(std::string(out.bytes.begin(), out.bytes.end()));
        out.heard = loudness::measure(d.samples, d.rate > 0 ? d.rate : kRate);
        const double off = target - levelOf(out.heard, kind);
        if (std::abs(off) < 0.05) break;
        gainDb += off;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool table = false;
    const char* outArg = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--table") {
            table = true;
        } else if (!outArg) {
            outArg = argv[i];
        } else {
            outArg = nullptr;
            break;
        }
    }
    if (!outArg) {
        std::fprintf(stderr, "usage: make_sounds [--table] OUTDIR\n");
        return 2;
    }
    const fs::path outDir = outArg;
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "make_sounds: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    if (table) {
        std::printf(
            "| Sound | loudness (LUFS) | RMS (dBFS) | peak (dBFS) | length |\n|---|---|---|---|---|\n");
    }
    for (const Sound& sound : kSounds) {
        Samples samples = sound.make();
        if (sound.kind == Kind::Effect) fadeEnds(samples);
        Encoded e;
        if (!encodeAtLevel(std::move(samples), sound.kind, e)) {
            std::fprintf(stderr, "make_sounds: LAME cannot encode %s\n", sound.name);
            return 1;
        }
        if (e.heard.peakDb > -1.0) {
            std::fprintf(stderr, "make_sounds: %s peaks at %.1f dBFS at its loudness: it would clip\n",
                         sound.name, e.heard.peakDb);
            return 1;
        }
        std::ofstream out(outDir / sound.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(e.bytes.data()),
                  static_cast<std::streamsize>(e.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", sound.name);
            return 1;
        }
        if (table) {
            std::printf("| `%s` | %.1f | %.1f | %.1f | %.2f s |\n", sound.name, e.heard.lufs, e.heard.rmsDb,
                        e.heard.peakDb, e.heard.seconds);
        }
    }
    return 0;
}
