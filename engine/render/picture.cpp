#include "engine/render/picture.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/platform/log.h"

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

}  // namespace eng
