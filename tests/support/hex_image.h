// Firmware images for tests: Intel HEX text of bytes at a flash offset, and bytes that
// differ block to block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// Intel HEX text of bytes placed at base (16 data bytes a record, one extended linear
// address record in front).
inline std::string hex_text(uint32_t base, const std::vector<uint8_t>& bytes) {
  auto record = [](uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
    char buf[16];
    uint32_t sum = uint32_t(n) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, ":%02X%04X%02X", unsigned(n), unsigned(address), unsigned(type));
    std::string line = buf;
    for (size_t i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", data[i]);
      line += buf;
      sum += data[i];
    }
    std::snprintf(buf, sizeof buf, "%02X\r\n", unsigned((0x100 - (sum & 0xFF)) & 0xFF));
    return line + buf;
  };
  std::string text;
  uint32_t upper = 0xFFFFFFFF;
  for (size_t i = 0; i < bytes.size(); i += 16) {
    const uint32_t at = base + uint32_t(i);
    if ((at >> 16) != upper) {
      upper = at >> 16;
      const uint8_t u[2] = {uint8_t(upper >> 8), uint8_t(upper)};
      text += record(4, 0, u, 2);
    }
    text += record(0, uint16_t(at & 0xFFFF), bytes.data() + i, std::min<size_t>(16, bytes.size() - i));
  }
  return text + ":00000001FF\r\n";
}

// Bytes that differ block to block, so a block written at the wrong place shows.
inline std::vector<uint8_t> image_bytes(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(seed + i * 13 + (i >> 5));
  return out;
}

}  // namespace testsupport
