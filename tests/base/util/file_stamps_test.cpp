#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/util/file_stamps.h"
#include "support/temp_folder.h"

namespace {
// 2025-01-01 is day 45658 of the day-based calendar.
constexpr double kNewYear2025 = 45658.0;
double at(int h, int m, int s, int ms) {
  return kNewYear2025 + (((h * 60 + m) * 60 + s) * 1000.0 + ms) / 86400000.0;
}
}  // namespace

TEST(file_stamps, the_four_shapes) {
  struct stamp_case {
    double t;
    const char *date, *minutes, *seconds, *ms;
  };
  const stamp_case cases[] = {
      {at(9, 5, 3, 7), "2025_01_01", "2025_01_01__0905", "2025_01_01__090503", "2025_01_01__090503_007"},
      {at(0, 0, 0, 0), "2025_01_01", "2025_01_01__0000", "2025_01_01__000000", "2025_01_01__000000_000"},
      // The last millisecond of a day stays on its day.
      {at(23, 59, 59, 999), "2025_01_01", "2025_01_01__2359", "2025_01_01__235959", "2025_01_01__235959_999"},
      // 5 March 2024 (day 45356), 14:07:09.042.
      {45356 + (((14 * 60 + 7) * 60 + 9) * 1000.0 + 42) / 86400000.0, "2024_03_05", "2024_03_05__1407",
       "2024_03_05__140709", "2024_03_05__140709_042"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    const vz::calendar_time k = vz::decode_date_time(c.t);
    EXPECT_EQ(vz::date_stamp(uint16_t(k.year), uint16_t(k.month), uint16_t(k.day)), c.date);
    EXPECT_EQ(vz::file_stamp_minutes_at(c.t), c.minutes);
    EXPECT_EQ(vz::file_stamp_seconds_at(c.t), c.seconds);
    EXPECT_EQ(vz::file_stamp_ms(c.t), c.ms);
  }
  // A year below 1000 keeps four digits: the log readers take the year from four places.
  EXPECT_EQ(vz::date_stamp(25, 3, 2), "0025_03_02");
  // The clock-reading forms share the shapes (retaken once across a midnight).
  std::string date = vz::file_stamp_date(), minutes = vz::file_stamp_minutes();
  if (minutes.compare(0, date.size(), date) != 0) date = vz::file_stamp_date();
  EXPECT_EQ(minutes.substr(0, 12), date + "__");
  EXPECT_EQ(minutes.size(), 16u);
  EXPECT_EQ(vz::file_stamp_seconds().size(), 18u);
}

TEST(file_stamps, extensions_and_forced_delete) {
  EXPECT_EQ(vz::add_ext_if_missing("/logs.old/capture", ".csv"), "/logs.old/capture");
  EXPECT_EQ(vz::add_ext_if_missing("capture", ".csv"), "capture.csv");

  testsupport::temp_folder dir;
  const std::string f = dir.file("locked.txt");
  std::ofstream(f) << "x";
  std::filesystem::permissions(f, std::filesystem::perms::owner_read);
  vz::delete_file_forced(f);
  EXPECT_FALSE(std::filesystem::exists(f));
  vz::delete_file_forced(dir.file("missing.txt"));  // quietly
}
