// PNG files made up byte by byte for the picture tests: the signature, chunks with their lengths and CRCs,
// rows filtered as a writer filters them, and pictures drawn by a colour function through the engine's own
// writer.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/render/screenshot.h"

namespace testsupport {

// What a row filter (0 none, 1 sub, 2 up, 3 average, 4 Paeth) predicts a byte to be from the byte to its
// left (a), the one above it (b) and the one above that left one (c).
inline int pngFilterPrediction(int filter, int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int predicted[] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
    return predicted[filter];
}

// The filtered rows deflated into a PNG's stream.
inline std::vector<uint8_t> deflated(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> packed(compressBound(raw.size()));
    uLongf packedSize = packed.size();
    EXPECT_EQ(compress(packed.data(), &packedSize, raw.data(), raw.size()), Z_OK);
    packed.resize(packedSize);
    return packed;
}

// A PNG file put together chunk by chunk, from its signature on.
class PngFile {
public:
    void chunk(const char* type, const std::vector<uint8_t>& data) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        bigEndian(n);
        bytes_.insert(bytes_.end(), type, type + 4);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        bigEndian(
            static_cast<uint32_t>(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(), n)));
    }

    // The IHDR chunk of a w x h picture.
    void header(uint32_t w, uint32_t h, int depth, int colour, bool interlaced) {
        std::vector<uint8_t> data(13, 0);
        for (int i = 0; i < 4; ++i) {
            data[i] = static_cast<uint8_t>(w >> (24 - 8 * i));
            data[4 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
        }
        data[8] = static_cast<uint8_t>(depth);
        data[9] = static_cast<uint8_t>(colour);
        data[12] = interlaced ? 1 : 0;
        chunk("IHDR", data);
    }

    // Ends the file with its stream, in one IDAT chunk or in two when `firstPart` bytes go in the first,
    // and IEND, and writes the file cut to `keep` bytes.
    void end(const std::string& path, const std::vector<uint8_t>& stream, size_t firstPart = SIZE_MAX,
             size_t keep = SIZE_MAX) {
        if (firstPart != SIZE_MAX) {
            const auto split =
                stream.begin() + static_cast<std::ptrdiff_t>(std::min(firstPart, stream.size()));
            chunk("IDAT", std::vector<uint8_t>(stream.begin(), split));
            chunk("IDAT", std::vector<uint8_t>(split, stream.end()));
        } else {
            chunk("IDAT", stream);
        }
        chunk("IEND", {});
        write(path, keep);
    }

    // Writes the file as it is so far, cut to `keep` bytes.
    void write(const std::string& path, size_t keep = SIZE_MAX) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(bytes_.data(), 1, std::min(bytes_.size(), keep), f);
        std::fclose(f);
    }

private:
    void bigEndian(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
    }

    std::vector<uint8_t> bytes_ = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
};

// A PNG header promising w x h RGBA pixels, and nothing after it (not even the rest of its chunk).
inline void writePngHeader(const std::string& path, uint32_t w, uint32_t h) {
    PngFile file;
    file.header(w, h, 8, 6, false);
    file.write(path, 28);
}

// A w x h RGBA picture of the colours `at` gives, (0, 0) at the top left, written by the engine's writer.
inline void writePicture(const std::string& path, int w, int h,
                         const std::function<eng::Colour(int, int)>& at) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const eng::Colour c = at(x, y);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    ASSERT_TRUE(eng::writePng(path, w, h, rgba.data())) << path;
}

// A w x h PNG of `channels` (3: RGB, 4: RGBA) 8-bit channels, each row filtered by filters[y % size] (5
// and above are no filter a reader knows), its stream garbled when asked, and the file cut to `keep` bytes
// when given.
inline void writeFilteredPng(const std::string& path, int w, int h, int channels,
                             const std::vector<int>& filters, size_t keep = SIZE_MAX, bool garble = false) {
    const size_t stride = static_cast<size_t>(w) * channels;
    std::vector<uint8_t> pixels(stride * h), raw;
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 37 + (i / stride) * 11 + i * i / 7) & 0xFF);
    for (int y = 0; y < h; ++y) {
        const int filter = filters[static_cast<size_t>(y) % filters.size()];
        raw.push_back(static_cast<uint8_t>(filter));
        const uint8_t* row = &pixels[stride * y];
        const uint8_t* above = y > 0 ? row - stride : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            const int a = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= static_cast<size_t>(channels) ? above[i - channels] : 0;
            raw.push_back(
                static_cast<uint8_t>(row[i] - (filter < 5 ? pngFilterPrediction(filter, a, b, c) : 0)));
        }
    }
    std::vector<uint8_t> packed = deflated(raw);
    if (garble)
        for (size_t i = 2; i < packed.size(); i += 3)
            packed[i] ^= 0x5A;
    PngFile file;
    file.header(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 8, channels == 4 ? 6 : 2, false);
    file.chunk("tEXt", {'C', 'o', 'o', 'k', 0, 'p', 'u', 'r', 'i'});  // a chunk the decoder passes over
    // The stream in two chunks, the first one short.
    file.end(path, packed, std::min<size_t>(7, packed.size()), keep);
}

}  // namespace testsupport
