#include "engine/render/picture.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/log.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace eng {
namespace {

uint32_t bigEndian(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool readPngSize(std::FILE* f, Size& size) {
    unsigned char h[24];
    if (std::fread(h, 1, sizeof h, f) != sizeof h) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != sig[i]) return false;
    if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return false;
    size = Size(bigEndian(h + 16, 4), bigEndian(h + 20, 4));
    return true;
}

// Walks the JPEG markers up to the first start-of-frame, which holds the size.
bool readJpegSize(std::FILE* f, Size& size) {
    unsigned char m[2];
    if (std::fread(m, 1, 2, f) != 2 || m[0] != 0xFF || m[1] != 0xD8) return false;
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
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            unsigned char sof[5];
            if (std::fread(sof, 1, 5, f) != 5) return false;
            size = Size(bigEndian(sof + 3, 2), bigEndian(sof + 1, 2));
            return true;
        }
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
        std::rewind(f);
        ok = readJpegSize(f, size);
    }
    std::fclose(f);
    return ok;
}

void Pictures::setFolders(std::vector<std::string> folders) {
    folders_ = std::move(folders);
    clear();
}

std::string Pictures::findFile(const std::string& name) const {
    // Asset names are plain names inside the asset folders.
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos) return {};
    for (const std::string& folder : folders_) {
        std::string path = folder + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
    }
    return {};
}

const Picture* Pictures::get(const std::string& name) {
    auto it = pictures_.find(name);
    if (it != pictures_.end()) return it->second.get();
    auto picture = std::make_unique<Picture>();
    picture->name = name;
    resolve(*picture, true);
    const Picture* p = picture.get();
    pictures_.emplace(name, std::move(picture));
    return p;
}

void Pictures::resolve(Picture& picture, bool log) const {
    picture.path = findFile(picture.name);
    picture.size = Size();
    picture.found = false;
    if (picture.path.empty()) {
        if (log) logAt(kLogWarn, "assets", "missing picture \"%s\"", picture.name.c_str());
    } else if (readPictureSize(picture.path, picture.size)) {
        if (pictureSizeAllowed(picture.size.width, picture.size.height)) {
            picture.found = true;
        } else {
            if (log)
                logAt(kLogWarn, "assets", "picture \"%s\" is too large: %.0f x %.0f (at most %d x %d)",
                      picture.name.c_str(), picture.size.width, picture.size.height, kMaxPictureSide,
                      kMaxPictureSide);
            picture.size = Size();
        }
    } else {
        if (log) logAt(kLogWarn, "assets", "unreadable picture \"%s\"", picture.name.c_str());
        picture.size = Size();
    }
}

// Sprites hold their pictures by address: a picture is never destroyed while the engine lives, only looked
// up again in place (the renderer sees its new path and decodes it afresh).
void Pictures::clear() {
    for (auto& [name, picture] : pictures_)
        resolve(*picture, false);
}

// --- decoding --------------------------------------------------------------------------------------------

namespace {

// The picture's pixels as RGBA8 in a buffer made by malloc, or null (with a log line saying why).
uint8_t* loadRgba(const Picture& picture, int& width, int& height) {
    int w = 0, h = 0, n = 0;
    // The size is checked before decoding: the file may have changed since its header was read.
    if (stbi_info(picture.path.c_str(), &w, &h, &n) && !pictureSizeAllowed(w, h)) {
        logAt(kLogWarn, "render", "picture \"%s\" is too large to decode: %d x %d (at most %d x %d)",
              picture.name.c_str(), w, h, kMaxPictureSide, kMaxPictureSide);
        return nullptr;
    }
    unsigned char* data = stbi_load(picture.path.c_str(), &w, &h, &n, 4);
    if (!data) {
        logAt(kLogWarn, "render", "cannot decode picture \"%s\"", picture.name.c_str());
        return nullptr;
    }
    if (w <= 0 || h <= 0) {
        stbi_image_free(data);
        return nullptr;
    }
    width = w;
    height = h;
    return data;
}

uint64_t rowHash(const uint8_t* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

}  // namespace

bool decodePicture(const Picture& picture, DecodedPicture& out) {
    out = DecodedPicture{};
    int w = 0, h = 0;
    uint8_t* data = loadRgba(picture, w, h);
    if (!data) return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

bool decodePicture(const Picture& picture, PictureRows& out) {
    out = PictureRows{};
    int w = 0, h = 0;
    uint8_t* data = loadRgba(picture, w, h);
    if (!data) return false;
    out.adopt(data, w, h);
    return true;
}

void PictureRows::Free::operator()(uint8_t* p) const {
    std::free(p);
}

// Each row is looked up among the distinct rows kept so far (by a hash, then byte for byte); a new one moves
// down to the next free place in the same buffer, which never overtakes the row being read.
void PictureRows::adopt(uint8_t* rgba, int width, int height) {
    pixels_.reset(rgba);
    width_ = width;
    height_ = height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    rowStart_.assign(static_cast<size_t>(height), 0);
    size_t slots = 16;
    while (slots < static_cast<size_t>(height) * 2)
        slots *= 2;
    struct Slot {
        uint64_t hash = 0;
        uint32_t row = UINT32_MAX;  // the distinct row's place, UINT32_MAX when free
    };
    std::vector<Slot> table(slots);
    size_t kept = 0;
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const uint8_t* src = rgba + y * rowBytes;
        const uint64_t hash = rowHash(src, rowBytes);
        size_t i = hash & (slots - 1);
        for (; table[i].row != UINT32_MAX; i = (i + 1) & (slots - 1))
            if (table[i].hash == hash && std::memcmp(rgba + table[i].row * rowBytes, src, rowBytes) == 0)
                break;
        if (table[i].row == UINT32_MAX) {
            if (kept != y) std::memcpy(rgba + kept * rowBytes, src, rowBytes);
            table[i] = {hash, static_cast<uint32_t>(kept)};
            ++kept;
        }
        rowStart_[y] = static_cast<uint32_t>(table[i].row * rowBytes);
    }
    distinctRows_ = kept;
    if (kept < static_cast<size_t>(height)) {
        // Shrinking keeps the block where it is, or moves it without a copy of more than it keeps.
        if (void* smaller = std::realloc(rgba, kept * rowBytes)) {
            (void)pixels_.release();
            pixels_.reset(static_cast<uint8_t*>(smaller));
        }
    }
}

}  // namespace eng
