// Screenshots: the running scene drawn offscreen and written as a PNG, with or without a window.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace eng {

class BandPool;
class Engine;

// Draws the director's frame as it stands now (the running scene, or the running transition) at the drawing
// view's frame size and writes it to `path`. Answers false, and logs why, when the file cannot be written.
bool saveScreenshot(Engine& engine, const std::string& path);

// Writes an RGBA8 image, top row first, as a PNG (fast compression: each row filtered by the one above it,
// deflated at zlib's fastest level; an image without a translucent pixel as RGB). Answers false when the
// file cannot be written.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba);

// The strips of rows of the last PNG written with it, and what they deflated to (a frame's pixels, and a
// little more). A strip of the next PNG whose rows, and the row above them that its filter reads, are the
// same is not deflated again: its bytes would be the same. Screenshots of one screen share most of their
// rows. Used by one writer at a time.
class PngStripMemory {
public:
    PngStripMemory();
    ~PngStripMemory();
    PngStripMemory(const PngStripMemory&) = delete;
    PngStripMemory& operator=(const PngStripMemory&) = delete;

    struct Strips;
    std::unique_ptr<Strips> strips;
};

// A PNG file opened in one place and written in another: the program opens its screenshot files on the
// game thread (so a bad path is logged in the frame it was asked for) and encodes them on a worker.
struct PngFile {
    std::FILE* file = nullptr;
    bool failed = false;

    PngFile() = default;
    PngFile(const PngFile&) = delete;
    PngFile& operator=(const PngFile&) = delete;
    ~PngFile();
    bool open(const std::string& path);
    // Encodes the image into the file, its rows deflated in strips on `pool`'s threads when given, those
    // unchanged since the last PNG written with `memory` taken from it (the file's bytes are the same
    // either way).
    bool write(int width, int height, const uint8_t* rgba, BandPool* pool = nullptr,
               PngStripMemory* memory = nullptr);
    // Answers false when anything failed since the file was opened.
    bool close();
};

}  // namespace eng
