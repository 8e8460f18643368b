// Hand-made handover records: the 46 bytes after the type code, little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Builds the 46 bytes of a handover record, so that a test names just the fields it cares about.
// The current submap and time come first, then five channels of three bytes, three entries of
// seven, a reserved byte and two heights. An entry left at its defaults has number 255 and counts
// as unused.
struct handover_entry {
  uint8_t number = 255, quality = 0;
  uint16_t dh_map = 0, dh_meas = 0;
  uint8_t flags = 0;
};

inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

inline std::vector<uint8_t> handover_bytes(uint8_t cur, uint32_t time, std::array<uint8_t, 5> codes = {9, 9, 9, 9, 9},
                                           std::array<uint16_t, 5> levels = {},
                                           std::array<handover_entry, 3> entries = {}, uint16_t dh_map = 0,
                                           uint16_t dh_meas = 0) {
  std::vector<uint8_t> b(46, 0);
  b[0] = cur;
  for (int i = 0; i < 4; ++i) b[size_t(1 + i)] = uint8_t(time >> (8 * i));
  for (size_t i = 0; i < 5; ++i) {
    b[5 + i * 3] = codes[i];
    put16(b, 6 + i * 3, levels[i]);
  }
  for (size_t j = 0; j < 3; ++j) {
    // The last entry takes bytes 34 to 40, just before the reserved byte.
    const size_t at = 20 + j * 7;
    b[at] = entries[j].number;
    b[at + 1] = entries[j].quality;
    put16(b, at + 2, entries[j].dh_map);
    put16(b, at + 4, entries[j].dh_meas);
    b[at + 6] = entries[j].flags;
  }
  b[41] = 0xAB;
  put16(b, 42, dh_map);
  put16(b, 44, dh_meas);
  return b;
}
