// The accelerometer calibration's model: the rows the manual and the automatic fill make
// from a stream of readings, the summary and the grid, and the .acc files with their
// damaged forms.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/accelcal/accel_cal.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

struct reading {
  float x, y, z;
  uint8_t marker;
};

struct expected_row {
  float x, y, z;
  bool settled;
};

void expect_rows(const taccel_cal_class& c, const std::vector<expected_row>& want, const char* what) {
  ASSERT_EQ(c.rows().size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    const accel_cal_row& r = c.rows()[i];
    EXPECT_EQ(r.v, (accel_triple{want[i].x, want[i].y, want[i].z})) << what << " row " << i;
    EXPECT_EQ(r.settled, want[i].settled) << what << " row " << i;
  }
}

std::vector<char> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

template <typename T>
void poke(std::vector<char>& bytes, size_t offset, T v) {
  std::memcpy(bytes.data() + offset, &v, sizeof v);
}

}  // namespace

TEST(accel_cal_fill, manual_fill_starts_from_the_held_reading_and_save_line_settles_the_live_row) {
  taccel_cal_class c;
  c.manual_fill = true;
  // From a cleared table the first reading makes a settled row of the held one (zeros).
  c.add_sample(100, 200, 300, 0);
  expect_rows(c, {{0, 0, 0, true}}, "first reading");
  // The next turns that row into the live one.
  c.add_sample(110, 210, 310, 1);
  expect_rows(c, {{110, 210, 310, false}}, "second reading");
  c.add_sample(120, 220, 320, 0);
  expect_rows(c, {{120, 220, 320, false}}, "live row follows");
  c.save_line();
  c.line_pending = 1;
  expect_rows(c, {{120, 220, 320, true}}, "saved line");
  // The next reading starts a live row below the saved one.
  c.add_sample(-500, 5, 6, 1);
  expect_rows(c, {{120, 220, 320, true}, {-500, 5, 6, false}}, "after save line");
  c.add_sample(-510, 5, 6, 0);
  expect_rows(c, {{120, 220, 320, true}, {-510, 5, 6, false}}, "the new live row follows");
  EXPECT_EQ(c.line_pending, 0);
}

TEST(accel_cal_fill, auto_fill_starts_a_row_on_motion_and_settles_it_on_the_first_steady_reading) {
  struct step {
    reading r;
    std::vector<expected_row> rows;
    bool moving;
  };
  const std::vector<step> steps = {
      // A jump of more than 10 on one axis starts an unsettled row.
      {{0, 0, 11, 0}, {{0, 0, 11, false}}, true},
      // Still moving: the live row follows.
      {{0, 0, 40, 0}, {{0, 0, 40, false}}, true},
      // Within 10 of the last reading: the row settles there.
      {{0, 0, 45, 0}, {{0, 0, 45, true}}, false},
      // Steady with the same marker: the row follows the reading, still settled.
      {{2, 0, 47, 0}, {{2, 0, 47, true}}, false},
      // The period's first reading stays the reference: 9 from it is steady even though
      // the row now shows another value.
      {{0, 0, 54, 1}, {{0, 0, 54, true}}, false},
      // 11 from the reference: motion, a new row.
      {{0, 0, 56, 1}, {{0, 0, 54, true}, {0, 0, 56, false}}, true},
      // Exactly the current reading and marker while moving: nothing changes.
      {{0, 0, 56, 1}, {{0, 0, 54, true}, {0, 0, 56, false}}, true},
      // The same values with the other marker: a steady reading, it settles.
      {{0, 0, 56, 0}, {{0, 0, 54, true}, {0, 0, 56, true}}, false},
  };
  taccel_cal_class c;
  for (size_t i = 0; i < steps.size(); ++i) {
    const step& s = steps[i];
    c.add_sample(s.r.x, s.r.y, s.r.z, s.r.marker);
    expect_rows(c, s.rows, ("step " + std::to_string(i)).c_str());
    EXPECT_EQ(c.moving(), s.moving) << "step " << i;
  }
}

TEST(accel_cal_summary, plus_and_minus_a_thousand_give_zero_and_k_one) {
  taccel_cal_class c;
  for (const reading r : {reading{1000, 20, 0, 0}, reading{1000, 20, 0, 1}, reading{-1000, 20, 0, 1},
                          reading{-1000, 20, 0, 0}})
    c.add_sample(r.x, r.y, r.z, r.marker);
  ASSERT_EQ(c.rows().size(), 2u);
  EXPECT_FLOAT_EQ(c.zero()[0], 0);
  EXPECT_FLOAT_EQ(c.k()[0], 1);
  const auto& g = c.grid().cells;
  ASSERT_EQ(g.size(), 8u);
  EXPECT_EQ(g[0], (std::array<std::string, 4>{"", "X", "Y", "Z"}));
  EXPECT_EQ(g[1], (std::array<std::string, 4>{"Max", "1000", "20", "0"}));
  EXPECT_EQ(g[2], (std::array<std::string, 4>{"Min", "-1000", "20", "0"}));
  EXPECT_EQ(g[3], (std::array<std::string, 4>{"Delta", "2000", "0", "0"}));
  EXPECT_EQ(g[4], (std::array<std::string, 4>{"Zero", "0", "20", "0"}));
  // An axis whose maximum is its zero has K 100500 and an empty cell.
  EXPECT_EQ(g[5], (std::array<std::string, 4>{"K", "1.000", "", ""}));
  EXPECT_FLOAT_EQ(c.k()[1], taccel_cal_class::kNoValue);
  // Newest first, numbered from the oldest.
  EXPECT_EQ(g[6], (std::array<std::string, 4>{"2", "-1000", "20", "0"}));
  EXPECT_EQ(g[7], (std::array<std::string, 4>{"1", "1000", "20", "0"}));
}

TEST(accel_cal_summary, without_a_settled_row_the_start_values_stand_and_an_empty_table_keeps_the_summary) {
  taccel_cal_class c;
  c.add_sample(0, 0, 50, 0);  // a new row, not settled
  c.refresh_table();
  EXPECT_EQ(c.grid().cells[3][1], "-201000");
  EXPECT_EQ(c.grid().cells[4][1], "0");
  EXPECT_EQ(c.grid().cells[5][1], "-0.010");  // 1000 / -100500
  c.append_current();
  const accel_triple kept = c.zero();
  c.reset();
  c.refresh_table();
  EXPECT_EQ(c.grid().cells.size(), 7u);
  for (size_t r = 1; r <= 6; ++r)
    for (size_t col = 1; col < 4; ++col) EXPECT_EQ(c.grid().cells[r][col], "") << r << "," << col;
  EXPECT_EQ(c.zero(), kept);
}

TEST(accel_cal_summary, readings_show_rounded_halves_to_even) {
  struct row {
    float v;
    const char* text;
  };
  for (const row r : {row{2.5f, "2"}, row{3.5f, "4"}, row{-0.4f, "0"}, row{-2.5f, "-2"}, row{1234.6f, "1235"}})
    EXPECT_EQ(accel_rounded_text(r.v), r.text) << r.v;
}

TEST(accel_cal_file, rows_and_summary_survive_a_save_and_load_and_the_size_follows_the_rows) {
  testsupport::temp_folder dir;
  taccel_cal_class c;
  for (const reading r : {reading{1000, -990, 5, 0}, reading{1000, -990, 5, 1}, reading{-1010, 1000, 7, 1},
                          reading{-1010, 1000, 7, 0}})
    c.add_sample(r.x, r.y, r.z, r.marker);
  const std::string path = dir.file("a.acc");
  ASSERT_TRUE(c.save_file(path));
  const std::vector<char> bytes = file_bytes(path);
  ASSERT_EQ(bytes.size(), 68u + 12u * 2);
  int32_t signature = 0;
  std::memcpy(&signature, bytes.data(), 4);
  EXPECT_EQ(signature, 14843185);
  taccel_cal_class back;
  ASSERT_TRUE(back.load_file(path));
  expect_rows(back, {{1000, -990, 5, false}, {-1010, 1000, 7, false}}, "loaded");
  // Loaded rows are not settled: the file's summary stands until a row settles.
  EXPECT_EQ(back.zero(), c.zero());
  EXPECT_EQ(back.k(), c.k());
  EXPECT_EQ(back.grid().cells[4][1], "-5");
}

TEST(accel_cal_file, a_damaged_file_loads_what_it_holds) {
  testsupport::temp_folder dir;
  taccel_cal_class c;
  c.add_sample(0, 0, 100, 0);
  c.add_sample(0, 0, 101, 0);
  c.add_sample(0, 0, 300, 0);
  c.add_sample(0, 0, 301, 0);
  const std::string path = dir.file("a.acc");
  ASSERT_TRUE(c.save_file(path));
  const std::vector<char> good = file_bytes(path);
  struct damage {
    const char* what;
    std::vector<char> bytes;
    size_t rows;
  };
  std::vector<char> huge = good;
  poke<int32_t>(huge, 64, 200000);
  std::vector<char> negative = good;
  poke<int32_t>(negative, 64, -1);
  std::vector<char> short_rows(good.begin(), good.begin() + 82);  // the second row cut in its first value
  std::vector<char> short_head(good.begin(), good.begin() + 30);
  for (const damage& d : {damage{"row count 200000", huge, 0}, damage{"row count -1", negative, 0},
                          damage{"ends inside the rows", short_rows, 2}, damage{"ends inside the summary", short_head, 0},
                          damage{"empty", {}, 0}}) {
    write_bytes(path, d.bytes);
    taccel_cal_class back;
    back.add_sample(0, 0, 999, 0);  // something the load must replace
    ASSERT_TRUE(back.load_file(path)) << d.what;
    EXPECT_EQ(back.rows().size(), d.rows) << d.what;
    if (d.rows == 2) {
      EXPECT_EQ(back.rows()[0].v[2], 101) << d.what;
      EXPECT_EQ(back.rows()[1].v, (accel_triple{0, 0, 0})) << d.what;  // not reached: zeros
    }
  }
  taccel_cal_class missing;
  EXPECT_FALSE(missing.load_file(dir.file("none.acc")));
}
