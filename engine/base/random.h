// The platform's random source: uniform unsigned 32-bit numbers from a seed (PCG32), the same sequence
// for a seed on every platform.
#pragma once

#include <cstdint>

namespace eng {

class Random {
public:
    // Streams of one seed are independent sequences; stream 0 is the game's.
    explicit Random(uint32_t seed = 1, uint32_t stream = 0) : increment_(incrementOf(stream)) {
        reseed(seed);
    }
    uint32_t next();
    void reseed(uint32_t seed);

private:
    static uint64_t incrementOf(uint32_t stream);
    uint64_t state_ = 0;
    uint64_t increment_;
};

}  // namespace eng
