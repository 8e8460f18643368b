/*
 * Clips byte copies to an array's capacity and scales floats to integers, neither reporting bad
 * input.
 */
#include "tessaro/requests/device_request_support.h"

#include <cmath>
#include <cstring>

namespace tessaro {

void copy_into_array(uint8_t* dst, size_t capacity, size_t offset, const uint8_t* src, size_t n) {
  if (!dst || offset >= capacity) return;
  // The check above keeps this subtraction from wrapping: capacity 10, offset 8, n 5 copies 2.
  const size_t k = n < capacity - offset ? n : capacity - offset;
  std::memcpy(dst + offset, src, k);
}

int64_t scaled_integer(float value, float factor) {
  const double v = std::nearbyint(double(value) * double(factor));
  // Stays below 2^63, about 9.22e18, beyond which the cast is undefined.
  if (!std::isfinite(v) || std::fabs(v) >= 9.0e18) return 0;
  return int64_t(v);
}

}  // namespace tessaro
