// Synthesizes the game's sound effects as short WAV files (RIFF, 22050 Hz, mono, 16-bit) into a folder.
// The names are the ones the screens play, ".mp3" included: the audio backend reads the format from the
// bytes, not from the name. The output is the same on every run, so the committed files can be remade.
//
//   make_sounds OUTDIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A small fixed noise source, so every run writes the same bytes.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    // Uniform in [-1, 1].
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
    }

private:
    uint32_t state_;
};

// Sine with a frequency that changes over time: keeps the phase continuous.
class Tone {
public:
    double next(double hz) {
        phase_ += 2 * kPi * hz / kRate;
        if (phase_ > 2 * kPi) phase_ -= 2 * kPi;
        return std::sin(phase_);
    }

private:
    double phase_ = 0;
};

// Fades in over 2 ms and out over the last 10 ms so no effect starts or ends with a click.
double edges(double t, double length) {
    return std::min({1.0, t / 0.002, (length - t) / 0.010});
}

double decay(double t, double rate) {
    return std::exp(-t * rate);
}

struct Effect {
    const char* name;
    double seconds;
    // Sample at time t (seconds), roughly in [-1, 1].
    std::function<double(double)> sample;
};

std::vector<Effect> effects() {
    std::vector<Effect> list;

    // A light tap on a button.
    list.push_back(
        {"Tap.mp3", 0.07, [t1 = Tone()](double t) mutable { return 0.8 * t1.next(1200) * decay(t, 60); }});
    // The title's spin: a tap that slides upwards.
    list.push_back({"Tap.mp3.mp3", 0.12, [t1 = Tone()](double t) mutable {
                        return 0.8 * t1.next(800 + 6000 * t) * decay(t, 25);
                    }});
    // Picking something up: a dry tick.
    list.push_back({"click.mp3", 0.05, [t1 = Tone(), n = Noise(7)](double t) mutable {
                        return (0.5 * t1.next(2200) + 0.4 * n.next()) * decay(t, 120);
                    }});
    // Play: three rising notes.
    list.push_back({"play_btn.mp3", 0.27, [t1 = Tone()](double t) mutable {
                        const double notes[] = {523.25, 659.25, 783.99};
                        int i = std::min(2, static_cast<int>(t / 0.09));
                        double local = t - i * 0.09;
                        return 0.7 * t1.next(notes[i]) * decay(local, 18);
                    }});
    // Done: a two-note chime with a soft overtone.
    list.push_back({"done.mp3", 0.32, [t1 = Tone(), t2 = Tone()](double t) mutable {
                        double hz = t < 0.12 ? 783.99 : 1046.5;
                        double local = t < 0.12 ? t : t - 0.12;
                        return (0.6 * t1.next(hz) + 0.2 * t2.next(hz * 2)) * decay(local, 9);
                    }});
    // A good lands in the trolley: a quick double blip.
    list.push_back({"chack.mp3", 0.14, [t1 = Tone()](double t) mutable {
                        double hz = t < 0.06 ? 880 : 1320;
                        double local = t < 0.06 ? t : t - 0.06;
                        return 0.7 * t1.next(hz) * decay(local, 35);
                    }});
    // Sparkles of a celebration effect: high notes hopping every 30 ms.
    list.push_back(
        {"Particle_sound.mp3", 0.24, [t1 = Tone(), n = Noise(11), hz = 2000.0, step = -1](double t) mutable {
             int s = static_cast<int>(t / 0.03);
             if (s != step) {
                 step = s;
                 hz = 1800 + 1400 * (n.next() + 1) / 2;
             }
             return 0.5 * t1.next(hz) * decay(t - s * 0.03, 60) * decay(t, 4);
         }});
    // The knife chopping: three bursts of knock and noise.
    list.push_back({"Cream_playing.mp3", 0.225, [t1 = Tone(), n = Noise(3)](double t) mutable {
                        double local = std::fmod(t, 0.075);
                        return (0.5 * t1.next(180) + 0.5 * n.next()) * decay(local, 70);
                    }});
    // The mixer: a low hum with a wobble.
    list.push_back({"mixer.mp3", 0.22, [t1 = Tone(), t2 = Tone()](double t) mutable {
                        double hum = t1.next(110 + 15 * std::sin(2 * kPi * 9 * t));
                        return 0.45 * hum + 0.2 * t2.next(220);
                    }});
    // Flour poured into the bowl: a soft, smoothed rush.
    list.push_back({"flour_added.mp3", 0.22, [n = Noise(5), low = 0.0](double t) mutable {
                        low += 0.15 * (n.next() - low);
                        return 1.6 * low * std::sin(kPi * t / 0.22);
                    }});
    // Salt sprinkled: sparse grains of noise.
    list.push_back({"salt_added.mp3", 0.22, [n = Noise(9)](double t) mutable {
                        double local = std::fmod(t, 0.021);
                        return 0.6 * n.next() * decay(local, 400);
                    }});
    // Water: two drops falling in pitch.
    list.push_back({"water_dropping.mp3", 0.24, [t1 = Tone()](double t) mutable {
                        double local = std::fmod(t, 0.12);
                        return 0.7 * t1.next(1100 - 4500 * local) * decay(local, 22);
                    }});
    // The kneading machine: a buzzing motor.
    list.push_back({"machine.mp3", 0.22, [t1 = Tone(), n = Noise(13)](double t) mutable {
                        double motor = t1.next(85) > 0 ? 1.0 : -1.0;
                        return 0.3 * motor + 0.1 * n.next() + 0.05 * std::sin(2 * kPi * 170 * t);
                    }});
    // Hot oil: bubbles popping at uneven moments.
    list.push_back({"boiling1.mp3", 0.24,
                    [t1 = Tone(), n = Noise(17), start = 0.0, next = 0.0, hz = 600.0](double t) mutable {
                        if (t >= next) {
                            start = t;
                            next = t + 0.03 + 0.03 * (n.next() + 1);
                            hz = 400 + 500 * (n.next() + 1) / 2;
                        }
                        double local = t - start;
                        return 0.6 * t1.next(hz + 3000 * local) * decay(local, 80);
                    }});
    return list;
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

std::vector<unsigned char> wav(const Effect& e) {
    const int count = static_cast<int>(e.seconds * kRate);
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = std::clamp(e.sample(t) * edges(t, e.seconds), -1.0, 1.0);
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(v * 30000));
    }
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
    for (const Effect& e : effects()) {
        std::vector<unsigned char> bytes = wav(e);
        std::ofstream out(outDir / e.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", e.name);
            return 1;
        }
    }
    return 0;
}
