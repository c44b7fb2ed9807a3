/*
 * Finds a picture's width and height from its first bytes, without decoding any pixels. The file
 * is tried as a PNG, whose size sits at a fixed place, and then from the start again as a JPEG,
 * whose segments have to be walked. Both readers share one open file and set the size only on
 * success.
 */
#include "engine/assets/picture_header.h"

#include <cstdio>

namespace eng {
namespace {

bool readPngSize(std::FILE* f, Size& size) {
    unsigned char h[24];
    if (std::fread(h, 1, sizeof h, f) != sizeof h) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != sig[i]) return false;
    // The first chunk has to be IHDR: bytes 8 to 11 hold its length, 12 to 15 its type, then come
    // width and height.
    if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return false;
    size = Size(bigEndian(h + 16, 4), bigEndian(h + 20, 4));
    return true;
}

// Walks the JPEG markers up to the first start-of-frame, which holds the size.
bool readJpegSize(std::FILE* f, Size& size) {
    unsigned char m[2];
    if (std::fread(m, 1, 2, f) != 2 || m[0] != 0xFF || m[1] != 0xD8) return false;
    // The bound ends the walk through a damaged file after 1000 markers.
    for (int guard = 0; guard < 1000; ++guard) {
        int c = std::fgetc(f);
        while (c == 0xFF)
            c = std::fgetc(f);
        if (c == EOF) return false;
        const int marker = c;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        unsigned char len[2];
        if (std::fread(len, 1, 2, f) != 2) return false;
        const long length = static_cast<long>(bigEndian(len, 2));
        if (length < 2) return false;
        // C4, C8 and CC lie within the range but do not start a frame.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            unsigned char sof[5];
            if (std::fread(sof, 1, 5, f) != 5) return false;
            // Byte 0 is the sample precision; height comes before width.
            size = Size(bigEndian(sof + 3, 2), bigEndian(sof + 1, 2));
            return true;
        }
        // The length counts its own two bytes, already read: a length of 16 skips 14.
        if (std::fseek(f, length - 2, SEEK_CUR) != 0) return false;
    }
    return false;
}

}  // namespace

bool readPictureSize(const std::string& path, Size& size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = readPngSize(f, size);
    if (!ok) {
        // The PNG attempt has consumed up to 24 bytes.
        std::rewind(f);
        ok = readJpegSize(f, size);
    }
    std::fclose(f);
    return ok;
}

}  // namespace eng
