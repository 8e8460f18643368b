// The parts of the files the map sends: configuration images, logs to play and the list of
// mobile beacons, and the refusal of what one part cannot carry.
#include <gtest/gtest.h>

#include "devices/blocks/file_parts.h"
#include "devices/blocks/network_blocks.h"

using namespace vz;

// The part count is the size divided by 40, rounded up: 81 bytes go as 40 + 40 + 1, while 80 fill
// two parts exactly and add no empty third.
TEST(file_parts, configuration_image_in_parts_of_forty) {
  struct size_case {
    size_t bytes, parts, last;
  } cases[] = {{80, 2, 40}, {81, 3, 1}, {1, 1, 1}, {0, 0, 0}};
  for (const size_case& c : cases) {
    const auto parts = device_file_parts(4, std::vector<uint8_t>(c.bytes, 0x5A));
    ASSERT_EQ(parts.size(), c.parts) << c.bytes;
    // The zero-byte case stops here, since back() on an empty vector is undefined.
    if (parts.empty()) continue;
    EXPECT_EQ(parts.back().length, c.last) << c.bytes;
    for (size_t k = 0; k < parts.size(); ++k) {
      EXPECT_EQ(parts[k].part, k);
      EXPECT_EQ(parts[k].parts, c.parts);
      EXPECT_EQ(parts[k].header[0], 1);  // flag 1 for a configuration
    }
  }
  EXPECT_EQ(device_file_parts(5, std::vector<uint8_t>(10)).front().header[0], 0);  // an odometry board's
}

TEST(file_parts, log_records_carry_their_payload_and_six_header_bytes) {
  std::vector<uint8_t> log(2 * kLogRecordBytes, 0);
  // Byte 5 of a record holds its payload length L, and the part carries L + 6 bytes from the
  // record's start: 10 gives the length 16 expected below.
  log[5] = 10;
  log[0] = 0x11;
  log[kLogRecordBytes + 5] = 114;  // 120 bytes: the most one part takes
  // Index 119 is the last byte a 120-byte part holds, so a tail cut short would show.
  log[kLogRecordBytes + 119] = 0x77;
  std::vector<filet_item> parts;
  std::string error;
  ASSERT_TRUE(log_file_parts(log, parts, error)) << error;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].file_code, kLogToPlayFile);
  EXPECT_EQ(parts[0].length, 16);
  EXPECT_EQ(parts[0].data[0], 0x11);
  EXPECT_EQ(parts[0].header[0], 1);
  EXPECT_EQ(parts[1].length, 120);
  EXPECT_EQ(parts[1].data[119], 0x77);
  EXPECT_EQ(parts[1].parts, 2);
}

TEST(file_parts, a_log_record_over_one_part_refuses_the_log) {
  std::vector<uint8_t> log(3 * kLogRecordBytes, 0);
  // This is the record at index 1; the error text counts from 1 and calls it record 2.
  log[kLogRecordBytes + 5] = 115;  // L + 6 = 121
  std::vector<filet_item> parts;
  std::string error;
  EXPECT_FALSE(log_file_parts(log, parts, error));
  // Record 1 would fit by itself, but a refusal leaves no parts at all, so half a log can't be
  // sent.
  EXPECT_TRUE(parts.empty());
  EXPECT_EQ(error, "Log record 2 needs 121 bytes, more than one part takes (120); the log was not sent");
  // One byte past a whole record: the size must be a multiple of kLogRecordBytes.
  EXPECT_FALSE(log_file_parts(std::vector<uint8_t>(kLogRecordBytes + 1), parts, error));
}

TEST(file_parts, list_lines_one_part_each) {
  std::vector<filet_item> parts;
  std::string error;
  // Both line endings are accepted, the blank line keeps a part of its own with length 0, and the
  // last line counts without a line end.
  ASSERT_TRUE(line_file_parts("12=a\r\n\r\n13=b\n14=c", parts, error)) << error;
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts[0].data), parts[0].length), "12=a");
  EXPECT_EQ(parts[1].length, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(parts[3].data), parts[3].length), "14=c");
  EXPECT_EQ(parts[3].part, 3);
  EXPECT_EQ(parts[3].parts, 4);
  EXPECT_EQ(parts[0].header[0], 0);
  EXPECT_EQ(parts[0].file_code, kMobileBeaconsFile);

  // The vector still holds four parts from the call above, so this also checks that old output is
  // cleared.
  ASSERT_TRUE(line_file_parts("", parts, error));
  EXPECT_TRUE(parts.empty());  // an empty file: a write of no parts
  // Exactly 120 characters still fit, and the closing line end starts no second part.
  ASSERT_TRUE(line_file_parts(std::string(120, 'x') + "\n", parts, error));
  EXPECT_EQ(parts.size(), 1u);
}

TEST(file_parts, a_list_line_over_one_part_refuses_the_list) {
  std::vector<filet_item> parts;
  std::string error;
  EXPECT_FALSE(line_file_parts("1=a\n" + std::string(121, 'x') + "\n", parts, error));
  EXPECT_TRUE(parts.empty());
  EXPECT_EQ(error, "Line 2 of the list has 121 characters, more than one part takes (120); the list was not sent");
}
