// Little-endian fields of byte blocks: the order of the bytes, and blocks whose end cuts
// a field.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "wire/bytes.h"

using namespace tessaro;

TEST(bytes, fields_are_little_endian_at_any_alignment) {
  uint8_t b[12] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xEE, 0, 0};
  EXPECT_EQ(load_le<uint16_t>(b + 1), 0x0201);
  EXPECT_EQ(load_le<int16_t>(b + 8), int16_t(0xEE08));
  EXPECT_EQ(load_le<uint32_t>(b + 1), 0x04030201u);
  EXPECT_EQ(load_le<uint64_t>(b + 1), 0x0807060504030201ull);
  EXPECT_EQ(load_be16(b + 1), 0x0102);

  uint8_t out[8] = {};
  store_le<uint32_t>(out + 1, 0xA1B2C3D4u);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{0, 0xD4, 0xC3, 0xB2, 0xA1, 0}));
  store_be16(out, 0x1234);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0x34);
  store_le<float>(out, 1.5f);
  EXPECT_EQ(load_le<float>(out), 1.5f);
}

TEST(bytes, a_view_reads_the_bytes_past_its_end_as_zeros) {
  const uint8_t b[5] = {0x11, 0x22, 0x33, 0x44, 0x55};
  const byte_view v(b, 3);  // the last two bytes lie outside the view
  struct read_case {
    size_t offset;
    uint32_t expected;
  };
  const read_case cases[] = {
      {0, 0x00332211u},          // a field cut by the end keeps its bytes inside
      {2, 0x00000033u},
      {3, 0u},                   // at the end and beyond: nothing of the block
      {size_t(-2), 0u},          // an offset that would wrap around
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(v.u32(c.offset), c.expected);
  }
  EXPECT_EQ(v.u16(1), 0x3322);
  uint8_t copied[4] = {9, 9, 9, 9};
  v.copy(1, copied, 4);
  EXPECT_EQ(std::vector<uint8_t>(copied, copied + 4), (std::vector<uint8_t>{0x22, 0x33, 0, 0}));
  EXPECT_EQ(byte_view(nullptr, 10).size(), 0u);
  EXPECT_EQ(byte_view(nullptr, 10).u32(0), 0u);
}

TEST(bytes, a_span_drops_the_bytes_that_fall_past_its_end) {
  struct write_case {
    size_t offset;
    std::vector<uint8_t> block;  // the 6 bytes after the write; the span holds the first 4
  };
  const write_case cases[] = {
      {0, {0x01, 0x02, 0x03, 0x04, 0xCC, 0xCC}},
      {2, {0xCC, 0xCC, 0x01, 0x02, 0xCC, 0xCC}},  // the high half stays outside
      {4, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
      {size_t(-1), {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> block(6, 0xCC);
    byte_span(block.data(), 4).put<uint32_t>(c.offset, 0x04030201u);
    EXPECT_EQ(block, c.block);
  }
}

TEST(bytes, a_scaled_value_is_held_to_its_field) {
  EXPECT_EQ(rounded_field<uint16_t>(1234.5), 1235);
  EXPECT_EQ(rounded_field<uint16_t>(70000.0), 0xFFFF);
  EXPECT_EQ(rounded_field<uint8_t>(-3.0), 0);
  EXPECT_EQ(rounded_field<uint8_t>(std::nan("")), 0);
}
