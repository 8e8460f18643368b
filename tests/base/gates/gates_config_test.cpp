/*
 * Writes small gates.ini files, reads them into a config object, packs that into a byte image and
 * checks the image, its stamp and the upload parts cut from it. Control runs in a fixed order:
 * read parses the text, pack builds the image and stamp, and prepare_upload compares that stamp
 * with the one the device reports before it fills the part list. The stamp holds a checksum of the
 * image in its low 16 bits and the number of packed items above them, so the expected values here
 * are built the same way.
 */
#include "base/gates/gates_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/util/bytes.h"
#include "support/temp_folder.h"

namespace {

// A new fixture object, and so a new folder, is made for each test, which is why the missing-file
// test finds no gates.ini left by another one.
class gates_file : public ::testing::Test {
 protected:
  vz::tgates_config load(const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before read opens it. Binary mode keeps the line ends exactly as the test gives them.
    std::ofstream(folder.file("gates.ini"), std::ios::binary) << text;
    vz::tgates_config g;
    g.read(folder.file("gates.ini"));
    g.pack();
    return g;
  }
  testsupport::temp_folder folder;
};

uint32_t crc_of(const std::vector<uint8_t>& bytes) {
  return vz::crc16_modbus_at(bytes.data(), 0, int(bytes.size()));
}

}  // namespace

TEST_F(gates_file, a_missing_file_means_no_gates_and_no_upload) {
  vz::tgates_config g;
  g.read(folder.file("gates.ini"));
  g.pack();
  EXPECT_FALSE(g.loaded);
  EXPECT_EQ(g.stamp, 0u);
  vz::tfilet_write_list list;
  EXPECT_FALSE(g.prepare_upload(12345, list, 100.0));
  EXPECT_TRUE(list.parts.empty());
}

TEST_F(gates_file, comments_only_pack_to_one_zero_byte) {
  const auto g = load("; gates of hall 1\r\n\r\n   ; indented comment\r\n");
  EXPECT_TRUE(g.loaded);
  EXPECT_EQ(g.packed, std::vector<uint8_t>{0});
  // No items were packed, so the upper half of the stamp is 0 and the checksum stands alone.
  EXPECT_EQ(g.stamp, crc_of({0}));
  EXPECT_TRUE(g.problems.empty());
}

TEST_F(gates_file, sections_axes_and_items_pack_into_the_image_and_stamp) {
  const auto g = load(
      "; hall\n"
      "x = 1\n"          // before any section: ignored
      "[Gates]\n"
      "X = 1.25\n"       // 62.5 rounds to even
      "3, 2.5\n"
      "  -2 , -1  \n"
      "[other section]\n"  // not a gates section: its lines still belong to [Gates]
      "4,0,5e-1\n"       // a third field is ignored
      "[gates 2]\n"
      "y=4\n"
      "7, 0,5\n");       // fields split strictly at commas: coordinate 0
  ASSERT_EQ(g.sequences.size(), 2u);
  EXPECT_EQ(g.sequences[0].axis, 0);
  EXPECT_EQ(g.sequences[0].position, 62);
  EXPECT_EQ(g.sequences[1].axis, 1);
  EXPECT_EQ(g.sequences[1].position, 200);
  // Positions and coordinates are stored times 50 as little-endian 16-bit numbers: 2.5 becomes
  // 125, and -1 becomes -50, the bytes CE FF. Item values are stored unscaled, so -2 is FE FF.
  const std::vector<uint8_t> expected = {
      2,                                              // sequences
      0, 3, 62, 0,                                    // axis x, 3 items, position 62
      3, 0, 125, 0, 0xFE, 0xFF, 0xCE, 0xFF, 4, 0, 0, 0,
      1, 1, 200, 0,                                   // axis y, 1 item, position 200
      7, 0, 0, 0};
  EXPECT_EQ(g.packed, expected);
  // Three items on x and one on y give the 4 in the upper half.
  EXPECT_EQ(g.stamp, crc_of(expected) | (4u << 16));
}

TEST_F(gates_file, a_malformed_line_is_skipped_as_the_format_says_and_reported_with_its_line) {
  const auto g = load(
      "[gates]\n"
      "abc, 2\n"       // line 2: item kept as 0, 0
      "3\n"            // line 3: one field adds nothing
      "x = left\n"     // line 4: position unchanged
      "5, far\n");     // line 5: value 5, coordinate 0
  ASSERT_EQ(g.sequences.size(), 1u);
  const auto& items = g.sequences[0].items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].value, 0);
  EXPECT_EQ(items[0].coordinate, 0);
  EXPECT_EQ(items[1].value, 5);
  EXPECT_EQ(items[1].coordinate, 0);
  EXPECT_EQ(g.sequences[0].position, 0);
  ASSERT_EQ(g.problems.size(), 4u);
  EXPECT_NE(g.problems[0].find("gates.ini line 2: \"abc, 2\""), std::string::npos) << g.problems[0];
  EXPECT_NE(g.problems[1].find("line 3"), std::string::npos);
  EXPECT_NE(g.problems[2].find("line 4"), std::string::npos);
  EXPECT_NE(g.problems[3].find("line 5"), std::string::npos);
}

TEST_F(gates_file, more_than_255_items_are_not_packed_beyond_what_one_count_byte_describes) {
  std::string text = "[gates]\n";
  for (int i = 0; i < 300; ++i) text += std::to_string(i) + ", 1\n";
  const auto g = load(text);
  // One byte for the sequence count, four for the sequence header and 255 items of four bytes make
  // 1025; the other 45 items are dropped and reported.
  ASSERT_EQ(g.packed.size(), 1u + 4u + 255u * 4u);
  EXPECT_EQ(g.packed[2], 255);
  EXPECT_EQ(g.stamp >> 16, 255u);
  EXPECT_FALSE(g.problems.empty());
}

TEST_F(gates_file, the_upload_is_cut_into_132_byte_parts_of_at_most_40_bytes) {
  std::string text = "[gates]\n";
  for (int i = 0; i < 20; ++i) text += std::to_string(i) + ", 1\n";
  auto g = load(text);
  ASSERT_EQ(g.packed.size(), 85u);
  vz::tfilet_write_list list;
  // Adding 1 gives a device stamp that is sure to differ, so the upload is due.
  ASSERT_TRUE(g.prepare_upload(g.stamp + 1, list, 1000.0));
  EXPECT_EQ(list.file_id, 10u);
  ASSERT_EQ(list.parts.size(), 3u);
  const uint8_t lengths[] = {40, 40, 5};
  for (size_t i = 0; i < 3; ++i) {
    const auto& p = list.parts[i];
    EXPECT_EQ(vz::get_u16_at(p.data(), 0), 10);
    EXPECT_EQ(vz::get_u16_at(p.data(), 2), i);
    EXPECT_EQ(vz::get_u16_at(p.data(), 4), 3);
    EXPECT_EQ(p[6], lengths[i]);
    for (int z = 7; z < 12; ++z) EXPECT_EQ(p[size_t(z)], 0);
    // Part i carries the image from byte i * 40 on: bytes 0 to 39, 40 to 79, then the last 5 of
    // 85.
    EXPECT_TRUE(std::equal(p.begin() + 12, p.begin() + 12 + lengths[i], g.packed.begin() + long(i * 40)));
    EXPECT_TRUE(std::all_of(p.begin() + 12 + lengths[i], p.end(), [](uint8_t b) { return b == 0; }));
  }
}

TEST_F(gates_file, uploads_only_to_other_stamps_and_at_most_once_in_five_seconds) {
  auto g = load("[gates]\n1, 1\n");
  vz::tfilet_write_list list;
  EXPECT_FALSE(g.prepare_upload(g.stamp, list, 10.0));  // the device has it
  EXPECT_TRUE(g.prepare_upload(0, list, 10.0));
  // Only 4.9 s have passed since the upload at 10.0; at 15.0 the full five have, and the bound
  // itself counts as passed.
  EXPECT_FALSE(g.prepare_upload(0, list, 14.9));
  EXPECT_TRUE(g.prepare_upload(0, list, 15.0));
}
