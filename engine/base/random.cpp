#include "engine/base/random.h"

namespace eng {
namespace {

// PCG32 (XSH RR): 64-bit state; the increment (always odd) picks the stream.
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;

constexpr uint64_t step(uint64_t state, uint64_t increment) {
    return state * kMultiplier + increment;
}

}  // namespace

uint64_t Random::incrementOf(uint32_t stream) {
    // Stream 0 keeps the increment the game's sequences were always drawn with.
    return stream == 0 ? kIncrement : (static_cast<uint64_t>(stream) << 1u) | 1u;
}

uint32_t Random::next() {
    const uint64_t old = state_;
    state_ = step(old, increment_);
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

void Random::reseed(uint32_t seed) {
    state_ = step(step(0, increment_) + seed, increment_);
}

}  // namespace eng
