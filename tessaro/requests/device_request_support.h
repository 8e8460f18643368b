// What the device settings, dump and movement requests share: their common ending, the
// try rule of requests that must not go to the broadcast address, caller arrays given
// as pointer and highest index, and floats that travel as scaled integers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessaro/transport/transaction.h"

namespace tessaro {

// Runs up to `tries` tries with pause_ms after each failed one. At address 0 (the
// broadcast) no answer can confirm the request, so every try counts as failed and the
// outcome reports a failure even when frames were exchanged.
transaction_outcome run_tries_addressed(uint8_t address, const request_template& t, int tries, uint32_t pause_ms);

// The end of most requests: up to `tries` tries with pause_ms after each failed one, the
// end of a pending single exchange, and the ok byte (when given) from the last try.
// Returns that ok value.
uint8_t run_and_report(uint8_t address, const request_template& t, int tries, uint32_t pause_ms, uint8_t* ok);

// Bytes that a caller's array holds, from its highest index.
inline size_t array_capacity(int32_t highest) { return highest < 0 ? 0 : size_t(highest) + 1; }

// Copies n bytes to dst + offset, dropping whatever lies past the array's capacity.
void copy_into_array(uint8_t* dst, size_t capacity, size_t offset, const uint8_t* src, size_t n);

// value * factor rounded to the nearest integer, ties to even. A value that is not a
// number or does not fit 64 bits gives 0. Callers keep the low bits they send.
int64_t scaled_integer(float value, float factor);

}  // namespace tessaro
