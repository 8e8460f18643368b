/*
 * Checks the table of minimum firmware versions and the rules for comparing versions against it.
 * The table is read from a file; if there is none, the built-in rows are used and written out for
 * the next start. A device's type, variant and a further byte form the key of its row, and a
 * device without a row is never below the minimum. Versions are three small numbers, written as
 * text with a two-digit minor part followed by the build digit.
 */
#include "devices/defaults/supported_versions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace vz {
namespace {

std::vector<std::string> file_lines(const std::string& path) {
  std::istringstream in(testsupport::read_file(path));
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The casts let the tests pass plain integers, which the braces would otherwise refuse as
// narrowing.
firmware_version v(int major, int minor, int build) { return {uint8_t(major), uint8_t(minor), uint8_t(build)}; }

TEST(supported_versions, without_the_file_the_built_in_table_is_written) {
  testsupport::temp_folder dir;
  const std::string file = dir.file("versions_table.ini");
  tdevice_supported_versions versions(file);
  EXPECT_FALSE(versions.table_from_file());
  const auto lines = file_lines(file);
  // One line for the version and 34 rows, so the row at index i is on line i + 1.
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[0], "Version= 9.200");
  EXPECT_EQ(lines[1], "Min_version_for_device1024= 8.400");
  EXPECT_EQ(lines[4], "Min_version_for_RHU= 8.660") << "the fourth row";
  EXPECT_EQ(lines[7], "Min_version_for_device2054= 8.400");
  EXPECT_EQ(lines[34], "Min_version_for_device49= 6.004");
  firmware_version min;
  EXPECT_FALSE(versions.minimum_for(48, 0, 0, min)) << "a built-in table names no minimum";

  // Read back, the file gives every row it was written with.
  tdevice_supported_versions again(file);
  // Reading what was just written closes the circle, and from then on the rows count as coming
  // from the file.
  EXPECT_TRUE(again.table_from_file());
  ASSERT_EQ(again.rows().size(), versions.rows().size());
  for (size_t i = 0; i < again.rows().size(); ++i) {
    EXPECT_EQ(again.rows()[i].key, versions.rows()[i].key);
    EXPECT_EQ(again.rows()[i].text, versions.rows()[i].text);
  }
  EXPECT_EQ(file_lines(file), lines) << "a file that gave rows is not rewritten";
}

TEST(supported_versions, a_file_with_one_row) {
  testsupport::temp_folder dir;
  const std::string file = dir.file("versions_table.ini");
  std::ofstream(file) << "Version= 1.000\nMin_version_for_device42= 8.500\nMin_version_for_device2054= 8.700\n";
  tdevice_supported_versions versions(file);
  ASSERT_EQ(versions.rows().size(), 2u);
  // The stored version is the built-in one; the 1.000 in the file does not replace it.
  EXPECT_EQ(versions.stored_version_text(), "9.200");
  EXPECT_TRUE(versions.is_below_minimum(v(8, 43, 0), 42, 0, 0));
  EXPECT_FALSE(versions.is_below_minimum(v(1, 0, 0), 32, 0, 0)) << "no row, never below";
  // Type 54 with variant 1 gives 54 + 2000 = 2054, whose minimum is 8.70, so 8.60 is below it.
  EXPECT_TRUE(versions.is_below_minimum(v(8, 60, 0), 54, 1, 0)) << "key 54 + 2000 x variant, read back";
  firmware_version min;
  ASSERT_TRUE(versions.minimum_for(42, 0, 0, min));
  EXPECT_EQ(min.minor, 50);
}

TEST(supported_versions, texts_and_comparisons) {
  EXPECT_EQ(tdevice_supported_versions::version_text(v(7, 78, 4)), "7.784");
  EXPECT_EQ(tdevice_supported_versions::version_text(v(9, 5, 0)), "9.050");
  firmware_version p = v(1, 2, 3);
  EXPECT_TRUE(tdevice_supported_versions::parse_version_text("8.651", p));
  EXPECT_EQ(p.minor, 65);
  EXPECT_EQ(p.build, 1);
  // The last digit is the build and the digits before it are the minor part, so "8.1234" gives 123
  // and 4. "8.99999" would need a minor part of 9999, which does not fit a byte.
  EXPECT_TRUE(tdevice_supported_versions::parse_version_text("8.1234", p));
  EXPECT_EQ(p.minor, 123);
  EXPECT_EQ(p.build, 4);
  p = v(1, 2, 3);
  for (const char* bad : {"8", "x.100", "8.x", "", "8.99999"})
    EXPECT_FALSE(tdevice_supported_versions::parse_version_text(bad, p)) << bad;
  // A refused text leaves the target as it was, so the 1 set above must still be there.
  EXPECT_EQ(p.major, 1);
  EXPECT_EQ(compare_versions(v(8, 1, 0x13), v(8, 1, 3)), 0) << "only the low four bits of the build";
}

TEST(supported_versions, rhu_rows_the_major_seven_rule_and_lifting) {
  testsupport::temp_folder dir;
  const std::string file = dir.file("versions_table.ini");
  std::ofstream(file) << "Min_version_for_device48= 8.651\nMin_version_for_RHU= 8.660\n"
                         "Min_version_for_device50= 7.080\nMin_version_for_device36= 8.000\n";
  tdevice_supported_versions versions(file);
  // The last byte alone decides between the two rows of type 48. Version 8.65.5 is below the 8.660
  // of key 4048 but above the 8.651 of key 48.
  EXPECT_EQ(versions.version_key(48, 0, 0x25), 4048);
  EXPECT_EQ(versions.version_key(48, 0, 0x45), 48);
  EXPECT_TRUE(versions.is_below_minimum(v(8, 65, 5), 48, 0, 0x25));
  EXPECT_FALSE(versions.is_below_minimum(v(8, 65, 5), 48, 0, 0x45));
  // The minimum is 7.08. Compared as 15 the minor part would pass; counted as 5 it is below.
  EXPECT_TRUE(versions.is_below_minimum(v(7, 15, 3), 50, 0, 0)) << "7.15.3 compares as 7.05.3";

  firmware_version tx = v(7, 30, 0);
  // Lifting changes the version in place. 7.30.0 on type 36 ends at the set version 9.20.0, while
  // 7.18.0 on type 50 ends at 9.30, ten minor steps higher.
  versions.lift_to_set_version(tx, 36, 0, 0);
  EXPECT_EQ(compare_versions(tx, v(9, 20, 0)), 0);
  firmware_version seven = v(7, 18, 0);
  versions.lift_to_set_version(seven, 50, 0, 0);
  EXPECT_EQ(seven.major, 9);
  EXPECT_EQ(seven.minor, 30);
  firmware_version newer = v(9, 21, 0);
  versions.lift_to_set_version(newer, 48, 0, 0);
  EXPECT_EQ(newer.minor, 21) << "above the set version stays";
}

}  // namespace
}  // namespace vz
