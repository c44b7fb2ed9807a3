#include "engine/assets/picture_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

// Four lanes of eight bytes each step, mixed on their own (no chain from one lane to the next), then
// together: the row's hash only places it in the table, where rows are compared byte for byte.
uint64_t rowHash(const uint8_t* p, size_t n) {
    constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
    uint64_t lanes[4] = {0x9E3779B97F4A7C15ull ^ n, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                         0x27D4EB2F165667C5ull};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (size_t k = 0; k < 4; ++k) {
            uint64_t v;
            std::memcpy(&v, p + i + 8 * k, 8);
            lanes[k] = (lanes[k] ^ v) * kMultiplier;
            lanes[k] ^= lanes[k] >> 29;
        }
    uint64_t h = lanes[0];
    for (size_t k = 1; k < 4; ++k)
        h = (h ^ lanes[k]) * kMultiplier;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        h = (h ^ v) * kMultiplier;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

}  // namespace

void PictureRows::Free::operator()(uint8_t* p) const {
    std::free(p);
}

PictureRows::RowTable::RowTable(int height) {
    size_t n = 16;
    while (n < static_cast<size_t>(height) * 2)
        n *= 2;
    slots.resize(n);
}

// Rows are looked up among the distinct rows kept so far by a hash, then byte for byte.
uint32_t PictureRows::findOrAdd(RowTable& table, const uint8_t* rgba, size_t rowBytes, const uint8_t* row,
                                uint64_t hash, size_t kept, bool& added) {
    const size_t mask = table.slots.size() - 1;
    size_t i = hash & mask;
    for (; table.slots[i].row != UINT32_MAX; i = (i + 1) & mask)
        if (table.slots[i].hash == hash &&
            std::memcmp(rgba + table.slots[i].row * rowBytes, row, rowBytes) == 0)
            break;
    added = table.slots[i].row == UINT32_MAX;
    if (added) table.slots[i] = {hash, static_cast<uint32_t>(kept)};
    return table.slots[i].row;
}

// A new row moves down to the next free place in the same buffer, which never overtakes the row being read.
void PictureRows::adopt(uint8_t* rgba, int width, int height) {
    table_.reset();
    pixels_.reset(rgba);
    width_ = width;
    height_ = height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    rowStart_.assign(static_cast<size_t>(height), 0);
    RowTable table(height);
    size_t kept = 0;
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const uint8_t* src = rgba + y * rowBytes;
        bool added = false;
        const uint32_t place = findOrAdd(table, rgba, rowBytes, src, rowHash(src, rowBytes), kept, added);
        if (added) {
            if (kept != y) std::memcpy(rgba + kept * rowBytes, src, rowBytes);
            ++kept;
        }
        rowStart_[y] = static_cast<uint32_t>(place * rowBytes);
    }
    distinctRows_ = kept;
    addedRows_ = height;
    if (kept < static_cast<size_t>(height)) {
        // Shrinking keeps the block where it is, or moves it without a copy of more than it keeps.
        if (void* smaller = std::realloc(rgba, kept * rowBytes)) {
            (void)pixels_.release();
            pixels_.reset(static_cast<uint8_t*>(smaller));
        }
    }
}

void PictureRows::start(int width, int height) {
    *this = PictureRows{};
    width_ = width;
    height_ = height;
    rowStart_.assign(static_cast<size_t>(height), 0);
    table_ = std::make_unique<RowTable>(height);
}

void PictureRows::addRow(const uint8_t* rgba) {
    if (!table_ || addedRows_ >= height_) return;
    const size_t rowBytes = static_cast<size_t>(width_) * 4;
    const uint64_t hash = rowHash(rgba, rowBytes);
    bool added = false;
    const uint32_t place = findOrAdd(*table_, pixels_.get(), rowBytes, rgba, hash, distinctRows_, added);
    if (added) {
        if (distinctRows_ == capacityRows_) {
            // Room grows by half again (from 16 rows), never past the picture's height.
            const size_t rows =
                std::min(static_cast<size_t>(height_), std::max<size_t>(16, capacityRows_ * 3 / 2));
            void* bigger = std::realloc(pixels_.get(), rows * rowBytes);
            if (!bigger) std::abort();
            (void)pixels_.release();
            pixels_.reset(static_cast<uint8_t*>(bigger));
            capacityRows_ = rows;
        }
        std::memcpy(pixels_.get() + distinctRows_ * rowBytes, rgba, rowBytes);
        ++distinctRows_;
    }
    rowStart_[static_cast<size_t>(addedRows_)] = static_cast<uint32_t>(place * rowBytes);
    ++addedRows_;
}

bool PictureRows::finish() {
    table_.reset();
    if (addedRows_ != height_ || height_ == 0) {
        *this = PictureRows{};
        return false;
    }
    const size_t keep = distinctRows_ * static_cast<size_t>(width_) * 4;
    if (distinctRows_ < capacityRows_) {
        if (void* smaller = std::realloc(pixels_.get(), keep)) {
            (void)pixels_.release();
            pixels_.reset(static_cast<uint8_t*>(smaller));
        }
    }
    capacityRows_ = distinctRows_;
    return true;
}

}  // namespace eng
