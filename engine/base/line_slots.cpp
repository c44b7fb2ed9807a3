// Slots on cache lines, cut from 64 KB slabs: one list of free slots for each size, under one lock.
#include "engine/base/line_slots.h"

#include <array>
#include <mutex>

namespace eng::line_slots {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlabs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlabs = false;
#else
constexpr bool kSlabs = true;
#endif
#else
constexpr bool kSlabs = true;
#endif

constexpr std::size_t kSlab = 64 * 1024;
constexpr std::size_t kSizes = 16;  // slots of 1 to 16 lines

struct FreeSlot {
    FreeSlot* next;
};

// For each size, the slots given back and what is left of the slab being cut.
struct Shelf {
    FreeSlot* free = nullptr;
    char* cut = nullptr;
    char* end = nullptr;
};

struct Slots {
    std::mutex lock;
    std::array<Shelf, kSizes + 1> shelves;  // by the slot's count of lines
};

Slots& slots() {
    // Made on first use and never destroyed: objects may be given back while the process ends.
    static Slots* const all = new Slots;
    return *all;
}

std::size_t linesOf(std::size_t bytes) {
    return bytes == 0 ? 1 : (bytes + kLine - 1) / kLine;
}

// Whether an object of this many lines comes from the heap rather than a slab.
bool fromHeap(std::size_t lines) {
    return !kSlabs || lines > kSizes;
}

void* takeSlot(std::size_t lines) {
    Slots& all = slots();
    std::lock_guard<std::mutex> hold(all.lock);
    Shelf& shelf = all.shelves[lines];
    if (FreeSlot* slot = shelf.free) {
        shelf.free = slot->next;
        return slot;
    }
    const std::size_t size = lines * kLine;
    if (shelf.cut == shelf.end) {
        // A new slab: its leftover, less than a slot, is not used.
        shelf.cut = static_cast<char*>(::operator new(kSlab, std::align_val_t(kLine), std::nothrow));
        if (!shelf.cut) {
            shelf.end = nullptr;
            return nullptr;
        }
        shelf.end = shelf.cut + kSlab / size * size;
    }
    void* slot = shelf.cut;
    shelf.cut += size;
    return slot;
}

}  // namespace

void* take(std::size_t bytes) {
    const std::size_t lines = linesOf(bytes);
    void* slot =
        fromHeap(lines) ? ::operator new(bytes, std::align_val_t(kLine), std::nothrow) : takeSlot(lines);
    if (!slot) throw std::bad_alloc();
    return slot;
}

void give(void* slot, std::size_t bytes) noexcept {
    if (!slot) return;
    const std::size_t lines = linesOf(bytes);
    if (fromHeap(lines)) {
        ::operator delete(slot, std::align_val_t(kLine));
        return;
    }
    Slots& all = slots();
    std::lock_guard<std::mutex> hold(all.lock);
    Shelf& shelf = all.shelves[lines];
    auto* freed = static_cast<FreeSlot*>(slot);
    freed->next = shelf.free;
    shelf.free = freed;
}

}  // namespace eng::line_slots
