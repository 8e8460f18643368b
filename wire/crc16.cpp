#include "wire/crc16.h"

#include <array>

namespace tessaro {

namespace {

// Slicing-by-8 tables: table[0] is the classic byte table, table[k] advances k more
// zero bytes, so eight input bytes are folded per step.
struct crc_tables {
  std::array<std::array<uint16_t, 256>, 8> t{};
  constexpr crc_tables() {
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t c = uint16_t(i);
      for (int b = 0; b < 8; ++b) c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
      t[0][i] = c;
    }
    for (unsigned i = 0; i < 256; ++i)
      for (int k = 1; k < 8; ++k)
        t[k][i] = uint16_t((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  }
};

constexpr crc_tables kTables{};

}  // namespace

uint16_t crc16(const uint8_t* p, size_t n, uint16_t crc) {
  const auto& t = kTables.t;
  while (n >= 8) {
    uint16_t a = uint16_t(crc ^ (p[0] | (p[1] << 8)));
    crc = uint16_t(t[7][a & 0xFF] ^ t[6][a >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]] ^
                   t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    p += 8;
    n -= 8;
  }
  // The rest of a frame (most frames are shorter than 8 bytes, or end in such a rest) by
  // four and two bytes at a time, then the last byte.
  if (n >= 4) {
    uint16_t a = uint16_t(crc ^ (p[0] | (p[1] << 8)));
    crc = uint16_t(t[3][a & 0xFF] ^ t[2][a >> 8] ^ t[1][p[2]] ^ t[0][p[3]]);
    p += 4;
    n -= 4;
  }
  if (n >= 2) {
    uint16_t a = uint16_t(crc ^ (p[0] | (p[1] << 8)));
    crc = uint16_t(t[1][a & 0xFF] ^ t[0][a >> 8]);
    p += 2;
    n -= 2;
  }
  if (n) crc = uint16_t((crc >> 8) ^ t[0][(crc ^ *p) & 0xFF]);
  return crc;
}

void crc16_append(uint8_t* buffer, size_t length) {
  uint16_t c = crc16(buffer, length);
  buffer[length] = uint8_t(c & 0xFF);
  buffer[length + 1] = uint8_t(c >> 8);
}

}  // namespace tessaro
