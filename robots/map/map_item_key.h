// The key of a per-device map item (a 32-bit value and the channel byte) and the letter
// that tells the channels of a multi-channel unit apart in its map label.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vz {

// Bytes 0 to 3 one 32-bit value (the caller may store a float there), byte 4 the channel.
using map_item_key = std::array<uint8_t, 5>;

map_item_key make_map_item_key(uint32_t value, uint8_t channel);
map_item_key make_map_item_key(float value, uint8_t channel);

// Equal when the 32-bit values match bit for bit (so +0.0 and -0.0 differ) and the
// channel bytes match.
bool map_item_key_equal(const map_item_key& a, const map_item_key& b);

// "a" for channel 0, "b" for 1 ...: the character 97 + channel, modulo 256.
std::string channel_letter(int32_t channel);

}  // namespace vz
