// The program's one pseudo-random source of small uniform integers (the track player's
// jitter, the parameter search's draws). Seeded once at start-up; tests seed it to repeat
// a run. GUI thread only.
#pragma once

#include <cstdint>

namespace vz {

// Uniform in 0 .. n - 1; 0 when n is below 1.
int32_t random_below(int32_t n);
void random_seed(uint32_t seed);

}  // namespace vz
