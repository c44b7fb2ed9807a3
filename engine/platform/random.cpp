/*
 * Advances a 64-bit state and scrambles the previous one into each 32-bit result.
 */
#include "engine/platform/random.h"

namespace eng {
namespace {

// PCG32 (XSH RR): 64-bit state, one fixed stream.
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// Must stay odd, or the state no longer visits all 2^64 values.
constexpr uint64_t kIncrement = 1442695040888963407ULL;

constexpr uint64_t step(uint64_t state) {
    return state * kMultiplier + kIncrement;
}

}  // namespace

uint32_t Random::next() {
    const uint64_t old = state_;
    state_ = step(old);
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // The mask turns a shift by 32, undefined in C++, into 0 when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

void Random::reseed(uint32_t seed) {
    state_ = step(step(0) + seed);
}

}  // namespace eng
