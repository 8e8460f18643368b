// A fix batch packet (0x0088 2D, 0x0089 3D) as a device sends it, with its checksum.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "wire/bytes.h"
#include "wire/crc16.h"

namespace testsupport {

// Builds the bytes of one packet from field values that work as they stand: fix_batch_packet fills
// a fixed header, appends the samples and closes with the checksum.
struct fix_batch {
  uint8_t address = 7;
  uint8_t channel = 1;
  uint64_t start = 100000;
  uint8_t step = 10;
  bool three_d = false;
  int32_t base[3] = {1000, 2000, 3000};
  std::vector<std::array<int16_t, 3>> offsets = {{0, 0, 0}};
  std::vector<uint8_t> deltas;  // step 0: one per sample
};

inline std::vector<uint8_t> fix_batch_packet(const fix_batch& b) {
  // The header takes 18 bytes plus 4 per axis, so 18 + 2 * 4 = 26, or 18 + 3 * 4 = 30 in 3D; bytes
  // not set below stay zero.
  std::vector<uint8_t> p(b.three_d ? 30 : 26);
  p[0] = 0xFF;
  p[1] = 0x47;
  p[2] = b.three_d ? 0x89 : 0x88;
  p[5] = b.address;
  p[6] = b.channel;
  p[7] = uint8_t(b.offsets.size());
  tessaro::store_le<uint64_t>(&p[8], b.start);
  p[16] = b.step;
  for (int k = 0; k < (b.three_d ? 3 : 2); ++k) tessaro::store_le<uint32_t>(&p[18 + 4 * size_t(k)], uint32_t(b.base[k]));
  for (size_t i = 0; i < b.offsets.size(); ++i) {
    // at() throws if deltas is shorter than offsets.
    if (b.step == 0) p.push_back(b.deltas.at(i));
    for (int k = 0; k < (b.three_d ? 3 : 2); ++k) {
      p.push_back(uint8_t(b.offsets[i][size_t(k)]));
      p.push_back(uint8_t(uint16_t(b.offsets[i][size_t(k)]) >> 8));
    }
  }
  p.resize(p.size() + 2);
  tessaro::crc16_append(p.data(), p.size() - 2);
  return p;
}

}  // namespace testsupport
