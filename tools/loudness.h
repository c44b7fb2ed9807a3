// The loudness of a sound as a listener hears it (EBU R128 / ITU-R BS.1770): the samples are K-weighted
// (a high shelf for the head, a high-pass for the low end), their mean square is taken over blocks of
// 400 ms every 100 ms, blocks below -70 LUFS and then those 10 LU below the mean of the rest are left out,
// and the rest's mean is the programme loudness. A sound shorter than one block is one block of its own
// length, so a tap is measured over what it is. Also the plain RMS and peak, in dB of full scale.
// Header-only: the sound tool normalises with it and the tests check the built files with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace loudness {

struct Measure {
    double lufs = -100;    // programme loudness, LUFS
    double rmsDb = -100;   // RMS over the whole sound, dBFS (a full-scale sine is -3 dB)
    double peakDb = -100;  // highest sample, dBFS
    double seconds = 0;
};

namespace detail {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double next(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two stages of the K-weighting at any sample rate (the standard's 48 kHz filters, redesigned by
// the bilinear transform from their analogue corner, gain and Q).
inline Biquad headShelf(double rate) {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / rate);
    const double vh = std::pow(10.0, gainDb / 20), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / q + k * k;
    Biquad f;
    f.b0 = (vh + vb * k / q + k * k) / a0;
    f.b1 = 2 * (k * k - vh) / a0;
    f.b2 = (vh - vb * k / q + k * k) / a0;
    f.a1 = 2 * (k * k - 1) / a0;
    f.a2 = (1 - k / q + k * k) / a0;
    return f;
}

inline Biquad lowCut(double rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate);
    const double a0 = 1 + k / q + k * k;
    Biquad f;  // the standard's numerator as it stands: 1, -2, 1
    f.b0 = 1;
    f.b1 = -2;
    f.b2 = 1;
    f.a1 = 2 * (k * k - 1) / a0;
    f.a2 = (1 - k / q + k * k) / a0;
    return f;
}

inline double toLufs(double meanSquare) {
    return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -100;
}

}  // namespace detail

// Samples of one channel in [-1, 1] at `rate` per second.
inline Measure measure(const std::vector<double>& samples, double rate) {
    Measure m;
    m.seconds = static_cast<double>(samples.size()) / rate;
    if (samples.empty()) return m;
    detail::Biquad shelf = detail::headShelf(rate), cut = detail::lowCut(rate);
    std::vector<double> weighted(samples.size());
    double sum = 0, peak = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        weighted[i] = cut.next(shelf.next(samples[i]));
        weighted[i] *= weighted[i];
        sum += samples[i] * samples[i];
        peak = std::max(peak, std::abs(samples[i]));
    }
    m.rmsDb = sum > 0 ? 10 * std::log10(sum / static_cast<double>(samples.size())) : -100;
    m.peakDb = peak > 0 ? 20 * std::log10(peak) : -100;

    const auto block = static_cast<size_t>(std::lround(0.4 * rate));
    const auto step = static_cast<size_t>(std::lround(0.1 * rate));
    std::vector<double> blocks;
    auto meanOf = [&](size_t from, size_t length) {
        double s = 0;
        for (size_t i = from; i < from + length; ++i)
            s += weighted[i];
        return s / static_cast<double>(length);
    };
    if (weighted.size() < block) {
        blocks.push_back(meanOf(0, weighted.size()));
    } else {
        for (size_t at = 0; at + block <= weighted.size(); at += step)
            blocks.push_back(meanOf(at, block));
    }
    auto gatedMean = [&](double floorLufs) {
        double s = 0;
        size_t n = 0;
        for (double b : blocks) {
            if (detail::toLufs(b) <= floorLufs) continue;
            s += b;
            ++n;
        }
        return n ? s / static_cast<double>(n) : 0.0;
    };
    const double absolute = gatedMean(-70);
    m.lufs = detail::toLufs(gatedMean(detail::toLufs(absolute) - 10));
    return m;
}

}  // namespace loudness
