// The platform's random source: uniform unsigned 32-bit numbers from a seed (PCG32), the same sequence
// for a seed on every platform.
#pragma once

#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint32_t seed = 1) { reseed(seed); }
    uint32_t next();
    void reseed(uint32_t seed);

private:
    uint64_t state_ = 0;
};

}  // namespace eng
