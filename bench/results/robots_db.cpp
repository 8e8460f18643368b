/*
 * Keeps the robot bench's rows in a results workbook and its CSV twin by turning them into stored
 * pairs, and back, for one tresults_book. Position ties everything together: row r has title r,
 * pair r and sheet column r + 1, so the title table, the row constants and the files already
 * stored all depend on one order. The book is opened by start or by a change of tests folder, and
 * a new folder is given a workbook before it is opened.
 */
#include "bench/results/robots_db.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "base/util/program_folder.h"

namespace vz {

namespace {

// Index 1 must stay the robot's id, 8 the factory and 10 the band, to match kRobotRowId,
// kRobotRowFactory and kRobotRowBand. Moving a title shifts it against rows already stored. The
// array's size is fixed, so a title left out would still compile and leave a null pointer at the
// end.
const char* const kRobotTitles[kRobotResultRows] = {"Date",
                                                    "ID of robot",
                                                    "ID of main computer",
                                                    "ID of odometry CPU",
                                                    "ID of lidars CPU",
                                                    "ID of master rovik",
                                                    "ID of slave rovik",
                                                    "Device address",
                                                    "Factory",
                                                    "Device type",
                                                    "Radio band",
                                                    "ID of modem",
                                                    "ID of reference beacon",
                                                    "Vbat voltage, V (10.0..13.5)",
                                                    "5V bus voltage, V (4.5..5.5)",
                                                    "CPU voltage, V (3.1..3.5)",
                                                    "IMU",
                                                    "Omni left",
                                                    "Omni right",
                                                    "Motor left, ticks/m",
                                                    "Motor right, ticks/m",
                                                    "Current (min/avg/max), A",
                                                    "Sonar left",
                                                    "Sonar right",
                                                    "Speaker left",
                                                    "Speaker right",
                                                    "Buzzer",
                                                    "LIDARs",
                                                    "Button 1",
                                                    "Button 2",
                                                    "Camera+HDMI",
                                                    "USB",
                                                    "N/A",
                                                    "RSSI test",
                                                    "Bluetooth RSSI test",
                                                    "Wi-Fi RSSI test"};

tresults_book::layout robot_layout() {
  tresults_book::layout l;
  l.base = "kv_robots_db";
  l.titles.assign(std::begin(kRobotTitles), std::end(kRobotTitles));
  l.contrast_font = false;
  return l;
}

}  // namespace

// A row outside 0..35 gives an empty string, not null, so callers can use the result as text
// unchecked.
const char* robot_result_title(int32_t row) {
  return row >= 0 && row < kRobotResultRows ? kRobotTitles[row] : "";
}

void seed_tests_workbook(const std::string& base, const std::string& tests_folder) {
  const std::string from = program_file(base + ".xlsx");
  const std::string to = tests_folder + base + ".xlsx";
  std::error_code ec;
  // When the tests folder is the program folder, both paths name one file and there is nothing to
  // copy. If a file is missing, this gives false and the next test decides.
  if (std::filesystem::equivalent(from, to, ec)) return;
  // copy_results_file replaces its target, so this test is what keeps a workbook already holding
  // results.
  if (!std::filesystem::exists(from, ec) || std::filesystem::exists(to, ec)) return;
  copy_results_file(from, to);
}

// The two empty hooks mean no run folder copies and the default file stamp. The tests folder is
// asked for through its function, so a later change is seen by the same object.
trb_excel_devices_db::trb_excel_devices_db(std::function<std::string()> tests_folder,
                                           std::function<void(const std::string&)> tell)
    : book_(robot_layout(), {std::move(tests_folder), {}, std::move(tell), {}}) {}

bool trb_excel_devices_db::start() { return book_.open(); }

void trb_excel_devices_db::close() { book_.close(); }

void trb_excel_devices_db::write_device_row(const robot_result_rows& rows) {
  std::vector<stored_pair> pairs;
  pairs.reserve(rows.size());
  for (const robot_result_row& r : rows) pairs.push_back({r.text, r.colour, true});
  book_.write_row(rows[kRobotRowId].text, pairs);
}

bool trb_excel_devices_db::read_device_row(robot_result_rows& rows) {
  const stored_row stored = book_.read_row(rows[kRobotRowId].text);
  if (!stored.found) return false;
  for (size_t r = 0; r < rows.size() && r < stored.pairs.size(); ++r) {
    const stored_pair& p = stored.pairs[r];
    // A pair that does not load leaves the bench's own text, colour and state as they were.
    if (!p.loads()) continue;
    rows[r].text = p.text;
    rows[r].colour = p.colour;
    rows[r].state = p.colour == kResultGreen ? 1 : 0;
  }
  return true;
}

// With another factory and the same band the result is 2, with both different 3.
int32_t trb_excel_devices_db::compare_factory_band(const robot_result_rows& rows, const std::string& factory,
                                                   const std::string& band) {
  int32_t bits = 0;
  if (rows[kRobotRowFactory].text != factory) bits |= 2;
  if (rows[kRobotRowBand].text != band) bits |= 1;
  return bits;
}

void trb_excel_devices_db::apply_factory_band_to_all(const std::string& factory, const std::string& band) {
  // Rows count from 0 and sheet columns from 1: factory row 8 is column 9, band row 10 is column
  // 11.
  book_.write_column_to_all({{kRobotRowFactory + 1, factory}, {kRobotRowBand + 1, band}});
}

void trb_excel_devices_db::tests_folder_changed() {
  // Seeding comes first, because opening a folder without a workbook starts a new one.
  seed_tests_workbook(book_.shape().base, book_.folder());
  book_.open();
}

}  // namespace vz
