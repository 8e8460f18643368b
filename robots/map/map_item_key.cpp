/*
 * Packs a 32-bit value and a channel byte into a five-byte key, compares keys by those bits, and
 * names a channel by a letter.
 */
#include "robots/map/map_item_key.h"

#include <cstring>

namespace vz {

map_item_key make_map_item_key(uint32_t value, uint8_t channel) {
  map_item_key k{};
  std::memcpy(k.data(), &value, 4);
  k[4] = channel;
  return k;
}

map_item_key make_map_item_key(float value, uint8_t channel) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return make_map_item_key(bits, channel);
}

bool map_item_key_equal(const map_item_key& a, const map_item_key& b) {
  uint32_t va, vb;
  std::memcpy(&va, a.data(), 4);
  std::memcpy(&vb, b.data(), 4);
  return va == vb && a[4] == b[4];
}

std::string channel_letter(int32_t channel) {
  // The sum is taken in 64 bits so that a large channel cannot overflow; channel 2 gives 99, "c".
  return std::string(1, char(uint8_t(uint32_t(97 + int64_t(channel)) & 0xFF)));
}

}  // namespace vz
