// Screenshots: the running scene drawn offscreen and written as a PNG, with or without a window.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/software_renderer.h"

namespace eng {

class Engine;

// Draws the director's frame as it stands now (the running scene, or the running transition) at the drawing
// view's frame size and writes it to `path`. Answers false, and logs why, when the file cannot be written.
bool saveScreenshot(Engine& engine, const std::string& path);

// Writes an RGBA8 image, top row first, as a PNG (see PngStrips), its
// strips deflated on `pool`'s threads when given (the bytes are the same either way). Answers false when
// the file cannot be written.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, BandPool* pool = nullptr);

// A PNG whose rows are filtered and deflated in strips of a fixed height, each on its own (on any thread, in
// any order), then joined into the one stream of the file: the file's bytes depend on the pixels alone.
//
// Each row is filtered by the row above it (the image's first row is kept as it is): one cheap filter that
// turns a frame's flat colour, and what repeats from one row to the next, into runs of zeros. zlib deflates
// at its fastest level: a screenshot is written for a person or a contact sheet to look at, not to be
// stored small. An opaque image is written as RGB: a quarter less to deflate.
//
// From one image to the next of the same size and kind, a strip whose pixels are the same (the caller knows
// it) can be kept as it was instead of deflated again.
class PngStrips {
public:
    static constexpr int kRows = SoftwareRenderer::kBandRows;
    // zlib's settings for every strip: its level, the window's size (2 to the power of kWindowBits bytes)
    // and the size of its hash (kMemLevel). Chosen by measurement on the autoplay's screenshots
    // (bench/shot_bench windows): zlib's own 32 KB window and hash deflate fastest, and smallest at the
    // fastest level; a smaller window is slower, as zlib slides its window (and rehashes) every time
    // that much input has gone through. About 256 KB of state a thread.
    static constexpr int kLevel = 1;
    static constexpr int kWindowBits = 15;
    static constexpr int kMemLevel = 8;

    PngStrips();
    ~PngStrips();
    PngStrips(const PngStrips&) = delete;
    PngStrips& operator=(const PngStrips&) = delete;

    // Starts an image: its strips are those of the last image until each is deflated or kept.
    void begin(int width, int height, bool opaque);
    int count() const;
    // Strip i's rows RGBA, `stride` bytes apart, from `rows`; `above` is the row above it (null for the first
    // strip).
    void take(int strip, const uint8_t* above, const uint8_t* rows, size_t stride);
    // Keeps strip i of the last image (of this size and kind): answers false when there is none.
    bool keep(int strip);
    // Starts the image `from` holds the strips of: those it took are taken over (its own strips are then
    // what this object's were), the others kept from the last image. Answers false when one is neither.
    bool takeOver(PngStrips& from);
    // Writes the image to the file: false when a strip is missing or could not be deflated, or the file
    // cannot be written.
    bool write(std::FILE* file) const;

private:
    struct Strips;
    std::unique_ptr<Strips> strips_;
};

// Writes the director's frame to PNG files. The frame is walked on the game thread, in the frame it is
// asked for (a file that cannot be opened is logged then), and drawn strip by strip straight into the
// file's strips on three threads of the writer's own, on the offscreen renderer's band pool, while the game
// goes on: no framebuffer is held; the next file's strips are drawn and deflated while the last one's are
// (a worker whose file is drawn before its turn goes on to the next frame), and the game runs ahead of the
// writer by kMostUnwritten frames at most. Files are written in the order they were asked for. From
// one file to the next, the strips that draw what they drew in the last one keep their bytes (which those
// are is told on the game thread, as each frame is handed over).
class ScreenshotWriter {
public:
    // The writer's own threads: the next files' strips are drawn while the last one's are. Three, beside a
    // band pool of five: a file of few new strips leaves the pool's threads little to do, and the next
    // files' strips keep them busy (measured on the autoplay's screenshots, bench/shot_bench: two workers
    // beside six, and four beside four, were slower).
    static constexpr int kWorkers = 3;
    // Frames handed over and not yet written, at most: the game waits for the writer beyond them.
    static constexpr uint64_t kMostUnwritten = 8;

    ScreenshotWriter();
    // Waits for the files handed over.
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    // Walks the frame and hands it over to be written to `path`; answers false, and logs why, when the
    // file cannot be opened.
    bool write(Engine& engine, const std::string& path);
    // Waits until every file handed over is written; answers how many of them could not be (each said on
    // the standard error, off the game thread).
    int finish();

private:
    struct Job;
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Job>> waiting_;  // handed over, not started
    std::vector<std::unique_ptr<Job>> drawn_;   // drawn, their turn to be written not come
    bool writing_ = false;                      // a worker is writing files
    std::vector<std::unique_ptr<Job>> spares_;  // written, kept for the next ones
    int drawing_ = 0;                           // jobs the workers have started and not yet written
    uint64_t handedOver_ = 0;                   // the jobs handed over so far
    uint64_t written_ = 0;                      // and written: the next to write is job number written_
    bool stopping_ = false;
    int failed_ = 0;
    std::vector<std::thread> workers_;
    // The game thread's: what the last frame handed over drew, to tell which strips of the next draw the
    // same.
    SoftwareRenderer::QuadRecord lastFrame_;
    // The last file's strips, used by the worker whose turn it is to write.
    PngStrips strips_;
};

}  // namespace eng
