// What the device settings, dump and movement requests share: caller arrays given as
// pointer and highest index, and floats that travel as scaled integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro {

// Bytes that a caller's array holds, from its highest index.
inline size_t array_capacity(int32_t highest) { return highest < 0 ? 0 : size_t(highest) + 1; }

// Copies n bytes to dst + offset, dropping whatever lies past the array's capacity.
void copy_into_array(uint8_t* dst, size_t capacity, size_t offset, const uint8_t* src, size_t n);

// value * factor rounded to the nearest integer, ties to even. A value that is not a
// number or does not fit 64 bits gives 0. Callers keep the low bits they send.
int64_t scaled_integer(float value, float factor);

}  // namespace tessaro
