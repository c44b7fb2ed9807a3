// A decoded picture as the renderers keep it: RGBA8 rows, each distinct row stored once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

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

}  // namespace eng
