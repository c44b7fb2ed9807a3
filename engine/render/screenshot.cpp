#include "engine/render/screenshot.h"

// The desktop's PNG writer (the browser's build has its codec's own: engine/backend/web/).
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/log.h"
#include "engine/engine.h"
#include "engine/render/band_pool.h"
#include "engine/render/software_renderer.h"

namespace eng {

namespace {

// Each strip ends on a byte (a sync flush), so the strips, deflated on their own, join into one stream.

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

// Filters `count` rows of `width` pixels (RGBA, `stride` bytes apart, from `rows`; `above` the row above
// them, or null for the image's first) and deflates them, as RGB (3 channels, an opaque image's) or RGBA;
// the last strip ends the stream.
void deflateStrip(int width, int count, int channels, bool last, const uint8_t* above, const uint8_t* rows,
                  size_t stride, DeflatedStrip& out) {
    thread_local StripDeflater deflater;
    const size_t line = static_cast<size_t>(width) * channels + 1;
    const size_t length = line * static_cast<size_t>(count);
    // Two bytes past the end: an RGB row's pixels are stored two at a time, eight bytes each time, each
    // store overlapping the next by two (the last one the next row's first two, written after it).
    deflater.rows.resize(length + 2);
    for (int y = 0; y < count; ++y) {
        uint8_t* to = &deflater.rows[line * static_cast<size_t>(y)];
        const uint8_t* row = rows + stride * static_cast<size_t>(y);
        to[0] = above ? 2 : 0;  // up; the first row as it is
        if (channels == 4) {
            for (size_t i = 0; i < static_cast<size_t>(width) * 4; ++i)
                to[1 + i] = static_cast<uint8_t>(row[i] - (above ? above[i] : 0));
        } else {
            // Two pixels at a time: eight bytes subtracted at once, each on its own (no borrow from one to
            // the next), then the two alphas left out.
            static_assert(std::endian::native == std::endian::little);
            constexpr uint64_t kHigh = 0x8080808080808080u;
            const size_t pairs = static_cast<size_t>(width) / 2;
            for (size_t x = 0; x < pairs; ++x) {
                uint64_t a, b = 0;
                std::memcpy(&a, row + 8 * x, 8);
                if (above) std::memcpy(&b, above + 8 * x, 8);
                const uint64_t d = ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
                const uint64_t rgb = (d & 0xFFFFFFu) | ((d >> 8) & 0xFFFFFF000000u);
                std::memcpy(to + 1 + 6 * x, &rgb, 8);
            }
            if (width % 2 != 0) {
                const size_t x = static_cast<size_t>(width) - 1;
                for (size_t c = 0; c < 3; ++c)
                    to[1 + 3 * x + c] = static_cast<uint8_t>(row[4 * x + c] - (above ? above[4 * x + c] : 0));
            }
        }
        above = row;
    }
    out.ok = false;
    out.length = length;
    out.channels = channels;
    out.adler = adlerOf(deflater.rows.data(), length);
    z_stream& z = deflater.stream;
    if (!deflater.ready) {
        if (deflateInit2(&z, PngStrips::kLevel, Z_DEFLATED, -PngStrips::kWindowBits, PngStrips::kMemLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            return;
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
// end. The block is read 16 bytes at a time: the sum of its bytes so far, and the sum of those sums at each
// step (a byte read k steps before the end counts k times there). A byte's weight is then 16 for each step
// after its own, and its distance from the step's end. Sums taken modulo 2^32 along the way are exact: a
// block's whole sums fit in 32 bits (zlib's own goes byte by byte).
uLong adlerOf(const uint8_t* p, size_t n) {
    constexpr uint32_t kModulus = 65521;
    constexpr size_t kLanes = 16;
    constexpr size_t kBlock = 5552;  // 347 steps of 16 bytes
    static_assert(kBlock % kLanes == 0);
    uint32_t a = 1, b = 0;
    while (n > 0) {
        const size_t length = std::min(n, kBlock);
        const size_t whole = length - length % kLanes;
        uint32_t sum = 0, weighted = 0;
#if defined(__SSE2__)
        // Each step's bytes summed by psadbw, and weighted 16 .. 1 by pmaddwd on their 16-bit halves.
        const __m128i zero = _mm_setzero_si128();
        const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
        const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
        __m128i sums = zero, steps = zero, weights = zero;
        for (size_t at = 0; at < whole; at += kLanes) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
            steps = _mm_add_epi32(steps, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
            weights = _mm_add_epi32(weights, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), firstWeights));
            weights = _mm_add_epi32(weights, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), lastWeights));
        }
        const auto lanes = [](__m128i v) {
            uint32_t l[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(l), v);
            return l[0] + l[1] + l[2] + l[3];
        };
        sum = lanes(sums);
        weighted = static_cast<uint32_t>(kLanes) * lanes(steps) + lanes(weights) +
                   static_cast<uint32_t>(length - whole) * sum;
#else
        // 16 lanes, each with its own two sums: loops without a chain from one byte to the next, which the
        // compiler vectorises.
        uint32_t sums[kLanes] = {}, steps[kLanes] = {};
        for (size_t at = 0; at < whole; at += kLanes) {
            for (size_t j = 0; j < kLanes; ++j)
                steps[j] += sums[j];
            for (size_t j = 0; j < kLanes; ++j)
                sums[j] += p[at + j];
        }
        for (size_t j = 0; j < kLanes; ++j) {
            sum += sums[j];
            weighted += static_cast<uint32_t>(kLanes) * steps[j] +
                        static_cast<uint32_t>(kLanes - j + (length - whole)) * sums[j];
        }
#endif
        for (size_t i = whole; i < length; ++i) {
            sum += p[i];
            weighted += static_cast<uint32_t>(length - i) * p[i];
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

struct PngStrips::Strips {
    int width = 0, height = 0, channels = 0;
    std::vector<DeflatedStrip> deflated;
    std::vector<char> current;  // deflated or kept for the image being written
};

PngStrips::PngStrips() : strips_(std::make_unique<Strips>()) {}
PngStrips::~PngStrips() = default;

void PngStrips::begin(int width, int height, bool opaque) {
    Strips& s = *strips_;
    const int channels = opaque ? 3 : 4;
    const size_t count = static_cast<size_t>((std::max(0, height) + kRows - 1) / kRows);
    if (s.width != width || s.height != height || s.channels != channels) {
        s.deflated.clear();
        s.deflated.resize(count);
    }
    s.width = width;
    s.height = height;
    s.channels = channels;
    s.current.assign(count, 0);
}

int PngStrips::count() const {
    return static_cast<int>(strips_->deflated.size());
}

void PngStrips::take(int strip, const uint8_t* above, const uint8_t* rows, size_t stride) {
    Strips& s = *strips_;
    const auto i = static_cast<size_t>(strip);
    if (strip < 0 || i >= s.deflated.size()) return;
    const int y0 = strip * kRows, y1 = std::min(s.height, y0 + kRows);
    deflateStrip(s.width, y1 - y0, s.channels, i + 1 == s.deflated.size(), above, rows, stride,
                 s.deflated[i]);
    s.current[i] = 1;
}

bool PngStrips::keep(int strip) {
    Strips& s = *strips_;
    const auto i = static_cast<size_t>(strip);
    if (strip < 0 || i >= s.deflated.size() || !s.deflated[i].ok) return false;
    s.current[i] = 1;
    return true;
}

bool PngStrips::takeOver(PngStrips& from) {
    Strips& s = *strips_;
    Strips& f = *from.strips_;
    begin(f.width, f.height, f.channels == 3);
    bool ok = true;
    for (size_t i = 0; i < s.deflated.size(); ++i) {
        if (i < f.current.size() && f.current[i]) {
            std::swap(s.deflated[i], f.deflated[i]);
            s.current[i] = 1;
        } else {
            ok = keep(static_cast<int>(i)) && ok;
        }
    }
    return ok;
}

bool PngStrips::write(std::FILE* file) const {
    const Strips& s = *strips_;
    if (!file || s.deflated.empty()) return false;
    uLong adler = adler32(0, nullptr, 0);
    for (size_t i = 0; i < s.deflated.size(); ++i) {
        if (!s.current[i] || !s.deflated[i].ok) return false;
        adler = adler32_combine(adler, s.deflated[i].adler, static_cast<z_off_t>(s.deflated[i].length));
    }

    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t header[13] = {};
    putBigEndian(header, static_cast<uint32_t>(s.width));
    putBigEndian(header + 4, static_cast<uint32_t>(s.height));
    header[8] = 8;                        // bits a channel
    header[9] = s.channels == 3 ? 2 : 6;  // RGB or RGBA
    // The zlib stream's head: deflate at the fastest level, a window of 32 KB.
    static constexpr uint8_t streamHead[2] = {0x78, 0x01};
    uint8_t streamTail[4];
    putBigEndian(streamTail, static_cast<uint32_t>(adler));

    bool ok = std::fwrite(signature, 1, 8, file) == 8 && writeChunk(file, "IHDR", {{header, 13}});
    // A chunk for each strip: the first begins the stream, the last ends it.
    for (size_t i = 0; ok && i < s.deflated.size(); ++i) {
        const bool first = i == 0, last = i + 1 == s.deflated.size();
        ok = writeChunk(file, "IDAT",
                        {{streamHead, first ? 2 : 0},
                         {s.deflated[i].bytes.data(), s.deflated[i].bytes.size()},
                         {streamTail, last ? 4 : 0}});
    }
    return ok && writeChunk(file, "IEND", {});
}

namespace {

// A file written and closed: false when any write or the close failed.
class OutFile {
public:
    explicit OutFile(const std::string& path)
        : file_(path.empty() ? nullptr : std::fopen(path.c_str(), "wb")) {}
    ~OutFile() {
        if (file_) std::fclose(file_);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    std::FILE* get() const { return file_; }
    bool close() {
        std::FILE* file = file_;
        file_ = nullptr;
        return file && std::fclose(file) == 0;
    }

private:
    std::FILE* file_;
};

}  // namespace

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, BandPool* pool) {
    if (path.empty() || width <= 0 || height <= 0 || !rgba) return false;
    // The opaque test first: the kind of the image is known before the first strip is filtered.
    const size_t stride = static_cast<size_t>(width) * 4;
    const int count = (height + PngStrips::kRows - 1) / PngStrips::kRows;
    std::vector<char> stripOpaque(static_cast<size_t>(count));
    forEachBand(pool, count, [&](int i) {
        const int y0 = i * PngStrips::kRows, y1 = std::min(height, y0 + PngStrips::kRows);
        stripOpaque[static_cast<size_t>(i)] = rowsOpaque(width, y0, y1, rgba);
    });
    PngStrips strips;
    strips.begin(width, height,
                 std::all_of(stripOpaque.begin(), stripOpaque.end(), [](char o) { return o; }));
    forEachBand(pool, count, [&](int i) {
        const uint8_t* rows = rgba + stride * static_cast<size_t>(i * PngStrips::kRows);
        strips.take(i, i > 0 ? rows - stride : nullptr, rows, stride);
    });
    OutFile file(path);
    if (!file.get()) return false;
    const bool written = strips.write(file.get());
    return file.close() && written;
}

struct ScreenshotWriter::Job {
    SoftwareRenderer::WalkedFrame frame;
    std::FILE* file = nullptr;
    std::string path;
    uint64_t number = 0;      // in the order handed over
    std::vector<char> keeps;  // strip i draws what it drew in the last file
    PngStrips strips;         // the strips drawn for this file
};

ScreenshotWriter::ScreenshotWriter() = default;

ScreenshotWriter::~ScreenshotWriter() {
    finish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

// The frame is walked (its pictures decoded, and any failure logged) before the file is opened, so the log
// reads the same whether it can be written or not.
bool ScreenshotWriter::write(Engine& engine, const std::string& path) {
    std::unique_ptr<Job> job;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return handedOver_ - written_ < kMostUnwritten; });
        if (!spares_.empty()) {
            job = std::move(spares_.back());
            spares_.pop_back();
        }
    }
    if (!job) job = std::make_unique<Job>();
    engine.offscreen().walk(job->frame);
    job->file = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (!job->file) {
        logAt(kLogError, "render", "cannot write the screenshot \"%s\"", path.c_str());
        job->frame.letGo();
        std::lock_guard<std::mutex> lock(mutex_);
        spares_.push_back(std::move(job));
        return false;
    }
    job->path = path;
    // Which strips (and the row above each, which filters its first row) draw what they drew in the last
    // file handed over: those keep its bytes.
    const int height = job->frame.height();
    const int strips = (height + PngStrips::kRows - 1) / PngStrips::kRows;
    job->keeps.assign(static_cast<size_t>(strips), 0);
    for (int i = 0; i < strips; ++i) {
        const int y0 = i * PngStrips::kRows, y1 = std::min(height, y0 + PngStrips::kRows);
        job->keeps[static_cast<size_t>(i)] = lastFrame_.drawsTheSame(job->frame, std::max(0, y0 - 1), y1);
    }
    lastFrame_.hold(job->frame);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        job->number = handedOver_++;
        waiting_.push_back(std::move(job));
        while (workers_.size() < kWorkers)
            workers_.emplace_back([this] { work(); });
    }
    changed_.notify_all();
    return true;
}

namespace {

// Strips that draw what they drew in the last file keep its bytes (when the file is written); the others
// are drawn and deflated into this file's strips.
class KeptStrips : public SoftwareRenderer::StripSink {
public:
    KeptStrips(PngStrips& strips, const std::vector<char>& keeps) : strips_(strips), keeps_(keeps) {}
    bool keep(int strip, const SoftwareRenderer::WalkedFrame&, int, int) override {
        return keeps_[static_cast<size_t>(strip)] != 0;
    }
    void take(int strip, const uint8_t* above, const uint8_t* rows, size_t stride) override {
        strips_.take(strip, above, rows, stride);
    }

private:
    PngStrips& strips_;
    const std::vector<char>& keeps_;
};

}  // namespace

void ScreenshotWriter::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;
        std::unique_ptr<Job> job = std::move(waiting_.front());
        waiting_.pop_front();
        ++drawing_;
        lock.unlock();
        changed_.notify_all();  // the game may hand over the next frame while this one is drawn
        const SoftwareRenderer::WalkedFrame& frame = job->frame;
        job->strips.begin(frame.width(), frame.height(), true);  // every frame the renderer draws is opaque
        KeptStrips sink(job->strips, job->keeps);
        SoftwareRenderer::drawStrips(frame, sink);
        job->frame.letGo();
        lock.lock();
        // The files are written in the order they were handed over (a kept strip is the last file's), by
        // one worker at a time: a file drawn before its turn waits for the worker writing the one before
        // it, and this worker draws the next frame meanwhile.
        drawn_.push_back(std::move(job));
        if (writing_) continue;
        writing_ = true;
        for (;;) {
            const auto next =
                std::find_if(drawn_.begin(), drawn_.end(),
                             [this](const std::unique_ptr<Job>& j) { return j->number == written_; });
            if (next == drawn_.end()) break;
            std::unique_ptr<Job> turn = std::move(*next);
            drawn_.erase(next);
            lock.unlock();
            bool ok = strips_.takeOver(turn->strips) && strips_.write(turn->file);
            ok = std::fclose(turn->file) == 0 && ok;
            turn->file = nullptr;
            if (!ok) std::fprintf(stderr, "render: cannot write the screenshot \"%s\"\n", turn->path.c_str());
            lock.lock();
            if (!ok) ++failed_;
            ++written_;
            --drawing_;
            spares_.push_back(std::move(turn));
            changed_.notify_all();
        }
        writing_ = false;
    }
}

int ScreenshotWriter::finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && drawing_ == 0; });
    return failed_;
}

bool saveScreenshot(Engine& engine, const std::string& path) {
    ScreenshotWriter writer;
    return writer.write(engine, path) && writer.finish() == 0;
}

}  // namespace eng
