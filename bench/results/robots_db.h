// The robot test-results workbook kv_robots_db.xlsx and its CSV twin in the tests folder:
// one row per robot, all 36 bench rows in columns 1..36 (twin fields 2r and 2r + 1), found
// by "ID of robot" in column 2. Unlike the beacon workbook every row is stored, every robot
// is taken, nothing is copied to a run folder, and a cell's colour leaves its font alone.
//
// The robot bench keeps its rows as robot_result_rows and calls, GUI thread only:
//   start()                         when its window shows (opens the workbook);
//   read_device_row(rows)           when a robot becomes the robot under test; then, when
//                                   it returns true, compare_factory_band(rows, factory,
//                                   band) and the copy dialog with the bits it gives;
//   write_device_row(rows)          after every result and setting change;
//   apply_factory_band_to_all(...)  for the dialog's "all lines" answer;
//   tests_folder_changed(name)      on Enter in its tests folder edit;
//   close()                         when its window closes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "bench/results/results_book.h"

namespace vz {

constexpr int32_t kRobotResultRows = 36;
constexpr int32_t kRobotRowId = 1, kRobotRowFactory = 8, kRobotRowBand = 10;

struct robot_result_row {
  std::string text = "not tested";
  color_t colour = kResultWhite;
  int32_t state = 0;  // 0 not passed, 1 passed
};
using robot_result_rows = std::array<robot_result_row, kRobotResultRows>;

// The titles of the robot bench's rows, in row order.
const char* robot_result_title(int32_t row);

class trb_excel_devices_db {
 public:
  // tests_folder: where the files are (trailing '/'); tell: the bench's notice for a
  // workbook that could not be read or saved.
  trb_excel_devices_db(std::function<std::string()> tests_folder, std::function<void(const std::string&)> tell);

  bool start();
  void close();
  bool is_open() const { return book_.is_open(); }

  void write_device_row(const robot_result_rows& rows);
  // Loads the robot's stored row (key: row 1's text) into the rows: a pair whose text is
  // "not applicable" or whose colour is gray is passed over, green gives state 1. True when
  // the twin or the workbook had the robot.
  bool read_device_row(robot_result_rows& rows);
  // Bit value 2: row 8 differs from the factory; bit value 1: row 10 from the band.
  static int32_t compare_factory_band(const robot_result_rows& rows, const std::string& factory,
                                      const std::string& band);
  void apply_factory_band_to_all(const std::string& factory, const std::string& band);
  // The operator named another tests folder (already stored): the program folder's
  // workbook is copied there when that folder has none, and the workbook opened there.
  void tests_folder_changed();

  tresults_book& book() { return book_; }

 private:
  tresults_book book_;
};

// The program folder's workbook of that base name copied into the tests folder, unless a
// workbook is there already (it holds the units' rows); nothing without a source.
void seed_tests_workbook(const std::string& base, const std::string& tests_folder);

}  // namespace vz
