// What a picture file's header says before it is decoded, and the limits every decoder keeps to.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/geometry.h"

namespace eng {

// The largest picture the engine decodes, on either side: 4096 x 4096 is 64 MB of pixels once decoded.
// Larger pictures are refused with a log line and count as unreadable (size 0).
inline constexpr int kMaxPictureSide = 4096;
inline bool pictureSizeAllowed(double width, double height) {
    return width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// The largest picture file the engine reads: the game's largest is a few hundred kilobytes, and anything
// past this is refused before it is read, with a log line, as unreadable (size 0).
inline constexpr long long kMostPictureFileBytes = 64LL << 20;

// Reads a PNG or JPEG header; answers false for anything else.
bool readPictureSize(const std::string& path, Size& size);

// A big-endian number of `n` bytes (the PNG and JPEG headers' numbers).
inline uint32_t bigEndian(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace eng
