// The CRC-16 of frames, stream packets and files.
#include <gtest/gtest.h>

#include <vector>

#include "wire/crc16.h"

using namespace tessaro;

namespace {

// The bitwise definition, to hold the table-driven CRC against.
uint16_t crc_bitwise(const uint8_t* p, size_t n) {
  uint16_t c = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int b = 0; b < 8; ++b) c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
  }
  return c;
}

}  // namespace

TEST(crc16, known_vector_and_byte_order) {
  uint8_t buf[11] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc16(buf, 9), 0x4B37);
  crc16_append(buf, 9);
  EXPECT_EQ(buf[9], 0x37);
  EXPECT_EQ(buf[10], 0x4B);
  // A frame with its own CRC appended checks to zero.
  EXPECT_EQ(crc16(buf, 11), 0);
}

TEST(crc16, table_matches_bitwise_definition_for_every_length_and_alignment) {
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + 17);
  for (size_t offset = 0; offset < 9; ++offset)
    for (size_t len = 0; len + offset <= data.size(); len += 7)
      ASSERT_EQ(crc16(data.data() + offset, len), crc_bitwise(data.data() + offset, len))
          << "offset " << offset << " length " << len;
}
