// Whole pixels from doubles. A projected point may be anything: a far-off position at high
// zoom, or NaN from degenerate input. NaN becomes a place far outside any buffer and every
// value is limited to ±kPixelLimit, so that the conversion never overflows and differences of
// two coordinates still fit in 32 bits.
#pragma once

#include <cmath>
#include <cstdint>

namespace vz {

constexpr int32_t kPixelLimit = 1 << 28;

// Nearest integer, ties to even (the map's rounding everywhere).
inline int32_t round_pixel(double v) {
  if (std::isnan(v)) return -kPixelLimit;
  if (v >= kPixelLimit) return kPixelLimit;
  if (v <= -kPixelLimit) return -kPixelLimit;
  return int32_t(std::nearbyint(v));
}

}  // namespace vz
