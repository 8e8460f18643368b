/*
 * Checks the text of date and time stamps built from day-based values, then the extension helper
 * and the deletion of a read-only or missing file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/util/file_stamps.h"
#include "support/temp_folder.h"

namespace {
// 2025-01-01 is day 45658 of the day-based calendar.
constexpr double kNewYear2025 = 45658.0;
// The time of day becomes a fraction of a day: 9:05:03.007 is 32703007 ms, about 0.378507.
double at(int h, int m, int s, int ms) {
  return kNewYear2025 + (((h * 60 + m) * 60 + s) * 1000.0 + ms) / 86400000.0;
}
}  // namespace

TEST(file_stamps, shapes_of_the_stamps) {
  const double t = at(9, 5, 3, 7);
  EXPECT_EQ(vz::file_stamp_minutes_at(t), "2025_01_01__0905");
  EXPECT_EQ(vz::file_stamp_seconds_at(t), "2025_01_01__090503");
  EXPECT_EQ(vz::file_stamp_ms(t), "2025_01_01__090503_007");
  EXPECT_EQ(vz::date_stamp(2024, 3, 5), "2024_03_05");
  // The last millisecond of a day stays on its day.
  EXPECT_EQ(vz::file_stamp_ms(at(23, 59, 59, 999)), "2025_01_01__235959_999");
}

TEST(file_stamps, extensions_and_forced_delete) {
  // The dot in the folder name is enough for the path to count as having an extension.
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
