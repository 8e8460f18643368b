// A state block of 36 bytes carrying the radio test's four counters in their places
// (little-endian) and `filler` in the bytes between them.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> counters_block(uint32_t error_packets, uint32_t skipped, uint32_t bits,
                                           uint32_t error_bits, uint8_t filler = 0) {
  std::vector<uint8_t> b(36, filler);
  const auto put = [&b](size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  put(0, error_packets);
  put(4, skipped);
  put(14, bits);
  put(18, error_bits);
  return b;
}

}  // namespace testsupport
