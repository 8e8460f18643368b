/*
 * Checks the helpers that read and write little-endian integers at a byte position, and the Modbus
 * CRC-16. Reads use fixed byte patterns, writes are compared with a whole buffer, and a round trip
 * joins the two. Positions are mostly odd, so code that relied on aligned access would show up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/util/bytes.h"

TEST(bytes, little_endian_reads_at_any_position) {
  // Position 1 keeps every read off its natural alignment.
  const uint8_t b[] = {0xAA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_EQ(vz::get_i16_at(b, 1), -1);
  EXPECT_EQ(vz::get_u16_at(b, 1), 65535);
  EXPECT_EQ(vz::get_i32_at(b, 1), -1);
  EXPECT_EQ(vz::get_u32_at(b, 1), 4294967295u);
  EXPECT_EQ(vz::get_i64_at(b, 1), -1);

  // From position 1 the bytes 34 12 78 56 read lowest first, giving 0x1234 as 16 bits and
  // 0x56781234 as 32.
  const uint8_t c[] = {0x00, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE};
  EXPECT_EQ(vz::get_u16_at(c, 1), 0x1234);
  EXPECT_EQ(vz::get_i16_at(c, 5), int16_t(0x9ABC));
  EXPECT_EQ(vz::get_u32_at(c, 1), 0x56781234u);
  EXPECT_EQ(vz::get_i32_at(c, 5), int32_t(0xDEF09ABC));
  EXPECT_EQ(vz::get_i64_at(c, 1), int64_t(0xDEF09ABC56781234));
}

TEST(bytes, writes_are_little_endian_and_touch_only_their_width) {
  struct write_case {
    const char* name;
    // One signature for all widths lets a single loop run them; the lambdas capture nothing and so
    // convert to this pointer type.
    void (*put)(uint8_t*, int, uint64_t);
    uint64_t value;
    std::vector<uint8_t> expected;  // bytes 0..10 after a write at position 1
  };
  const write_case cases[] = {
      {"u16 keeps the low 16 bits", [](uint8_t* b, int p, uint64_t v) { vz::put_u16_le(b, p, uint32_t(v)); },
       0xABCD1234, {0xEE, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"u32", [](uint8_t* b, int p, uint64_t v) { vz::put_u32_le(b, p, uint32_t(v)); },
       0x12345678, {0xEE, 0x78, 0x56, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
      {"u64", [](uint8_t* b, int p, uint64_t v) { vz::put_u64_le(b, p, v); },
       0x0102030405060708, {0xEE, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xEE, 0xEE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The filler reveals any byte written outside the target: one guard byte in front and, for the
    // widest write of 8 bytes, two behind.
    std::vector<uint8_t> buf(11, 0xEE);
    c.put(buf.data(), 1, c.value);
    EXPECT_EQ(buf, c.expected);
  }
  // Round trip through the readers.
  uint8_t r[8];
  // The value arrives as 0xFFFFFFFE; its low half 0xFFFE is stored and reads back as -2 when taken
  // as signed.
  vz::put_u16_le(r, 0, uint32_t(-2));
  EXPECT_EQ(vz::get_i16_at(r, 0), -2);
  vz::put_u64_le(r, 0, uint64_t(-5));
  EXPECT_EQ(vz::get_i64_at(r, 0), -5);
}

TEST(bytes, crc16_modbus_check_values) {
  struct crc_case {
    const char* data;
    int start, count;
    uint16_t crc;
  };
  // A count of zero or less processes no byte and leaves the CRC at its start value 0xFFFF.
  const crc_case cases[] = {
      {"abc", 0, 3, 0x5749},
      {"123456789", 0, 9, 0x4B37},
      {"xx123456789", 2, 9, 0x4B37},  // the start offsets the bytes
      {"abc", 0, 0, 0xFFFF},
      {"abc", 1, -3, 0xFFFF},
      {"\x01\x03\x00\x00\x00\x0A", 0, 6, 0xCDC5},  // a read request: stored C5 CD on the wire
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(vz::crc16_modbus_at(reinterpret_cast<const uint8_t*>(c.data), c.start, c.count), c.crc);
  }
}
