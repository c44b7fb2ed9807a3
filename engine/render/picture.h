// Pictures by file name: found in the asset folders, their size read from the PNG or JPEG header.
//
// Each name is looked up once and interned; a missing, unreadable or too large picture is logged once and
// has size 0.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/geometry.h"

namespace eng {

struct Picture {
    std::string name;
    std::string path;  // empty when the file was not found
    Size size;
    bool found = false;
};

class Pictures {
public:
    // Folders searched in order; the asset folder of the program.
    void setFolders(std::vector<std::string> folders);
    const std::vector<std::string>& folders() const { return folders_; }
    // Never null; the same object for the same name for the whole run (new folders or a cleared cache
    // look the file up again in the same object, so a sprite's picture stays valid).
    const Picture* get(const std::string& name);
    // The full path of an asset file of any kind, or empty when it is in none of the folders.
    std::string findFile(const std::string& name) const;
    // Looks every known picture up again (their files may have changed); no picture goes away.
    void clear();

private:
    void resolve(Picture& picture, bool log) const;
    std::vector<std::string> folders_;
    std::unordered_map<std::string, std::unique_ptr<Picture>> pictures_;
};

// The largest picture the engine decodes, on either side: 4096 x 4096 is 64 MB of pixels once decoded.
// Larger pictures are refused with a log line and count as unreadable (size 0).
inline constexpr int kMaxPictureSide = 4096;
inline bool pictureSizeAllowed(double width, double height) {
    return width <= kMaxPictureSide && height <= kMaxPictureSide;
}

// The largest picture file the engine reads: the game's largest is a few hundred kilobytes, and anything
// past this is refused before it is read, with a log line, as unreadable (size 0).
inline constexpr long long kMostPictureFileBytes = 64LL << 20;

// Reads a PNG or JPEG header; answers false for anything else.
bool readPictureSize(const std::string& path, Size& size);

}  // namespace eng

namespace eng {

// A picture file decoded to RGBA8 pixels, top row first (what the window's textures are made from).
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes a picture's PNG or JPEG file; answers false (and leaves `out` empty), with a log line saying why,
// when it cannot or when the file holds more pixels than a picture may have. With `failure`, the line is
// left there instead of logged (for a decode off the game thread).
bool decodePicture(const Picture& picture, DecodedPicture& out, std::string* failure = nullptr);

// A decoded picture as the software renderer keeps it between frames: RGBA8 rows, top row first, each
// distinct row stored once. The game's pictures repeat rows a lot (the transparent rows around a drawing, a
// flat backdrop, a veil of one colour), so a screen's pictures take far less than width x height x 4.
class PictureRows {
public:
    PictureRows() = default;
    PictureRows(PictureRows&&) noexcept = default;
    PictureRows& operator=(PictureRows&&) noexcept = default;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0; }
    // Row y (0 <= y < height): width x 4 bytes, RGBA.
    const uint8_t* row(int y) const { return pixels_.get() + rowStart_[static_cast<size_t>(y)]; }
    // Bytes held for the pixels (the distinct rows).
    size_t pixelBytes() const { return distinctRows_ * static_cast<size_t>(width_) * 4; }
    // Which distinct row row y is (0 .. distinctRows() - 1, in the order they first appear): rows with the
    // same index hold the same pixels.
    size_t distinctIndex(int y) const {
        return rowStart_[static_cast<size_t>(y)] / (static_cast<size_t>(width_) * 4);
    }
    size_t distinctRows() const { return distinctRows_; }
    // Takes over a buffer of width x height RGBA pixels made by malloc (it is shrunk in place to the
    // distinct rows and freed with free).
    void adopt(uint8_t* rgba, int width, int height);

    // Builds the rows one at a time, top row first, as a decoder makes them: only the distinct rows are
    // ever held. `finish` answers false (and leaves it empty) unless every row was added.
    void start(int width, int height);
    void addRow(const uint8_t* rgba);
    bool finish();

private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    // The distinct rows by hash: an open-addressed table twice the height.
    struct RowTable {
        struct Slot {
            uint64_t hash = 0;
            uint32_t row = UINT32_MAX;  // the distinct row's place, UINT32_MAX when free
        };
        std::vector<Slot> slots;
        explicit RowTable(int height);
    };
    // The place of the distinct row equal to `row` (its bytes at `rgba` + place x row bytes), adding `row`
    // at place `kept` when it is new.
    static uint32_t findOrAdd(RowTable& table, const uint8_t* rgba, size_t rowBytes, const uint8_t* row,
                              uint64_t hash, size_t kept, bool& added);
    int addedRows_ = 0;
    size_t capacityRows_ = 0;
    std::unique_ptr<RowTable> table_;  // while building
    int width_ = 0;
    int height_ = 0;
    size_t distinctRows_ = 0;
    std::unique_ptr<uint8_t, Free> pixels_;
    std::vector<uint32_t> rowStart_;  // byte offset of each row's pixels (a picture is at most 64 MB)
};

// Decodes a picture's file into rows; answers false (and leaves `out` empty) as the other form does. An
// 8-bit RGBA PNG without interlacing (every picture of the game) is inflated row by row straight into the
// distinct rows, with no buffer for the whole picture; any other file goes through the full decode. With
// `failure`, the line saying why is left there instead of logged (for a decode off the game thread).
bool decodePicture(const Picture& picture, PictureRows& out, std::string* failure = nullptr);

}  // namespace eng
