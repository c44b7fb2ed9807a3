// Builds the game's asset folder: draws every picture of the manifest (a flat shape, a darker outline and its
// label in a small bitmap font), copies the sounds and particle descriptions beside them, and removes asset
// files that are no longer part of the pack.
//
//   make_assets MANIFEST OUTDIR [--copy DIR]...
//
// Every file is written under a temporary name and renamed into place, so a reader never sees half a file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "tools/asset_manifest.h"

namespace fs = std::filesystem;

namespace {

// 5x7 glyphs, one row a byte, the leftmost pixel in bit 4.
struct Glyph {
    char c;
    uint8_t rows[7];
};

constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}}, {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
};

const Glyph& glyphFor(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return g;
    for (const Glyph& g : kFont)
        if (g.c == '?') return g;
    return kFont[0];
}

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h) {}
    int width() const { return w_; }
    int height() const { return h_; }
    void set(int x, int y, Rgba c) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) pixels_[static_cast<size_t>(y) * w_ + x] = c;
    }
    const Rgba* data() const { return pixels_.data(); }

private:
    int w_, h_;
    std::vector<Rgba> pixels_;
};

Rgba darker(const assets::PictureSpec& p) {
    auto d = [](uint8_t v) { return static_cast<uint8_t>(v * 55 / 100); };
    return {d(p.r), d(p.g), d(p.b), static_cast<uint8_t>(std::max<int>(p.a, 160))};
}

// Dark text on light colours, white text on dark ones.
Rgba textColour(const assets::PictureSpec& p) {
    int luma = (p.r * 299 + p.g * 587 + p.b * 114) / 1000;
    if (p.shape == assets::Shape::Frame) return darker(p);
    return luma > 140 ? Rgba{32, 32, 32, 255} : Rgba{255, 255, 255, 255};
}

// Inside an ellipse filling a w x h box, shrunk by `inset` pixels on every side.
bool inEllipse(int x, int y, int w, int h, double inset) {
    double rx = w / 2.0 - inset, ry = h / 2.0 - inset;
    if (rx <= 0 || ry <= 0) return false;
    double dx = (x + 0.5 - w / 2.0) / rx, dy = (y + 0.5 - h / 2.0) / ry;
    return dx * dx + dy * dy <= 1.0;
}

void drawShape(Canvas& c, const assets::PictureSpec& p) {
    const int w = c.width(), h = c.height();
    const Rgba fill{p.r, p.g, p.b, p.a};
    const Rgba edge = darker(p);
    const int outline = std::clamp(std::min(w, h) / 24, 1, 4);
    const int border = std::clamp(std::min(w, h) / 8, 3, 24);  // the width of a frame's band
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int d = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));  // distance to the edge
            switch (p.shape) {
                case assets::Shape::Box:
                    c.set(x, y, d < outline ? edge : fill);
                    break;
                case assets::Shape::Frame:
                    if (d < outline || (d >= border - outline && d < border)) {
                        c.set(x, y, edge);
                    } else if (d < border) {
                        c.set(x, y, fill);
                    }
                    break;
                case assets::Shape::Round:
                    if (inEllipse(x, y, w, h, outline)) {
                        c.set(x, y, fill);
                    } else if (inEllipse(x, y, w, h, 0)) {
                        c.set(x, y, edge);
                    }
                    break;
            }
        }
    }
}

// Splits the label into lines of at most `perLine` characters at spaces; false when a word is too long.
bool wrap(const std::string& text, size_t perLine, std::vector<std::string>& lines) {
    lines.clear();
    std::string line;
    size_t start = 0;
    while (start <= text.size()) {
        size_t space = text.find(' ', start);
        std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        start = space == std::string::npos ? text.size() + 1 : space + 1;
        if (word.empty()) continue;
        if (word.size() > perLine) return false;
        if (line.empty()) {
            line = word;
        } else if (line.size() + 1 + word.size() <= perLine) {
            line += ' ' + word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return true;
}

// Prints the label centred, at the largest whole scale (up to 6) at which it fits; a label too long even at
// scale 1 is cut to what fits on one line.
void drawLabel(Canvas& c, const assets::PictureSpec& p) {
    if (p.label.empty()) return;
    const int margin = std::max(2, std::min(c.width(), c.height()) / 10);
    const int roomW = c.width() - 2 * margin, roomH = c.height() - 2 * margin;
    std::vector<std::string> lines;
    int scale = 0;
    for (int s = 6; s >= 1 && scale == 0; --s) {
        const int perLine = (roomW + s) / (6 * s);
        const int maxLines = (roomH + s) / (8 * s);
        if (perLine < 1 || maxLines < 1) continue;
        if (wrap(p.label, static_cast<size_t>(perLine), lines) && static_cast<int>(lines.size()) <= maxLines)
            scale = s;
    }
    if (scale == 0) {
        const int perLine = (roomW + 1) / 6;
        if (perLine < 1 || roomH < 7) return;
        lines = {p.label.substr(0, static_cast<size_t>(perLine))};
        scale = 1;
    }
    const Rgba ink = textColour(p);
    const int lineH = 8 * scale;
    const int totalH = static_cast<int>(lines.size()) * lineH - scale;
    int top = (c.height() - totalH) / 2;
    for (const std::string& line : lines) {
        const int lineW = static_cast<int>(line.size()) * 6 * scale - scale;
        int left = (c.width() - lineW) / 2;
        for (char ch : line) {
            const Glyph& g = glyphFor(ch);
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g.rows[row] & (0x10 >> col))
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                c.set(left + col * scale + dx, top + row * scale + dy, ink);
            left += 6 * scale;
        }
        top += lineH;
    }
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void putBigEndian(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
    putBigEndian(out, static_cast<uint32_t>(body.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBigEndian(out, crc32(out.data() + start, out.size() - start));
}

// A flat picture has a handful of colours: a palette PNG with as few bits a pixel as the colours need holds
// it in a small fraction of the RGBA bytes, which the deflate step then shrinks to almost nothing. False when
// there are more than 256 colours.
bool encodePalettePng(const Canvas& c, std::vector<unsigned char>& bytes) {
    const int w = c.width(), h = c.height();
    std::vector<Rgba> palette;
    std::vector<unsigned char> indices(static_cast<size_t>(w) * h);
    for (size_t p = 0; p < indices.size(); ++p) {
        const Rgba& px = c.data()[p];
        size_t i = 0;
        while (i < palette.size() &&
               (palette[i].r != px.r || palette[i].g != px.g || palette[i].b != px.b || palette[i].a != px.a))
            ++i;
        if (i == palette.size()) {
            if (palette.size() == 256) return false;
            palette.push_back(px);
        }
        indices[p] = static_cast<unsigned char>(i);
    }
    const int bits = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
    const size_t rowBytes = (static_cast<size_t>(w) * bits + 7) / 8;
    std::vector<unsigned char> rows((rowBytes + 1) * h, 0);  // each row starts with filter type 0
    for (int y = 0; y < h; ++y) {
        unsigned char* row = rows.data() + (rowBytes + 1) * y + 1;
        for (int x = 0; x < w; ++x) {
            const size_t bit = static_cast<size_t>(x) * bits;
            const int shift = 8 - bits - static_cast<int>(bit % 8);
            row[bit / 8] |= static_cast<unsigned char>(indices[static_cast<size_t>(y) * w + x] << shift);
        }
    }
    int packedSize = 0;
    unsigned char* packed = stbi_zlib_compress(rows.data(), static_cast<int>(rows.size()), &packedSize, 9);
    if (!packed) return false;
    std::vector<unsigned char> idat(packed, packed + packedSize);
    std::free(packed);

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bytes.assign(signature, signature + 8);
    std::vector<unsigned char> ihdr;
    putBigEndian(ihdr, static_cast<uint32_t>(w));
    putBigEndian(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(),
                {static_cast<unsigned char>(bits), 3, 0, 0, 0});  // palette, deflate, no interlace
    putChunk(bytes, "IHDR", ihdr);
    std::vector<unsigned char> plte, trns;
    bool translucent = false;
    for (const Rgba& p : palette) {
        plte.insert(plte.end(), {p.r, p.g, p.b});
        trns.push_back(p.a);
        translucent = translucent || p.a != 255;
    }
    putChunk(bytes, "PLTE", plte);
    if (translucent) putChunk(bytes, "tRNS", trns);
    putChunk(bytes, "IDAT", idat);
    putChunk(bytes, "IEND", {});
    return true;
}

// Encodes the picture: a palette PNG (RGBA when it has too many colours), or an RGB JPEG with any
// transparency laid over white.
bool encode(const Canvas& c, bool jpeg, std::vector<unsigned char>& bytes) {
    const int w = c.width(), h = c.height();
    if (!jpeg) {
        if (encodePalettePng(c, bytes)) return true;
        bytes.clear();
        return stbi_write_png_to_func(appendBytes, &bytes, w, h, 4, c.data(), w * 4) != 0;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const Rgba& px = c.data()[i];
        rgb[i * 3 + 0] = static_cast<unsigned char>((px.r * px.a + 255 * (255 - px.a)) / 255);
        rgb[i * 3 + 1] = static_cast<unsigned char>((px.g * px.a + 255 * (255 - px.a)) / 255);
        rgb[i * 3 + 2] = static_cast<unsigned char>((px.b * px.a + 255 * (255 - px.a)) / 255);
    }
    return stbi_write_jpg_to_func(appendBytes, &bytes, w, h, 3, rgb.data(), 85) != 0;
}

bool writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    fs::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}

bool readFile(const fs::path& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The kinds of file the pack is made of; only these are ever removed from the output folder.
bool isAssetKind(const fs::path& path) {
    static const std::set<std::string> kinds = {".png", ".jpg", ".mp3", ".wav", ".ogg", ".plist"};
    return kinds.count(path.extension().string()) != 0;
}

int usage() {
    std::fprintf(stderr, "usage: make_assets MANIFEST OUTDIR [--copy DIR]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const fs::path manifestPath = argv[1];
    const fs::path outDir = argv[2];
    std::vector<fs::path> copyDirs;
    for (int i = 3; i < argc; ++i) {
        if (std::string(argv[i]) != "--copy" || i + 1 >= argc) return usage();
        copyDirs.emplace_back(argv[++i]);
    }

    std::ifstream manifestFile(manifestPath);
    if (!manifestFile) {
        std::fprintf(stderr, "make_assets: cannot read %s\n", manifestPath.c_str());
        return 1;
    }
    std::vector<assets::PictureSpec> pictures;
    std::string error;
    if (!assets::parseManifest(manifestFile, pictures, error)) {
        std::fprintf(stderr, "%s: %s\n", manifestPath.c_str(), error.c_str());
        return 1;
    }

    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "make_assets: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }

    std::set<std::string> pack;
    for (const assets::PictureSpec& p : pictures) {
        Canvas canvas(p.width, p.height);
        drawShape(canvas, p);
        drawLabel(canvas, p);
        std::vector<unsigned char> bytes;
        if (!encode(canvas, assets::isJpegName(p.name), bytes) || !writeFile(outDir / p.name, bytes)) {
            std::fprintf(stderr, "make_assets: cannot write %s\n", p.name.c_str());
            return 1;
        }
        pack.insert(p.name);
    }

    for (const fs::path& dir : copyDirs) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
            if (!entry.is_regular_file()) continue;
            const std::string name = entry.path().filename().string();
            if (!isAssetKind(entry.path())) continue;
            if (pack.count(name)) {
                std::fprintf(stderr, "make_assets: %s is in the pack twice\n", name.c_str());
                return 1;
            }
            std::vector<unsigned char> bytes;
            if (!readFile(entry.path(), bytes) || !writeFile(outDir / name, bytes)) {
                std::fprintf(stderr, "make_assets: cannot copy %s\n", entry.path().c_str());
                return 1;
            }
            pack.insert(name);
        }
        if (ec) {
            std::fprintf(stderr, "make_assets: cannot read %s: %s\n", dir.c_str(), ec.message().c_str());
            return 1;
        }
    }

    // Files of an earlier pack that are gone from this one would hide a missing asset: remove them.
    for (const fs::directory_entry& entry : fs::directory_iterator(outDir, ec)) {
        if (entry.is_regular_file() && isAssetKind(entry.path()) &&
            !pack.count(entry.path().filename().string()))
            fs::remove(entry.path(), ec);
    }
    return 0;
}
