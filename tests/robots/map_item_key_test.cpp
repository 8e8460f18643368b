// The map item key compares its value bit for bit; the channel letter counts from "a".
#include <gtest/gtest.h>

#include "robots/map/map_item_key.h"

using namespace vz;

TEST(map_item_key, keys_are_equal_only_bit_for_bit_with_the_same_channel) {
  struct row {
    map_item_key a, b;
    bool equal;
  } rows[] = {
      {make_map_item_key(uint32_t(7), 1), make_map_item_key(uint32_t(7), 1), true},
      {make_map_item_key(uint32_t(7), 1), make_map_item_key(uint32_t(7), 2), false},
      {make_map_item_key(uint32_t(7), 1), make_map_item_key(uint32_t(0x107), 1), false},
      {make_map_item_key(0.0f, 0), make_map_item_key(-0.0f, 0), false},
      {make_map_item_key(1.5f, 3), make_map_item_key(1.5f, 3), true},
  };
  for (const row& r : rows) EXPECT_EQ(map_item_key_equal(r.a, r.b), r.equal);
}

// "a" is 97, so 97 + 159 = 256 wraps to 0 and 160 gives 1.
TEST(map_item_key, channel_letters_wrap_at_256) {
  EXPECT_EQ(channel_letter(0), "a");
  EXPECT_EQ(channel_letter(1), "b");
  EXPECT_EQ(channel_letter(25), "z");
  // Built by length, because a "\0" literal would be read as an empty string.
  EXPECT_EQ(channel_letter(159), std::string(1, '\0'));
  EXPECT_EQ(channel_letter(160), "\x01");
}
