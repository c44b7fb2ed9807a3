// The platform's random source: uniform unsigned 32-bit numbers from a seed.
#pragma once

#include <cstdint>

namespace eng {

uint32_t random32();
void seedRandom(uint32_t seed);

}  // namespace eng
