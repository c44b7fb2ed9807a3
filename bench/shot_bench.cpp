// The headless autoplay's screenshots against zlib deflating the same bytes alone.
//
//   shot_bench [runs]      the screenshot run (the autoplay with a screenshot every 3 s, 0 to 279, as
//                          `panipuri --headless --autoplay --no-jvm --screenshot ...` takes them) and the
//                          deflate of the same bytes alone; prints
//                          "shots wall <ms> cpu <ms> deflate wall <ms> cpu <ms> strips <n> threads <n>",
//                          each the best of `runs` (5 by default)
//   shot_bench windows     the same bytes deflated at each window (4 KB .. 32 KB), hash size and level:
//                          a line each, "window <bytes> mem <level> level <n> wall <ms> cpu <ms> bytes <n>"
//
// The bytes: the screenshots' filtered rows, strip by strip, as the writer deflates them. They are read
// back, once, from the files a first run writes (their IDAT chunks inflated: a chunk a strip), outside the
// timing; a strip whose chunk is the last file's again was kept by the writer, not deflated, and is left
// out. The deflate alone uses the writer's settings (engine/render/screenshot.h) and as many threads as
// the screenshot run keeps busy at once: the band pool's and the writer's own, which draw and deflate the
// strips, and the game thread, which decodes the pictures of the frames it hands over beside the pool's
// threads (a per-thread timeline of the run has them all busy at once).
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/autoplay.h"
#include "desktop/options.h"
#include "desktop/screenshots.h"
#include "desktop/script.h"
#include "engine/driver/headless_driver.h"
#include "engine/engine.h"
#include "engine/render/band_pool.h"
#include "engine/render/screenshot.h"

namespace {

namespace fs = std::filesystem;

// As desktop/screenshots.cpp sizes the pool, beside the writer's threads.
constexpr int kMostBandThreads = 5;

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The process's CPU, every thread (those that ended too).
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Timed {
    double wall = 1e9, cpu = 1e9;
    void keepBest(double w, double c) {
        if (w < wall) wall = w, cpu = c;
    }
};

// A folder of its own, removed with what it holds.
struct Folder {
    std::string path;
    explicit Folder(const char* name) {
        path = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (!::mkdtemp(path.data())) path.clear();
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

std::vector<std::string> shotFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (int t = 0; t <= 279; t += 3)
        files.push_back(folder + "/shot" + std::to_string(t) + ".png");
    return files;
}

// The headless autoplay with its screenshots, as the program runs it (no Java VM, no trace): from the
// engine made to the last file written.
bool screenshotRun(const std::string& folder, Timed& timed) {
    Folder data("panipuri-shot-bench-data");
    std::string error;
    if (data.path.empty() || !desktop::prepareAutoplayStore(data.path, error)) {
        std::fprintf(stderr, "cannot ready the autoplay's store: %s\n", error.c_str());
        return false;
    }
    desktop::Options options;
    options.headless = true;
    options.autoplay = true;
    options.noJvm = true;
    const std::vector<std::string> files = shotFiles(folder);
    for (size_t i = 0; i < files.size(); ++i)
        options.screenshots.push_back({static_cast<double>(3 * i), files[i], "--screenshot"});
    const desktop::Script script = desktop::autoplayScript();
    const std::vector<desktop::ScreenshotRequest> shots = desktop::screenshotsOf(options, script, "autoplay");
    const double endAt = std::max(desktop::naturalEnd(script), shots.back().t);
    eng::Settings settings = desktop::runSettings(options);
    settings.offlineReason = "a headless run sends nothing without --probe-url";
    settings.dataDir = data.path;

    const double wall0 = wallSeconds(), cpu0 = cpuSeconds();
    int failed = 0;
    {
        auto engine = std::make_unique<eng::Engine>(settings);
        engine->record().setKeeping(false);
        eng::Engine& game = *engine;
        desktop::ScreenshotTaker taker(shots);
        desktop::RunHooks hooks;
        hooks.afterFrame = [&taker, &game] { taker.afterFrame(game, game.director().runTime()); };
        auto driver = std::make_unique<eng::Driver>(std::move(engine));
        desktop::runScript(*driver, script, endAt, hooks);
        failed = taker.failed();
        driver.reset();
    }
    timed.keepBest(wallSeconds() - wall0, cpuSeconds() - cpu0);
    if (failed > 0) std::fprintf(stderr, "%d screenshots not written\n", failed);
    return failed == 0;
}

// A strip's filtered rows, as the writer deflated them; `last` ends the stream.
struct Strip {
    std::vector<uint8_t> rows;
    bool last = false;
};

uint32_t bigEndian(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The strips of one file, and the bytes of its chunks (to tell the strips kept from the last file).
struct ReadPng {
    int width = 0, height = 0, channels = 0;
    std::vector<std::vector<uint8_t>> chunks;  // each IDAT's data, the stream's head and tail left out
    std::vector<uint8_t> filtered;             // every row, filtered
};

bool readPng(const std::string& path, ReadPng& png) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8) return false;
    std::vector<uint8_t> stream;
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = bigEndian(&file[at]);
        if (at + 12 + length > file.size()) return false;
        const uint8_t* data = &file[at + 8];
        if (std::memcmp(&file[at + 4], "IHDR", 4) == 0) {
            png.width = static_cast<int>(bigEndian(data));
            png.height = static_cast<int>(bigEndian(data + 4));
            png.channels = data[9] == 2 ? 3 : 4;
        } else if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
            png.chunks.emplace_back(data, data + length);
            stream.insert(stream.end(), data, data + length);
        }
        at += 12 + length;
    }
    if (png.chunks.empty() || png.chunks.front().size() < 2 || png.chunks.back().size() < 4) return false;
    png.chunks.front().erase(png.chunks.front().begin(), png.chunks.front().begin() + 2);
    png.chunks.back().resize(png.chunks.back().size() - 4);
    png.filtered.resize(static_cast<size_t>(png.height) *
                        (static_cast<size_t>(png.width) * png.channels + 1));
    uLongf size = static_cast<uLongf>(png.filtered.size());
    return uncompress(png.filtered.data(), &size, stream.data(), static_cast<uLong>(stream.size())) == Z_OK &&
           size == png.filtered.size();
}

// Every strip the writer deflated over the run's files.
bool captureStrips(const std::vector<std::string>& files, std::vector<Strip>& strips) {
    ReadPng last;
    for (const std::string& path : files) {
        ReadPng png;
        if (!readPng(path, png)) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return false;
        }
        const bool sameKind = png.width == last.width && png.height == last.height &&
                              png.channels == last.channels && png.chunks.size() == last.chunks.size();
        const size_t line = static_cast<size_t>(png.width) * png.channels + 1;
        const size_t count = png.chunks.size();
        for (size_t i = 0; i < count; ++i) {
            if (sameKind && png.chunks[i] == last.chunks[i]) continue;
            const size_t y0 = i * eng::PngStrips::kRows;
            const size_t y1 = std::min(static_cast<size_t>(png.height), y0 + eng::PngStrips::kRows);
            Strip strip;
            strip.rows.assign(png.filtered.begin() + static_cast<std::ptrdiff_t>(y0 * line),
                              png.filtered.begin() + static_cast<std::ptrdiff_t>(y1 * line));
            strip.last = i + 1 == count;
            strips.push_back(std::move(strip));
        }
        last = std::move(png);
    }
    return true;
}

struct Settings {
    int level = eng::PngStrips::kLevel;
    int windowBits = eng::PngStrips::kWindowBits;
    int memLevel = eng::PngStrips::kMemLevel;
};

// Deflates every strip on `threads` threads, each with its own stream reset from one strip to the next, as
// the writer does; answers the bytes deflated.
size_t deflateAlone(const std::vector<Strip>& strips, int threads, const Settings& s, Timed& timed) {
    std::atomic<size_t> next{0}, total{0};
    const auto work = [&] {
        z_stream z{};
        if (deflateInit2(&z, s.level, Z_DEFLATED, -s.windowBits, s.memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            std::abort();
        std::vector<uint8_t> out;
        size_t mine = 0;
        for (size_t i; (i = next++) < strips.size();) {
            const Strip& strip = strips[i];
            deflateReset(&z);
            out.resize(deflateBound(&z, static_cast<uLong>(strip.rows.size())) + 64);
            z.next_in = const_cast<uint8_t*>(strip.rows.data());
            z.avail_in = static_cast<uInt>(strip.rows.size());
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, strip.last ? Z_FINISH : Z_SYNC_FLUSH);
            mine += z.total_out;
        }
        deflateEnd(&z);
        total += mine;
    };
    const double wall0 = wallSeconds(), cpu0 = cpuSeconds();
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    timed.keepBest(wallSeconds() - wall0, cpuSeconds() - cpu0);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool windows = mode == "windows";
    const int runs = !windows && argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // Threads the screenshot run keeps busy: the band pool's, the writer's own, which draw and deflate
    // strips of their files on the pool beside its threads, and the game thread.
    const int threads =
        eng::BandPool::threadsForMachine(kMostBandThreads) + eng::ScreenshotWriter::kWorkers + 1;

    Folder shots("panipuri-shot-bench");
    Timed run, alone;
    if (shots.path.empty() || !screenshotRun(shots.path, run)) return 1;
    std::vector<Strip> strips;
    if (!captureStrips(shotFiles(shots.path), strips)) return 1;

    if (windows) {
        for (int level : {1, 2, 3, 6})
            for (int memLevel : {6, 8, 9})
                for (int bits = 12; bits <= 15; ++bits) {
                    Timed t;
                    size_t bytes = 0;
                    for (int i = 0; i < runs; ++i)
                        bytes = deflateAlone(strips, threads, {level, bits, memLevel}, t);
                    std::printf("window %d mem %d level %d wall %.2f cpu %.2f bytes %zu\n", 1 << bits,
                                memLevel, level, t.wall * 1e3, t.cpu * 1e3, bytes);
                }
        return 0;
    }
    for (int i = 0; i < runs; ++i) {
        // Each run writes new files, as a run of the program does: those of the run before are removed
        // first (a file opened over one truncates it, on the game thread).
        if (i > 0) {
            for (const std::string& file : shotFiles(shots.path))
                std::remove(file.c_str());
            if (!screenshotRun(shots.path, run)) return 1;
        }
        deflateAlone(strips, threads, {}, alone);
    }
    std::printf("shots wall %.2f cpu %.2f deflate wall %.2f cpu %.2f strips %zu threads %d\n", run.wall * 1e3,
                run.cpu * 1e3, alone.wall * 1e3, alone.cpu * 1e3, strips.size(), threads);
    return 0;
}
