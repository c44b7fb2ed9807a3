// Where nodes and timed actions live: slots that start on a cache line, 64 to 1,024 bytes in steps of 64,
// cut in turn from slabs of 64 KB. What a frame writes of a node, or reads and writes of a timed action, is
// then one cache line, and the objects of a scene lie side by side in the order they were made, which is
// the order the frame steps them in.
//
// A slot given back is taken again by the next object of its size; slabs are kept for the life of the
// process (as much as the most objects alive at once needed). Bigger objects come from the heap, on a cache
// line too. The slots are shared by every thread and engine and hold nothing of them. Built with
// AddressSanitizer, every object comes from the heap, so that it still sees each object's own life.
#pragma once

#include <cstddef>
#include <new>

namespace eng::line_slots {

constexpr std::size_t kLine = 64;

// A slot for an object of `bytes`; throws std::bad_alloc when there is no memory, as operator new does.
void* take(std::size_t bytes);
// Gives back what take answered for the same `bytes`.
void give(void* slot, std::size_t bytes) noexcept;

}  // namespace eng::line_slots

namespace eng {

// A base whose subclasses' objects live in line slots.
struct InLineSlots {
    static void* operator new(std::size_t bytes) { return line_slots::take(bytes); }
    static void operator delete(void* slot, std::size_t bytes) noexcept { line_slots::give(slot, bytes); }
};

}  // namespace eng
