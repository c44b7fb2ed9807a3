#include "engine/render/screenshot.h"

// The browser's build has no zlib (emscripten's port is fetched from the network): there stb's PNG writer,
// with its own deflate, does at its slower pace for the rare screenshot a browser takes.
#ifndef PANIPURI_WEB
#include <zlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/log.h"
#include "engine/render/band_pool.h"
#include "engine/render/software_renderer.h"

#ifdef PANIPURI_WEB
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop
#endif

namespace eng {
namespace {

#ifdef PANIPURI_WEB
// Each row filtered by its left neighbour: one cheap filter instead of trying all five on every row. Set
// once, before any thread writes.
[[maybe_unused]] const bool subFilterChosen = (stbi_write_force_png_filter = 1, true);

void toFile(void* context, void* data, int size) {
    auto* out = static_cast<PngFile*>(context);
    if (std::fwrite(data, 1, static_cast<size_t>(size), out->file) != static_cast<size_t>(size))
        out->failed = true;
}
#else
// The PNG is written here, its rows deflated by zlib in strips: each strip's rows are filtered and
// deflated on their own (on the band pool's threads when there is one), and the strips, each ending on a
// byte, are joined into the one stream of the file. The strips have a fixed height, so the file's bytes do
// not depend on the threads.
//
// Each row is filtered by the row above it (the first row is kept as it is): one cheap filter that turns
// the frame's flat colour, and what repeats from one row to the next, into runs of zeros. zlib deflates at
// its fastest level: a screenshot is written for a person or a contact sheet to look at, not to be stored
// small.
constexpr int kStripRows = 32;

// One thread's deflate state and filtered rows, kept from one strip to the next.
struct StripDeflater {
    z_stream stream{};
    bool ready = false;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> deflated;  // room for the strip as stored; the strip keeps only what it takes

    StripDeflater() = default;
    StripDeflater(const StripDeflater&) = delete;
    StripDeflater& operator=(const StripDeflater&) = delete;
    ~StripDeflater() {
        if (ready) deflateEnd(&stream);
    }
};

// A strip as deflated: its bytes, the Adler-32 of its filtered rows and their length.
struct DeflatedStrip {
    std::vector<uint8_t> bytes;
    uLong adler = 0;
    size_t length = 0;
    int channels = 0;  // 3: RGB, 4: RGBA
    bool ok = false;
};

// Whether every pixel of rows [y0, y1) is opaque.
bool rowsOpaque(int width, int y0, int y1, const uint8_t* rgba) {
    const size_t stride = static_cast<size_t>(width) * 4;
    const uint8_t* p = rgba + stride * static_cast<size_t>(y0);
    const uint8_t* end = rgba + stride * static_cast<size_t>(y1);
    uint8_t all = 255;
    for (; p < end; p += 4)
        all &= p[3];
    return all == 255;
}

uLong adlerOf(const uint8_t* p, size_t n);

// Filters rows [y0, y1) of the image and deflates them, as RGB (3 channels, an opaque image's) or RGBA; the
// last strip ends the stream.
void deflateStrip(int width, int y0, int y1, int channels, bool last, const uint8_t* rgba,
                  DeflatedStrip& out) {
    thread_local StripDeflater deflater;
    const size_t stride = static_cast<size_t>(width) * 4;
    const size_t line = static_cast<size_t>(width) * channels + 1;
    const size_t length = line * static_cast<size_t>(y1 - y0);
    deflater.rows.resize(length);
    for (int y = y0; y < y1; ++y) {
        uint8_t* to = &deflater.rows[line * static_cast<size_t>(y - y0)];
        const uint8_t* row = rgba + stride * static_cast<size_t>(y);
        const uint8_t* above = y == 0 ? nullptr : row - stride;
        to[0] = above ? 2 : 0;  // up; the first row as it is
        if (channels == 4) {
            for (size_t i = 0; i < stride; ++i)
                to[1 + i] = static_cast<uint8_t>(row[i] - (above ? above[i] : 0));
            continue;
        }
        for (size_t x = 0; x < static_cast<size_t>(width); ++x)
            for (size_t c = 0; c < 3; ++c)
                to[1 + 3 * x + c] = static_cast<uint8_t>(row[4 * x + c] - (above ? above[4 * x + c] : 0));
    }
    out.length = length;
    out.channels = channels;
    out.adler = adlerOf(deflater.rows.data(), length);
    z_stream& z = deflater.stream;
    if (!deflater.ready) {
        // A 4 KB window (a row of a 1024-pixel frame: the filter has already taken out what the row above
        // repeats) and a small hash: the state is about 40 KB a thread instead of 256 KB, the files as
        // small.
        if (deflateInit2(&z, 1, Z_DEFLATED, -12, 6, Z_DEFAULT_STRATEGY) != Z_OK) return;
        deflater.ready = true;
    } else if (deflateReset(&z) != Z_OK) {
        return;
    }
    // Room for the strip as stored, and the flush's few bytes.
    deflater.deflated.resize(deflateBound(&z, static_cast<uLong>(length)) + 64);
    z.next_in = deflater.rows.data();
    z.avail_in = static_cast<uInt>(length);
    z.next_out = deflater.deflated.data();
    z.avail_out = static_cast<uInt>(deflater.deflated.size());
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (z.avail_in != 0 || (last ? status != Z_STREAM_END : status != Z_OK)) return;
    out.bytes.assign(deflater.deflated.data(), deflater.deflated.data() + z.total_out);
    out.ok = true;
}

// The Adler-32 of n bytes, in blocks short enough that the sums cannot overflow. Within a block the second
// sum grows by the first one's start times the length plus each byte weighted by its distance from the
// end: a loop without a chain from one byte to the next, which the compiler vectorises (zlib's own goes
// byte by byte).
uLong adlerOf(const uint8_t* p, size_t n) {
    constexpr uint32_t kModulus = 65521;
    constexpr size_t kBlock = 5552;
    uint32_t a = 1, b = 0;
    while (n > 0) {
        const uint32_t length = static_cast<uint32_t>(std::min(n, kBlock));
        uint32_t sum = 0, weighted = 0;
        for (uint32_t i = 0; i < length; ++i) {
            sum += p[i];
            weighted += (length - i) * p[i];
        }
        b = static_cast<uint32_t>((b + static_cast<uint64_t>(a) * length + weighted) % kModulus);
        a = (a + sum) % kModulus;
        p += length;
        n -= length;
    }
    return (static_cast<uLong>(b) << 16) | a;
}

void putBigEndian(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Writes a chunk whose data is the parts given one after the other.
bool writeChunk(std::FILE* file, const char type[4],
                std::initializer_list<std::pair<const uint8_t*, size_t> > parts) {
    size_t length = 0;
    for (const auto& part : parts)
        length += part.second;
    uint8_t head[8];
    putBigEndian(head, static_cast<uint32_t>(length));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(crc32(0, nullptr, 0), head + 4, 4);
    bool ok = std::fwrite(head, 1, 8, file) == 8;
    for (const auto& part : parts) {
        if (part.second == 0) continue;
        crc = crc32(crc, part.first, static_cast<uInt>(part.second));
        ok = ok && std::fwrite(part.first, 1, part.second, file) == part.second;
    }
    uint8_t tail[4];
    putBigEndian(tail, static_cast<uint32_t>(crc));
    return ok && std::fwrite(tail, 1, 4, file) == 4;
}

}  // namespace

struct PngStripMemory::Strips {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // the last image's pixels
    std::vector<DeflatedStrip> deflated;
};

namespace {

bool writePngTo(std::FILE* file, int width, int height, const uint8_t* rgba, BandPool* pool,
                PngStripMemory* memory) {
    const int strips = (height + kStripRows - 1) / kStripRows;
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<DeflatedStrip> deflated(static_cast<size_t>(strips));
    PngStripMemory::Strips* last = memory ? memory->strips.get() : nullptr;
    if (last && (last->width != width || last->height != height)) last = nullptr;
    // A frame with no translucent pixel (every frame the game draws) is written as RGB: a quarter less to
    // deflate.
    std::vector<char> stripOpaque(static_cast<size_t>(strips));
    forEachBand(pool, strips, [&](int i) {
        const int y0 = i * kStripRows, y1 = std::min(height, y0 + kStripRows);
        stripOpaque[static_cast<size_t>(i)] = rowsOpaque(width, y0, y1, rgba);
    });
    const int channels =
        std::all_of(stripOpaque.begin(), stripOpaque.end(), [](char o) { return o; }) ? 3 : 4;
    std::vector<char> reused(static_cast<size_t>(strips));  // the strip's rows and bytes are the last image's
    forEachBand(pool, strips, [&](int i) {
        const int y0 = i * kStripRows, y1 = std::min(height, y0 + kStripRows);
        DeflatedStrip& out = deflated[static_cast<size_t>(i)];
        const int from = std::max(0, y0 - 1);  // the row above is read by the filter
        const size_t offset = stride * static_cast<size_t>(from),
                     bytes = stride * static_cast<size_t>(y1 - from);
        const DeflatedStrip& before = last ? last->deflated[static_cast<size_t>(i)] : out;
        if (last && before.ok && before.channels == channels &&
            std::memcmp(rgba + offset, last->rgba.data() + offset, bytes) == 0) {
            out = before;
            reused[static_cast<size_t>(i)] = true;
            return;
        }
        deflateStrip(width, y0, y1, channels, i == strips - 1, rgba, out);
    });
    if (memory) {
        // Kept for the next image, in bands again: no strip above is compared any more. A strip taken from
        // the memory is there already.
        if (!memory->strips) memory->strips = std::make_unique<PngStripMemory::Strips>();
        PngStripMemory::Strips& keep = *memory->strips;
        keep.width = width;
        keep.height = height;
        keep.rgba.resize(stride * static_cast<size_t>(height));
        keep.deflated.resize(deflated.size());
        forEachBand(pool, strips, [&](int i) {
            if (reused[static_cast<size_t>(i)]) return;
            const int y0 = i * kStripRows, y1 = std::min(height, y0 + kStripRows);
            const size_t offset = stride * static_cast<size_t>(y0);
            std::memcpy(keep.rgba.data() + offset, rgba + offset, stride * static_cast<size_t>(y1 - y0));
            keep.deflated[static_cast<size_t>(i)] = deflated[static_cast<size_t>(i)];
        });
    }
    uLong adler = adler32(0, nullptr, 0);
    for (const DeflatedStrip& strip : deflated) {
        if (!strip.ok) return false;
        adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.length));
    }

    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t header[13] = {};
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header + 4, static_cast<uint32_t>(height));
    header[8] = 8;                      // bits a channel
    header[9] = channels == 3 ? 2 : 6;  // RGB or RGBA
    // The zlib stream's head: deflate at the fastest level, a window of at most 32 KB (the strips use less,
    // which any reader allows).
    static constexpr uint8_t streamHead[2] = {0x78, 0x01};
    uint8_t streamTail[4];
    putBigEndian(streamTail, static_cast<uint32_t>(adler));

    bool ok = std::fwrite(signature, 1, 8, file) == 8 && writeChunk(file, "IHDR", {{header, 13}});
    // A chunk for each strip: the first begins the stream, the last ends it.
    for (size_t i = 0; ok && i < deflated.size(); ++i) {
        const bool first = i == 0, last = i + 1 == deflated.size();
        ok = writeChunk(file, "IDAT",
                        {{streamHead, first ? 2 : 0},
                         {deflated[i].bytes.data(), deflated[i].bytes.size()},
                         {streamTail, last ? 4 : 0}});
    }
    return ok && writeChunk(file, "IEND", {});
}
#endif

}  // namespace

bool PngFile::open(const std::string& path) {
    close();
    failed = false;
    file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    return file != nullptr;
}

bool PngFile::write(int width, int height, const uint8_t* rgba, BandPool* pool, PngStripMemory* memory) {
    if (!file || width <= 0 || height <= 0 || !rgba) return false;
#ifdef PANIPURI_WEB
    (void)pool;
    (void)memory;
    if (!stbi_write_png_to_func(toFile, this, width, height, 4, rgba, width * 4)) failed = true;
#else
    if (!writePngTo(file, width, height, rgba, pool, memory)) failed = true;
#endif
    return !failed;
}

bool PngFile::close() {
    if (!file) return !failed;
    if (std::fclose(file) != 0) failed = true;
    file = nullptr;
    return !failed;
}

PngFile::~PngFile() {
    close();
}

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    if (path.empty() || width <= 0 || height <= 0 || !rgba) return false;
    PngFile png;
    if (!png.open(path)) return false;
    png.write(width, height, rgba);
    return png.close();
}

#ifdef PANIPURI_WEB
struct PngStripMemory::Strips {};
#endif

PngStripMemory::PngStripMemory() = default;
PngStripMemory::~PngStripMemory() = default;

bool saveScreenshot(Engine& engine, const std::string& path) {
    SoftwareRenderer& renderer = engine.offscreen();
    renderer.render();
    if (!renderer.savePng(path)) {
        logAt(kLogError, "render", "cannot write the screenshot \"%s\"", path.c_str());
        return false;
    }
    return true;
}

}  // namespace eng
