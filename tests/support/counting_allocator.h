// Counts every heap allocation of the binary that includes it: the global operators new hand out
// malloc's memory and count each call. Include it in exactly one source file of a binary (the test of
// steady frames, the frame benchmarks), then read `heapAllocations` before and after what is measured.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// The counting operators hand out and take back malloc's memory.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace countingalloc {

inline std::atomic<uint64_t> heapAllocations{0};

inline void* allocate(std::size_t size, std::size_t align = 0) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = align > alignof(std::max_align_t)
                  ? std::aligned_alloc(align, (size + align - 1) / align * align)
                  : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

inline void* allocateOrNull(std::size_t size, std::size_t align = 0) noexcept {
    try {
        return allocate(size, align);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace countingalloc

void* operator new(std::size_t size) {
    return countingalloc::allocate(size);
}
void* operator new[](std::size_t size) {
    return countingalloc::allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return countingalloc::allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return countingalloc::allocate(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countingalloc::allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countingalloc::allocateOrNull(size);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return countingalloc::allocateOrNull(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return countingalloc::allocateOrNull(size, static_cast<std::size_t>(align));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
