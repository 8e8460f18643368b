// Whole pixels from doubles. A projected point may be anything: a far-off position at high
// zoom, or NaN from degenerate input. NaN becomes a place far outside any buffer and every
// value is limited to ±kPixelLimit, so that the conversion never overflows and differences of
// two coordinates still fit in 32 bits.
#pragma once

#include <cmath>
#include <cstdint>

namespace vz {

constexpr int32_t kPixelLimit = 1 << 28;

// Nearest integer, ties to even (the map's rounding everywhere). Every projected point is
// rounded, so this avoids a library call: adding and taking away 1.5 × 2^52 leaves a value
// below 2^51 rounded to an integer in the default rounding mode, ties to even, as nearbyint
// does (strict floating point keeps the compiler from folding the two away).
inline int32_t round_pixel(double v) {
  if (std::isnan(v)) return -kPixelLimit;
  if (v >= kPixelLimit) return kPixelLimit;
  if (v <= -kPixelLimit) return -kPixelLimit;
  constexpr double kShift = 6755399441055744.0;  // 1.5 × 2^52
  return int32_t((v + kShift) - kShift);
}

}  // namespace vz
