/*
 * Draws and reseeding share one Mersenne Twister, created on first use and seeded from
 * std::random_device.
 */
#include "base/util/random.h"

#include <random>

namespace vz {

namespace {

std::mt19937& generator() {
  static std::mt19937 g{std::random_device{}()};
  return g;
}

}  // namespace

int32_t random_below(int32_t n) {
  if (n < 1) return 0;
  return std::uniform_int_distribution<int32_t>(0, n - 1)(generator());
}

void random_seed(uint32_t seed) { generator().seed(seed); }

}  // namespace vz
