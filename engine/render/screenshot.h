// Screenshots: the running scene drawn offscreen and written as a PNG, with or without a window.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/render/software_renderer.h"

namespace eng {

class Engine;

// Draws the director's frame as it stands now (the running scene, or the running transition) at the drawing
// view's frame size and writes it to `path`. Answers false, and logs why, when the file cannot be written.
bool saveScreenshot(Engine& engine, const std::string& path);

// Writes an RGBA8 image, top row first, as a PNG (see PngStrips; the browser's build has stb's writer), its
// strips deflated on `pool`'s threads when given (the bytes are the same either way). Answers false when
// the file cannot be written.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, BandPool* pool = nullptr);

#ifndef PANIPURI_WEB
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
    // Writes the image to the file: false when a strip is missing or could not be deflated, or the file
    // cannot be written.
    bool write(std::FILE* file) const;

private:
    struct Strips;
    std::unique_ptr<Strips> strips_;
};
#endif

// Writes the director's frame to PNG files. The frame is walked on the game thread, in the frame it is
// asked for (a file that cannot be opened is logged then), and drawn strip by strip straight into the
// file's strips on a thread of the writer's own, on the offscreen renderer's band pool, while the game goes
// on: no framebuffer is held, and at most one frame waits beside the one being written. From one file to
// the next, the strips that draw what they drew in the last one keep their bytes.
class ScreenshotWriter {
public:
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
#ifndef PANIPURI_WEB
    struct Job;
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<Job> waiting_;  // handed over, not started
    std::unique_ptr<Job> spare_;    // written, kept for the next one
    bool busy_ = false;             // the worker writes one
    bool stopping_ = false;
    int failed_ = 0;
    std::thread worker_;
    // The worker's own: the last file's strips, and what its frame drew, so that the strips that draw the
    // same in the next file keep their bytes.
    PngStrips strips_;
    SoftwareRenderer::QuadRecord lastFrame_;
#endif
};

}  // namespace eng
