#include "engine/random.h"

namespace eng {
namespace {

// PCG32 (XSH RR): 64-bit state, one fixed stream, the same sequence for a seed on every platform.
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;

constexpr uint64_t step(uint64_t state) {
    return state * kMultiplier + kIncrement;
}

constexpr uint64_t seeded(uint32_t seed) {
    return step(step(0) + seed);
}

uint64_t state = seeded(1);

}  // namespace

uint32_t random32() {
    uint64_t old = state;
    state = step(old);
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

void seedRandom(uint32_t seed) {
    state = seeded(seed);
}

}  // namespace eng
