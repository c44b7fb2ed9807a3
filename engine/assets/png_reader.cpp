// The desktop's PNG reader: the file's compressed rows inflated by zlib as they are needed, each row
// unfiltered and expanded to RGBA8 and handed over before the next is inflated.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/assets/picture_codec.h"
#include "engine/assets/picture_header.h"
#include "engine/assets/picture_readers.h"

namespace eng {
namespace {

// Undoes row filter `type` of one row of kPixel-byte pixels in place, given the row above (already
// unfiltered; zeros above the first row).
template <size_t kPixel>
bool unfilterPixels(int type, uint8_t* row, const uint8_t* above, size_t n) {
    switch (type) {
        case 0:  // none
            return true;
        case 1:  // sub
            for (size_t i = kPixel; i < n; ++i)
                row[i] = static_cast<uint8_t>(row[i] + row[i - kPixel]);
            return true;
        case 2:  // up
            for (size_t i = 0; i < n; ++i)
                row[i] = static_cast<uint8_t>(row[i] + above[i]);
            return true;
        case 3:  // average
            for (size_t i = 0; i < n; ++i) {
                const int left = i >= kPixel ? row[i - kPixel] : 0;
                row[i] = static_cast<uint8_t>(row[i] + ((left + above[i]) >> 1));
            }
            return true;
        case 4:  // Paeth
            for (size_t i = 0; i < n; ++i) {
                const int a = i >= kPixel ? row[i - kPixel] : 0, b = above[i],
                          c = i >= kPixel ? above[i - kPixel] : 0;
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                row[i] = static_cast<uint8_t>(row[i] + predicted);
            }
            return true;
        default:
            return false;
    }
}

// The filters work on whole bytes: a pixel of less than a byte counts as one.
bool unfilterRow(int type, uint8_t* row, const uint8_t* above, size_t n, size_t pixelBytes) {
    switch (pixelBytes) {
        case 1:
            return unfilterPixels<1>(type, row, above, n);
        case 2:
            return unfilterPixels<2>(type, row, above, n);
        case 3:
            return unfilterPixels<3>(type, row, above, n);
        case 4:
            return unfilterPixels<4>(type, row, above, n);
        case 6:
            return unfilterPixels<6>(type, row, above, n);
        default:
            return unfilterPixels<8>(type, row, above, n);
    }
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

// The chunks of a PNG file, from `p` on: a chunk is its length, its type, its data and a checksum (which
// is not checked: a broken chunk fails to inflate or to expand).
struct Chunk {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    const uint8_t* type = nullptr;
};
bool nextChunk(const uint8_t*& p, const uint8_t* end, Chunk& chunk) {
    if (end - p < 12) return false;  // no chunk left: the file is cut short
    const uint32_t length = bigEndian(p, 4);
    if (length > static_cast<size_t>(end - p) - 12) return false;
    chunk = {p + 8, length, p + 4};
    p = chunk.data + length + 4;
    return true;
}
bool chunkIs(const Chunk& chunk, const char* type) {
    return std::memcmp(chunk.type, type, 4) == 0;
}

// The image data of the IDAT chunks, inflated as it is asked for.
class InflatedRows {
public:
    InflatedRows(const uint8_t* chunks, const uint8_t* end) : p_(chunks), end_(end) {}
    ~InflatedRows() {
        if (ready_) inflateEnd(&z_);
    }
    InflatedRows(const InflatedRows&) = delete;
    InflatedRows& operator=(const InflatedRows&) = delete;

    bool begin() {
        if (inflateInit(&z_) != Z_OK) return false;
        ready_ = true;
        // The stream's checksum is not worked out: a broken stream still fails to inflate, and the sum was
        // a fifth of the decoding's time.
        inflateValidate(&z_, 0);
        return true;
    }
    // Fills `n` bytes; false when the data ends first, or is broken (error() then says why).
    bool fill(uint8_t* out, size_t n) {
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(n);
        for (;;) {
            if (z_.avail_in == 0 && (ended_ || !nextData())) return false;
            const int status = inflate(&z_, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                error_ = z_.msg ? z_.msg : "bad compressed data";
                return false;
            }
            if (status == Z_STREAM_END) ended_ = true;
            if (z_.avail_out == 0) return true;
            if (ended_) return false;
        }
    }
    const char* error() const { return error_; }

private:
    bool nextData() {
        Chunk chunk;
        while (nextChunk(p_, end_, chunk)) {
            if (chunkIs(chunk, "IEND")) return false;
            if (!chunkIs(chunk, "IDAT") || chunk.length == 0) continue;
            z_.next_in = const_cast<Bytef*>(chunk.data);
            z_.avail_in = chunk.length;
            return true;
        }
        return false;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    z_stream z_{};
    bool ready_ = false;
    bool ended_ = false;
    const char* error_ = nullptr;
};

// What the header and the chunks before the image data say about the pixels.
struct PngKind {
    uint32_t width = 0, height = 0;
    int depth = 0;   // bits per sample
    int colour = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    std::array<uint8_t, 256 * 4> palette{};
    size_t paletteSize = 0;
    bool keyed = false;  // tRNS for grey or RGB: pixels of this colour are transparent
    std::array<uint16_t, 3> key{};

    int channels() const { return colour == 0 || colour == 3 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : 4; }
    size_t pixelBytes() const { return std::max<size_t>(1, static_cast<size_t>(channels() * depth / 8)); }
    size_t rowBytes(uint32_t pixels) const {
        return (static_cast<size_t>(pixels) * static_cast<size_t>(channels() * depth) + 7) / 8;
    }
    bool valid() const {
        switch (colour) {
            case 0:
                return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
            case 3:
                return depth == 1 || depth == 2 || depth == 4 || depth == 8;
            case 2:
            case 4:
            case 6:
                return depth == 8 || depth == 16;
            default:
                return false;
        }
    }

    // Sample i of an unfiltered row (a byte: 16-bit samples keep their high byte, grey is scaled up).
    uint16_t raw(const uint8_t* row, size_t i) const {
        if (depth == 8) return row[i];
        if (depth == 16) return static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1]);
        const size_t bit = i * static_cast<size_t>(depth);
        return static_cast<uint16_t>((row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) &
                                     ((1 << depth) - 1));
    }
    uint8_t sample(const uint8_t* row, size_t i) const {
        const uint16_t v = raw(row, i);
        if (depth == 16) return static_cast<uint8_t>(v >> 8);
        if (depth < 8 && colour == 0) return static_cast<uint8_t>(v * (255 / ((1 << depth) - 1)));
        return static_cast<uint8_t>(v);
    }

    // An unfiltered row of `pixels` pixels as RGBA8.
    void expand(const uint8_t* row, uint32_t pixels, uint8_t* rgba) const {
        if (colour == 6 && depth == 8) {
            std::memcpy(rgba, row, static_cast<size_t>(pixels) * 4);
            return;
        }
        const int n = channels();
        for (size_t x = 0; x < pixels; ++x, rgba += 4) {
            const size_t at = x * static_cast<size_t>(n);
            switch (colour) {
                case 3: {
                    const size_t index = raw(row, x);
                    std::memcpy(rgba, palette.data() + index * 4, 4);
                    break;
                }
                case 0:
                case 4:
                    rgba[0] = rgba[1] = rgba[2] = sample(row, at);
                    rgba[3] = colour == 4 ? sample(row, at + 1) : keyed && raw(row, at) == key[0] ? 0 : 255;
                    break;
                default:
                    for (size_t k = 0; k < 3; ++k)
                        rgba[k] = sample(row, at + k);
                    rgba[3] = colour == 6 ? sample(row, at + 3)
                              : keyed && raw(row, at) == key[0] && raw(row, at + 1) == key[1] &&
                                      raw(row, at + 2) == key[2]
                                  ? 0
                                  : 255;
                    break;
            }
        }
    }
};

// Reads the palette and the transparency of the chunks before the image data.
bool readColours(const uint8_t* p, const uint8_t* end, PngKind& kind) {
    for (size_t i = 0; i < 256; ++i)
        kind.palette[i * 4 + 3] = 255;  // an index past the palette is opaque black
    Chunk chunk;
    while (nextChunk(p, end, chunk) && !chunkIs(chunk, "IDAT") && !chunkIs(chunk, "IEND")) {
        if (chunkIs(chunk, "PLTE")) {
            if (chunk.length % 3 != 0 || chunk.length > 256 * 3) return false;
            kind.paletteSize = chunk.length / 3;
            for (size_t i = 0; i < kind.paletteSize; ++i)
                std::memcpy(kind.palette.data() + i * 4, chunk.data + i * 3, 3);
        } else if (chunkIs(chunk, "tRNS")) {
            if (kind.colour == 3) {
                for (size_t i = 0; i < std::min<size_t>(chunk.length, 256); ++i)
                    kind.palette[i * 4 + 3] = chunk.data[i];
            } else if (kind.colour == 0 || kind.colour == 2) {
                const size_t samples = kind.colour == 0 ? 1 : 3;
                if (chunk.length < samples * 2) continue;
                for (size_t k = 0; k < samples; ++k) {
                    const uint16_t v = static_cast<uint16_t>(bigEndian(chunk.data + 2 * k, 2));
                    kind.key[k] = kind.depth == 16 ? v : static_cast<uint16_t>(v & 0xff);
                }
                kind.keyed = true;
            }
        }
    }
    return kind.colour != 3 || kind.paletteSize > 0;
}

// The rows of a file without interlacing, handed over one by one as they are inflated.
PictureRead readRows(const Picture& picture, const PngKind& kind, InflatedRows& data, PictureRowSink& sink,
                     std::string* failure) {
    const size_t stride = kind.rowBytes(kind.width);
    std::vector<uint8_t> lines(2 * (stride + 1), 0);  // this row (its filter byte first) and the one above
    uint8_t* line = lines.data();
    uint8_t* above = line + stride + 1;
    std::vector<uint8_t> rgba(kind.colour == 6 && kind.depth == 8 ? 0 : static_cast<size_t>(kind.width) * 4);
    sink.start(static_cast<int>(kind.width), static_cast<int>(kind.height));
    for (uint32_t y = 0; y < kind.height; ++y) {
        if (!data.fill(line, stride + 1)) {
            if (data.error())
                reportPictureFailure(failure, "cannot decode picture \"%s\": %s", picture.name.c_str(),
                                     data.error());
            else
                reportPictureFailure(failure, "cannot decode picture \"%s\": it ends after %u of its %u rows",
                                     picture.name.c_str(), y, kind.height);
            return PictureRead::Failed;
        }
        if (!unfilterRow(line[0], line + 1, above + 1, stride, kind.pixelBytes())) {
            reportPictureFailure(failure, "cannot decode picture \"%s\": unknown row filter %d",
                                 picture.name.c_str(), line[0]);
            return PictureRead::Failed;
        }
        if (rgba.empty()) {
            sink.add(line + 1);
        } else {
            kind.expand(line + 1, kind.width, rgba.data());
            sink.add(rgba.data());
        }
        std::swap(line, above);
    }
    return PictureRead::Done;
}

// An interlaced file's seven passes, each a smaller image of every so many pixels, put together before its
// rows are handed over.
PictureRead readPasses(const Picture& picture, const PngKind& kind, InflatedRows& data, PictureRowSink& sink,
                       std::string* failure) {
    struct Pass {
        uint32_t x, y, dx, dy;
    };
    static constexpr Pass kPasses[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const size_t imageStride = static_cast<size_t>(kind.width) * 4;
    std::vector<uint8_t> image(imageStride * kind.height, 0);
    int passNumber = 0;
    for (const Pass& pass : kPasses) {
        ++passNumber;
        const uint32_t w = kind.width > pass.x ? (kind.width - pass.x + pass.dx - 1) / pass.dx : 0;
        const uint32_t h = kind.height > pass.y ? (kind.height - pass.y + pass.dy - 1) / pass.dy : 0;
        if (w == 0 || h == 0) continue;
        const size_t stride = kind.rowBytes(w);
        std::vector<uint8_t> lines(2 * (stride + 1), 0);
        uint8_t* line = lines.data();
        uint8_t* above = line + stride + 1;
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * 4);
        for (uint32_t r = 0; r < h; ++r) {
            if (!data.fill(line, stride + 1)) {
                if (data.error())
                    reportPictureFailure(failure, "cannot decode picture \"%s\": %s", picture.name.c_str(),
                                         data.error());
                else
                    reportPictureFailure(failure, "cannot decode picture \"%s\": it ends in pass %d of its 7",
                                         picture.name.c_str(), passNumber);
                return PictureRead::Failed;
            }
            if (!unfilterRow(line[0], line + 1, above + 1, stride, kind.pixelBytes())) {
                reportPictureFailure(failure, "cannot decode picture \"%s\": unknown row filter %d",
                                     picture.name.c_str(), line[0]);
                return PictureRead::Failed;
            }
            kind.expand(line + 1, w, rgba.data());
            uint8_t* to = image.data() + (pass.y + r * pass.dy) * imageStride + pass.x * 4;
            for (uint32_t i = 0; i < w; ++i)
                std::memcpy(to + static_cast<size_t>(i) * pass.dx * 4, rgba.data() + i * 4, 4);
            std::swap(line, above);
        }
    }
    sink.start(static_cast<int>(kind.width), static_cast<int>(kind.height));
    for (uint32_t y = 0; y < kind.height; ++y)
        sink.add(image.data() + y * imageStride);
    return PictureRead::Done;
}

}  // namespace

PictureRead readPng(const Picture& picture, PictureRowSink& sink, std::string* failure) {
    // Each thread reads its files into the same bytes, kept from one to the next.
    thread_local std::vector<uint8_t> file;
    if (!readWholeFile(picture.path, file)) return PictureRead::OtherKind;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return PictureRead::OtherKind;
    const uint8_t* const end = file.data() + file.size();
    // The header is read before its checksum is there: a file cut short in it still says its size (the
    // bytes past its end read as zeros).
    std::array<uint8_t, 13> header{};
    const bool headed = file.size() >= 16 + 8 && bigEndian(file.data() + 8, 4) == 13 &&
                        std::memcmp(file.data() + 12, "IHDR", 4) == 0;
    if (headed) std::memcpy(header.data(), file.data() + 16, std::min<size_t>(13, file.size() - 16));
    PngKind kind;
    kind.width = bigEndian(header.data(), 4);
    kind.height = bigEndian(header.data() + 4, 4);
    kind.depth = header[8];
    kind.colour = header[9];
    kind.interlaced = header[12] == 1;
    if (headed && !pictureSizeAllowed(kind.width, kind.height)) {
        reportPictureFailure(failure, "picture \"%s\" is too large to decode: %u x %u (at most %d x %d)",
                             picture.name.c_str(), kind.width, kind.height, kMaxPictureSide, kMaxPictureSide);
        return PictureRead::Failed;
    }
    if (!headed || file.size() < 16 + 13 || kind.width == 0 || kind.height == 0 || !kind.valid() ||
        header[10] != 0 || header[11] != 0 || header[12] > 1) {
        reportPictureFailure(failure, "cannot decode picture \"%s\"", picture.name.c_str());
        return PictureRead::Failed;
    }
    const uint8_t* p = file.data() + std::min<size_t>(file.size(), 16 + 13 + 4);  // the chunks after it
    if (!readColours(p, end, kind)) {
        reportPictureFailure(failure, "cannot decode picture \"%s\": its palette is missing or broken",
                             picture.name.c_str());
        return PictureRead::Failed;
    }
    InflatedRows data(p, end);
    if (!data.begin()) return PictureRead::Failed;
    return kind.interlaced ? readPasses(picture, kind, data, sink, failure)
                           : readRows(picture, kind, data, sink, failure);
}

}  // namespace eng
