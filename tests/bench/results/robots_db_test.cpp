// The robot workbook: all 36 rows stored (72 twin fields a line), loading passes over
// "not applicable" and gray pairs and gives the passed state only for green, the factory
// and band compared with the bench's, and a new tests folder gets the program folder's
// workbook only when it has none of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/util/program_folder.h"
#include "bench/results/openpyxl_reader.h"
#include "bench/results/robots_db.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

class robots_db_test : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(folder); }
  trb_excel_devices_db make() {
    return trb_excel_devices_db([this] { return folder; }, [this](const std::string& t) { told.push_back(t); });
  }
  static robot_result_rows robot(const std::string& id) {
    robot_result_rows rows;
    rows[0] = {"2026_12_15__1840", kResultGreen, 1};
    rows[kRobotRowId] = {id, kResultGreen, 1};
    rows[kRobotRowFactory] = {"U", kResultGreen, 1};
    rows[kRobotRowBand] = {"915 MHz", kResultGreen, 1};
    rows[16] = {"OK", kResultGreen, 1};
    rows[17] = {"failed", kResultRed, 0};
    return rows;
  }
  std::string twin() const { return testsupport::read_file(folder + "kv_robots_db.csv"); }

  testsupport::temp_folder dir;
  std::string folder = dir.path() + "/robot_tests/";
  std::vector<std::string> told;
};

size_t count_of(const std::string& s, char c) { return size_t(std::count(s.begin(), s.end(), c)); }

}  // namespace

TEST_F(robots_db_test, a_new_robot_gets_a_line_of_72_fields_and_a_row_of_36_columns) {
  trb_excel_devices_db db = make();
  ASSERT_TRUE(db.start());
  db.write_device_row(robot("R00001"));
  const std::string line = twin();
  EXPECT_EQ(count_of(line, ','), 72u);
  EXPECT_EQ(line.substr(line.size() - 3), ",\r\n");
  EXPECT_EQ(line.substr(0, 52), "2026_12_15__1840,32768,R00001,32768,not tested,16777");
  const tworkbook_sheet& s = db.book().sheet();
  EXPECT_EQ(s.text(1, 36), "Wi-Fi RSSI test");
  EXPECT_EQ(s.text(2, 2), "R00001");
  EXPECT_EQ(s.text(2, 18), "failed");
  EXPECT_EQ(s.fill_colour(2, 18), kResultRed);
  // The robot workbook leaves the font alone.
  EXPECT_FALSE(s.cell(2, 18)->font_colour.has_value());
  db.close();
}

TEST_F(robots_db_test, loading_passes_over_not_applicable_and_gray_and_only_green_passes) {
  SKIP_WITHOUT_OPENPYXL();
  // A workbook written by another program, no twin.
  const std::string out = testsupport::run_python(R"(
import sys, openpyxl
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook(); ws = wb.active
ws.cell(1, 2, 'ID of robot')
def put(c, text, rgb):
    ws.cell(2, c, text).fill = PatternFill('solid', fgColor=rgb)
put(1, 'stored date', 'FF008000')
put(2, 'R00002', 'FF008000')
put(9, 'not applicable', 'FF008000')
put(17, 'gray result', 'FF808080')
put(18, 'OK', 'FFFFFF00')
put(19, '1234', 'FF008000')
ws.cell(3, 2, 'R00003')
wb.save(sys.argv[1])
print('ok')
)",
                                                  folder + "kv_robots_db.xlsx");
  ASSERT_EQ(out, "ok\n");
  trb_excel_devices_db db = make();
  ASSERT_TRUE(db.start());
  robot_result_rows rows;
  rows[kRobotRowId].text = "R00002";
  rows[8] = {"U", kResultGreen, 1};
  rows[16] = {"kept", kResultRed, 0};
  ASSERT_TRUE(db.read_device_row(rows));
  EXPECT_EQ(rows[0].text, "stored date");
  EXPECT_EQ(rows[0].state, 1);
  EXPECT_EQ(rows[8].text, "U");          // "not applicable" passed over
  EXPECT_EQ(rows[16].text, "kept");      // gray passed over
  EXPECT_EQ(rows[17].text, "OK");        // yellow: taken, not passed
  EXPECT_EQ(rows[17].colour, kResultYellow);
  EXPECT_EQ(rows[17].state, 0);
  EXPECT_EQ(rows[18].state, 1);
  EXPECT_EQ(rows[20].text, "");          // an empty cell: white, empty
  EXPECT_EQ(rows[20].colour, kResultWhite);
  EXPECT_EQ(db.book().marked_row(), 2);
  // Row 2's key ends no search: the robot in row 3 is found.
  robot_result_rows other;
  other[kRobotRowId].text = "R00003";
  EXPECT_TRUE(db.read_device_row(other));
  other[kRobotRowId].text = "R00009";
  EXPECT_FALSE(db.read_device_row(other));
}

TEST_F(robots_db_test, the_twin_answers_first_and_its_gray_pairs_are_passed_over) {
  std::string line = "d,32768,R00004,32768,";
  for (int r = 2; r < kRobotResultRows; ++r) line += r == 5 ? "x,8421504," : (r == 6 ? "not applicable,32768," : "v,255,");
  std::ofstream(folder + "kv_robots_db.csv", std::ios::binary) << line << "\r\n";
  trb_excel_devices_db db = make();
  robot_result_rows rows;
  rows[kRobotRowId].text = "R00004";
  ASSERT_TRUE(db.read_device_row(rows));
  EXPECT_EQ(rows[5].text, "not tested");
  EXPECT_EQ(rows[6].text, "not tested");
  EXPECT_EQ(rows[7].text, "v");
  EXPECT_EQ(rows[7].colour, kResultRed);
}

TEST_F(robots_db_test, factory_and_band_differences_give_the_dialog_bits) {
  robot_result_rows rows = robot("R1");
  struct row {
    const char* factory;
    const char* band;
    int32_t bits;
  };
  for (const row& r : std::vector<row>{{"U", "915 MHz", 0}, {"V", "915 MHz", 2}, {"U", "433 MHz", 1}, {"", "433 MHz", 3}})
    EXPECT_EQ(trb_excel_devices_db::compare_factory_band(rows, r.factory, r.band), r.bits) << r.factory << r.band;
}

TEST_F(robots_db_test, all_lines_get_the_factory_and_band_down_to_the_first_row_without_id) {
  trb_excel_devices_db db = make();
  ASSERT_TRUE(db.start());
  db.write_device_row(robot("R1"));
  db.write_device_row(robot("R2"));
  db.apply_factory_band_to_all("Z", "433 MHz");
  const tworkbook_sheet& s = db.book().sheet();
  EXPECT_EQ(s.text(2, 9), "Z");
  EXPECT_EQ(s.text(3, 11), "433 MHz");
  EXPECT_EQ(count_of(twin(), 'Z'), 0u);  // the twin is not touched
}

TEST_F(robots_db_test, a_new_tests_folder_gets_the_program_folder_workbook_only_when_it_has_none) {
  const std::string seed = program_file("kv_robots_db.xlsx");
  {
    tworkbook_sheet s;
    s.write_text(2, 2, "SEED", true);
    std::string error;
    ASSERT_TRUE(s.save(seed, error)) << error;
  }
  // An empty folder takes the seed.
  trb_excel_devices_db db = make();
  db.tests_folder_changed();
  EXPECT_EQ(db.book().sheet().text(2, 2), "SEED");
  db.write_device_row(robot("R5"));
  db.close();
  // A folder with its own workbook keeps it.
  trb_excel_devices_db again = make();
  again.tests_folder_changed();
  EXPECT_EQ(again.book().sheet().text(3, 2), "R5");
  again.close();
  std::filesystem::remove(seed);
}
