// MP3 through LAME: the sound tool encodes the game's sounds with it, and it and the tests decode them
// again to measure what was written. Header-only; link mp3lame.
#pragma once

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace mp3 {

// Mono samples in [-1, 1] at `rate` (22050) as a constant-bitrate MP3 with a LAME tag (which tells a
// decoder the encoder's delay and padding). Empty when LAME refuses.
inline std::vector<unsigned char> encode(const std::vector<double>& samples, int rate, int kbps) {
    std::vector<unsigned char> out;
    lame_t lame = lame_init();
    if (!lame) return out;
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_brate(lame, kbps);
    lame_set_VBR(lame, vbr_off);
    lame_set_quality(lame, 2);
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return out;
    }
    std::vector<short> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<short>(std::lround(std::clamp(samples[i], -1.0, 1.0) * 32767));
    std::vector<unsigned char> buffer(pcm.size() * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer(lame, pcm.data(), nullptr, static_cast<int>(pcm.size()), buffer.data(),
                               static_cast<int>(buffer.size()));
    if (n >= 0) {
        out.assign(buffer.begin(), buffer.begin() + n);
        n = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
    }
    if (n < 0) {
        out.clear();
    } else {
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        // The first frame was kept for the tag: fill it in now that the lengths are known.
        std::vector<unsigned char> tag(4096);
        const size_t tagBytes = lame_get_lametag_frame(lame, tag.data(), tag.size());
        if (tagBytes > 0 && tagBytes <= out.size()) std::copy_n(tag.begin(), tagBytes, out.begin());
    }
    lame_close(lame);
    return out;
}

struct Decoded {
    std::vector<double> samples;  // the first channel, in [-1, 1]
    int rate = 0;
    int channels = 0;
    int bitrate = 0;  // kbit/s of the first audio frame
    int frames = 0;   // audio frames decoded
};

// Decodes a whole MP3 file's bytes; the encoder's delay and padding, where its tag gives them, are cut,
// so the samples line up with the ones encoded.
inline Decoded decode(const std::string& bytes) {
    Decoded d;
    hip_t hip = hip_decode_init();
    if (!hip) return d;
    std::vector<short> left(1152 * 8), right(1152 * 8);
    std::vector<unsigned char> in(bytes.begin(), bytes.end());
    int delay = -1, padding = -1;
    auto take = [&](int n, const mp3data_struct& info) {
        if (n <= 0) return;
        if (info.header_parsed) {
            d.rate = info.samplerate;
            d.channels = info.stereo;
            if (d.bitrate == 0) d.bitrate = info.bitrate;
        }
        ++d.frames;
        for (int i = 0; i < n; ++i)
            d.samples.push_back(left[static_cast<size_t>(i)] / 32768.0);
    };
    mp3data_struct info{};
    // The decoder keeps what it is given and hands out one frame a call; a call may hand out none (the
    // tag frame) while frames are still waiting, so it is asked until it has nothing for a few calls.
    int n =
        hip_decode1_headersB(hip, in.data(), in.size(), left.data(), right.data(), &info, &delay, &padding);
    for (int idle = 0; n >= 0 && idle < 4;) {
        take(n, info);
        idle = n > 0 ? 0 : idle + 1;
        n = hip_decode1_headersB(hip, in.data(), 0, left.data(), right.data(), &info, &delay, &padding);
    }
    hip_decode_exit(hip);
    // The tag's delay and padding are the samples the encoder added before and after the sound; this
    // decoder lags 529 samples more, which come out of the padding at the end.
    if (delay >= 0 && padding >= 0) {
        const auto front = static_cast<size_t>(delay) + 529,
                   back = static_cast<size_t>(std::max(0, padding - 529));
        if (front + back < d.samples.size()) {
            d.samples.erase(d.samples.end() - static_cast<std::ptrdiff_t>(back), d.samples.end());
            d.samples.erase(d.samples.begin(), d.samples.begin() + static_cast<std::ptrdiff_t>(front));
        }
    }
    return d;
}

}  // namespace mp3
