// The measured distance gradient: the CSV's points, their order and the calibration.
#include <gtest/gtest.h>

#include "defaults_fixture.h"
#include "devices/defaults/defaults_unit.h"
#include "wire/bytes.h"
#include "wire/crc16.h"

namespace vz {
namespace {

using testing_defaults::defaults_fixture;

// Each line goes through parse_grad_csv alone, so the number of points returned says whether that
// line counted. Two fields that start with a number and are split by a comma make a point; a unit
// after a space and further fields are ignored, so "1.5 m,2.0 m" gives 1.5 and 2.0. A field that
// breaks off inside a number, such as "1e" or "1-2", rejects the whole line.
TEST(grad_csv, which_lines_give_points) {
  struct row {
    const char* line;
    bool point;
    float value;
    float distance;
  };
  const row rows[] = {
      {"1.02,1.00", true, 1.02f, 1.00f},
      {"-0.5,2e-3", true, -0.5f, 0.002f},
      {"1.5 m,2.0 m", true, 1.5f, 2.0f},
      {"+3,4E1,extra,fields", true, 3.0f, 40.0f},
      {"1.5m;2.0m", false, 0, 0},
      {"; 1,2", false, 0, 0},
      {"", false, 0, 0},
      {"abc,2", false, 0, 0},
      {"1,", false, 0, 0},
      {"1-2,3", false, 0, 0},
      {"1e,3", false, 0, 0},
  };
  for (const auto& r : rows) {
    const auto points = parse_grad_csv({r.line});
    // This must stop the test on a wrong size, because points[0] is read below.
    ASSERT_EQ(points.size(), r.point ? 1u : 0u) << r.line;
    if (!r.point) continue;
    EXPECT_FLOAT_EQ(points[0].value, r.value) << r.line;
    EXPECT_FLOAT_EQ(points[0].distance, r.distance) << r.line;
  }
}

// Packs the two-point rule: one entry per point (correction, distance in mm).
class raw_corrections : public grad_table_builder {
 public:
  // The table is one count byte and six bytes per point. Fewer than two points give the single
  // byte 0, which the loader accepts as a table without entries.
  std::vector<uint8_t> build(const std::vector<tcal_line>& points) override {
    // Kept before the early return, so a test can see what the loader passed in even when nothing
    // is packed.
    seen = points;
    std::vector<uint8_t> t{uint8_t(points.size() < 2 ? 0 : points.size())};
    if (points.size() < 2) return t;
    for (const auto& p : points) {
      // Rounding is needed because 1.02 and 1.00 do not differ by exactly 0.02 in binary; a plain
      // cast of the product could give 19 instead of 20.
      const int32_t c = int32_t(std::lround((p.value - p.distance) * 1000));
      const uint32_t d = uint32_t(std::lround(p.distance * 1000));
      // Each 24-bit number goes out as its top byte, then its low 16 bits with the low byte first.
      // A correction of 20 becomes 00 14 00 and a distance of 1000 becomes 00 E8 03, which is why
      // the tests read a 16-bit value at offsets 1 and 4 of an entry.
      t.insert(t.end(), {uint8_t(c >> 16), uint8_t(c), uint8_t(c >> 8), uint8_t(d >> 16), uint8_t(d), uint8_t(d >> 8)});
    }
    return t;
  }
  std::vector<tcal_line> seen;
};

class grad_calibration : public defaults_fixture {
 protected:
  // The loader gets a pointer to the fixture's own builder, so the tables in these tests come from
  // the packing above and builder.seen shows the loader's points.
  grad_calibration() { loader.grad_builder = &builder; }
  raw_corrections builder;
  distance_calibration cal;
  // Hands out pointers into cal, so what a load writes can be read from cal directly afterwards.
  calibration_ref ref() { return {cal.bytes.data(), &cal.points}; }
};

TEST_F(grad_calibration, two_points_give_two_entries_with_their_checksum) {
  const std::string file = put("g.csv", "1.02,1.00\n2.05,2.00\n");
  ASSERT_TRUE(loader.load_grad_csv(file, ref()));
  EXPECT_EQ(cal.bytes[kCalPresent], 1);
  EXPECT_EQ(cal.bytes[kCalCount], 2);
  EXPECT_EQ(cal.bytes[kCalRawCount], 2);
  // For 1.02 at 1.00 the entry holds (1.02 - 1.00) * 1000 = 20 and 1000; the second entry, six
  // bytes on, holds 50 and 2000.
  const uint8_t* e = cal.bytes.data() + kCalEntries;
  EXPECT_EQ(tessaro::load_le<uint16_t>(e + 1), 20);
  EXPECT_EQ(tessaro::load_le<uint16_t>(e + 4), 1000);
  EXPECT_EQ(tessaro::load_le<uint16_t>(e + 6 + 1), 50);
  EXPECT_EQ(tessaro::load_le<uint16_t>(e + 6 + 4), 2000);
  // The checksum starts at the count byte and covers 1 + 2 * 6 = 13 bytes, so it changes with the
  // number of entries as well as with their contents.
  EXPECT_EQ(tessaro::load_le<uint16_t>(cal.bytes.data() + kCalChecksum),
            tessaro::crc16(cal.bytes.data() + kCalCount, 13));
}

// The builder relies on the loader for the order. Of the two points at distance 2, the one from
// line three (value 7) comes before the one from line two (value 1).
TEST_F(grad_calibration, points_are_sorted_by_distance_equal_ones_later_line_first) {
  const std::string file = put("g.csv", "5,3\n1,2\n7,2\n9,1\n");
  ASSERT_TRUE(loader.load_grad_csv(file, ref()));
  ASSERT_EQ(builder.seen.size(), 4u);
  EXPECT_EQ(builder.seen[0].value, 9);
  EXPECT_EQ(builder.seen[1].value, 7);
  EXPECT_EQ(builder.seen[2].value, 1);
  EXPECT_EQ(builder.seen[3].value, 5);
  EXPECT_EQ(cal.points.size(), 4u);
}

// The raw count holds the points read and the other count the entries built, so a single point
// gives 1 and 0. The load still succeeds.
TEST_F(grad_calibration, one_usable_line_gives_no_entry) {
  const std::string file = put("g.csv", "1.02,1.00\nnot a point\n");
  ASSERT_TRUE(loader.load_grad_csv(file, ref()));
  EXPECT_EQ(cal.bytes[kCalCount], 0);
  EXPECT_EQ(cal.bytes[kCalRawCount], 1);
}

TEST_F(grad_calibration, more_than_255_points_are_refused_with_a_message) {
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::to_string(i + 1) + ".01," + std::to_string(i + 1) + "\n";
  const std::string file = put("g.csv", text);
  // A stale count is planted to show that a refused load clears the calibration instead of leaving
  // the earlier one in force.
  cal.bytes[kCalCount] = 5;
  EXPECT_FALSE(loader.load_grad_csv(file, ref()));
  EXPECT_EQ(cal.bytes[kCalCount], 0);
  EXPECT_EQ(cal.bytes[kCalRawCount], 0);
  EXPECT_TRUE(cal.points.empty());
  ASSERT_EQ(trace.lines.size(), 1u);
  EXPECT_NE(trace.lines[0].find("256 points, more than the 255"), std::string::npos) << trace.lines[0];

  // The last "256" is the distance in the final line, not its value. The cut leaves "256.01,",
  // which has no second number and gives no point, so exactly 255 remain.
  text.erase(text.rfind("256"));
  put("g.csv", text);
  EXPECT_TRUE(loader.load_grad_csv(file, ref()));
  EXPECT_EQ(cal.bytes[kCalRawCount], 255);
}

TEST_F(grad_calibration, a_missing_file_leaves_no_calibration) {
  cal.bytes[kCalPresent] = 1;
  cal.bytes[kCalCount] = 3;
  EXPECT_FALSE(loader.load_grad_csv(folder.file("none.csv"), ref()));
  EXPECT_EQ(cal.bytes[kCalPresent], 0);
  EXPECT_EQ(cal.bytes[kCalCount], 0);
}

// The map's calibration follows the file as it is now: a file that went takes the points
// of the earlier one with it.
TEST_F(grad_calibration, the_maps_calibration_is_the_file_as_it_stands) {
  const std::string file = put("grad.csv", "1.02,1.00\n2.05,2.00\n");
  ASSERT_TRUE(load_distance_grad_file(file));
  // The reference is taken once and read again after each load, so the loads must update this same
  // object in place.
  const distance_calibration& map_cal = global_distance_calibration();
  EXPECT_EQ(map_cal.bytes[kCalPresent], 1);
  EXPECT_EQ(map_cal.bytes[kCalRawCount], 2);
  EXPECT_EQ(map_cal.points.size(), 2u);
  std::filesystem::remove(file);
  EXPECT_FALSE(load_distance_grad_file(file));
  EXPECT_EQ(map_cal.bytes[kCalPresent], 0);
  EXPECT_EQ(map_cal.bytes[kCalRawCount], 0);
  EXPECT_TRUE(map_cal.points.empty());
  // A file that exists but holds no point still counts as present, unlike a missing one; the
  // present byte is what tells the two apart.
  put("grad.csv", "; nothing measured yet\n");
  EXPECT_TRUE(load_distance_grad_file(file));
  EXPECT_EQ(map_cal.bytes[kCalPresent], 1);
  EXPECT_TRUE(map_cal.points.empty());
}

TEST(grad_filters, reset_gives_nine_neutral_filters) {
  std::array<uint8_t, kFilterTableSize> t;
  // The table is filled with a value that is not neutral, so a byte the reset skips shows up
  // below.
  t.fill(0xCC);
  distance_grad_reset(t.data());
  // A filter takes ten bytes: a 16-bit 0, then two floats of 1.0 at offsets 2 and 6. The floats
  // are not aligned, hence the reads through load_le.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(tessaro::load_le<int16_t>(t.data() + 10 * i), 0);
    EXPECT_EQ(tessaro::load_le<float>(t.data() + 10 * i + 2), 1.0f);
    EXPECT_EQ(tessaro::load_le<float>(t.data() + 10 * i + 6), 1.0f);
  }
}

}  // namespace
}  // namespace vz
