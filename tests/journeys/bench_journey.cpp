// The beacon bench, the robot bench and the map's submap strip in the running program
// against devsim. A unit's line, stored when the operator chooses its band, lands in the
// results workbook and its CSV twin, and selecting the next unit (whose band is fixed)
// leaves the first unit's line as it was. devsim's Kubrel-2 robot goes through a stage of
// the robot bench into the robot workbook. The map's "+" adds a submap the modem then
// reports.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/state/global_state.h"
#include "base/util/switches.h"
#include "bench/multitest/window/devices_db_form.h"
#include "bench/results/openpyxl_reader.h"
#include "bench/robot/robot_bench.h"
#include "bench/robot/window/robot_bench_form.h"
#include "bench/run_folder.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "journeys/journey.h"
#include "map/data/submap_model.h"
#include "map/window/map_window.h"
#include "support/temp_folder.h"

namespace {

// The twin's line whose third field (the unit's ID) is the given one.
std::string twin_line(const std::string& twin, const std::string& id) {
  std::istringstream in(twin);
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find(','), b = line.find(',', a + 1), c = line.find(',', b + 1);
    if (c != std::string::npos && line.substr(b + 1, c - b - 1) == id) return line;
  }
  return {};
}

// The workbook as openpyxl reads it: per data row the ID (column B), the band (F) and
// the self oscilloscope (J).
std::string workbook_rows(const std::string& path) {
  return testsupport::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for r in range(2, ws.max_row + 1):
    print(ws.cell(r, 2).value, ws.cell(r, 6).value, ws.cell(r, 10).value)
)",
                                 path);
}

// The twin's lines that name the ID.
std::vector<std::string> lines_naming(const std::string& twin, const std::string& id) {
  std::vector<std::string> found;
  std::istringstream in(twin);
  for (std::string line; std::getline(in, line);)
    if (line.find(id) != std::string::npos) found.push_back(line);
  return found;
}

// What the program made of the robot, for a failure's message.
std::string robot_story(journey::driver& d, int address) {
  std::ostringstream out;
  if (const vz::trobot_vodudoduz_parameters* r = d.device(address))
    out << "rovik type " << int(r->type_code) << " ready " << d.device_ready(address) << " control read "
        << r->control_read << " external control "
        << (r->rows.external_device_control ? r->rows.external_device_control->value() : -1);
  else
    out << "no rovik";
  if (const vz::trobot_vodudoduz_parameters_robot* robot = d.devices().robot_record(address))
    out << "; robot record active " << robot->active;
  return out.str();
}

}  // namespace

// Beacon 5 (a kind whose band the operator chooses, here 433 MHz) is stored with its
// band; beacon 3's band is fixed at 915 MHz, so selecting it moves the band combo,
// whose change must not land on beacon 5's line.
TEST(journey, a_unit_through_the_beacon_bench_keeps_its_line_when_the_next_is_selected) {
  SKIP_WITHOUT_OPENPYXL();
  journey::run_options o;
  o.devsim_args = {"--type",      "48",       "--fw",        "8.66.0",   "--device",
                   "5:30:8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(
        d.wait_until([&] { return d.device_ready(5) && d.device_ready(3) && d.device_ready(4); }, 30000));
    vz::set_interface_mode_value(2);
    vz::apply_interface_mode(2);
    d.click_device(5);
    // On a loaded machine the press can take a while to select the unit; the bench opens
    // on the selected one.
    ASSERT_TRUE(d.wait_until([&] { return d.devices().selected_device() == d.device(5); }, 15000));
    QAction* item = d.menu_item("Devices multitest");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(d.click_menu_item(item));
    vz::Tdevices_db_form* f = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (f = d.shown_window<vz::Tdevices_db_form>()) != nullptr; }, 15000))
        << "the bench did not show; menu item enabled " << item->isEnabled();
    const auto& rows = f->bench().rows;
    ASSERT_TRUE(d.wait_until([&] { return rows[vz::row_id].text == "000005"; }, 15000))
        << rows[vz::row_id].text << " identity " << f->bench().identity_text << " awake " << d.device(5)->is_awake()
        << " active " << d.device(5)->active << " selected 5 " << (d.devices().selected_device() == d.device(5));
    // The operator chooses 433 MHz for this unit.
    ASSERT_TRUE(f->radio_band_combo->isEnabled());
    f->radio_band_combo->setCurrentIndex(0);
    emit f->radio_band_combo->activated(0);
    EXPECT_EQ(rows[vz::row_band].text, "433 MHz");

    d.run_for(1000);
    const std::string folder = vz::tests_folder();
    const std::string first = twin_line(testsupport::read_file(folder + "kv_devices_db.csv"), "000005");
    ASSERT_FALSE(first.empty()) << testsupport::read_file(folder + "kv_devices_db.csv");
    EXPECT_NE(first.find("433 MHz"), std::string::npos) << first;
    const std::string book_before = workbook_rows(folder + "kv_devices_db.xlsx");
    EXPECT_NE(book_before.find("000005 433 MHz not tested"), std::string::npos) << book_before;

    // The next unit: its band is fixed, the combo follows it.
    d.click_device(3);
    ASSERT_TRUE(d.wait_until([&] { return rows[vz::row_id].text == "000003"; }, 15000))
        << rows[vz::row_id].text;
    d.run_for(1500);
    EXPECT_EQ(rows[vz::row_band].text, "915 MHz");
    EXPECT_EQ(f->radio_band_combo->currentIndex(), 1);
    EXPECT_EQ(twin_line(testsupport::read_file(folder + "kv_devices_db.csv"), "000005"), first);
    const std::string book_after = workbook_rows(folder + "kv_devices_db.xlsx");
    EXPECT_EQ(book_after.substr(0, book_before.size()), book_before) << "the first unit's row as it was";
    f->close();
    vz::set_interface_mode_value(0);
    vz::apply_interface_mode(0);
  });
  EXPECT_EQ(rc, 0);
}

// devsim's robot rides on mobile beacon 9: the rovik's general settings hand it the robot,
// so the program makes it a robot record; its own lidar records (fetched with the modem's
// position packs) make its handler the Kubrel-2 one, and its status pages give its
// identifier. Selected, the robot goes to the robot bench from the Tools menu; its IMU stage
// runs on the robot's own answers, and its line (the robot's identifier, type and IMU
// verdict) lands in the robot workbook and its CSV twin.
TEST(journey, a_kubrel2_robot_through_a_robot_bench_stage_into_the_robot_workbook) {
  SKIP_WITHOUT_OPENPYXL();
  constexpr int kRobot = 9;
  const std::string robot_id = "4B3209";
  journey::run_options o;
  o.devsim_args = {"--type",   "48",          "--fw",     "8.66.0",      "--device", "3:56:8.66.0",
                   "--device", "4:56:8.66.0", "--device", "9:57:8.66.0", "--robot",  "9"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    vz::trobot_vodudoduz_parameters_robot* robot = d.devices().robot_record(kRobot);
    ASSERT_NE(robot, nullptr);
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(kRobot) && robot->active; }, 30000))
        << "robot " << kRobot << ": " << robot_story(d, kRobot);
    vz::set_interface_mode_value(2);
    vz::apply_interface_mode(2);
    // The shipped profile hides the robot bar; the robot is selected as its button's click
    // there selects it.
    robot->select(true);
    ASSERT_TRUE(d.devices().selected_is_robot()) << "the robot selected";
    QAction* item = d.menu_item("Devices multitest");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(d.click_menu_item(item));
    vz::Tdevices_db_robot_form* f = nullptr;
    ASSERT_TRUE(
        d.wait_until([&] { return (f = d.shown_window<vz::Tdevices_db_robot_form>()) != nullptr; }, 15000))
        << "the robot bench";
    const auto& rows = f->bench().rows;
    EXPECT_TRUE(d.wait_until([&] { return rows[vz::rb_type].text == "Robot Kubrel-2"; }, 30000))
        << "type row: " << rows[vz::rb_type].text;
    ASSERT_TRUE(d.wait_until([&] { return rows[vz::rb_id].text == robot_id; }, 30000))
        << "ID row: " << rows[vz::rb_id].text;
    EXPECT_EQ(rows[vz::rb_address].text, "009");

    ASSERT_TRUE(f->imu_test_button->isEnabled());
    d.click(f->imu_test_button, f->imu_test_button->rect().center());
    EXPECT_TRUE(d.wait_until([&] { return rows[vz::rb_imu].text == "Acc OK   Gyro OK"; }, 30000))
        << "IMU row: " << rows[vz::rb_imu].text;
    d.run_for(1000);

    const std::string folder = vz::tests_folder();
    const std::vector<std::string> lines =
        lines_naming(testsupport::read_file(folder + "kv_robots_db.csv"), robot_id);
    ASSERT_EQ(lines.size(), 1u) << testsupport::read_file(folder + "kv_robots_db.csv");
    EXPECT_NE(lines[0].find("Robot Kubrel-2"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Acc OK   Gyro OK"), std::string::npos) << lines[0];
    // The workbook: the robot's ID (column B), its type (J) and the IMU verdict (Q).
    const std::string book = testsupport::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for r in range(2, ws.max_row + 1):
    print(ws.cell(r, 2).value, '|', ws.cell(r, 10).value, '|', ws.cell(r, 17).value)
)",
                                                     folder + "kv_robots_db.xlsx");
    EXPECT_NE(book.find(robot_id + " | Robot Kubrel-2 | Acc OK   Gyro OK"), std::string::npos) << book;
    f->close();
    vz::set_interface_mode_value(0);
    vz::apply_interface_mode(0);
  });
  EXPECT_EQ(rc, 0);
}

// The "+" of the submap strip: the modem takes the add command and reports the new
// submap in its next devices/submaps mask, which the program reads again after the
// command; the submap's tab appears. A modem whose mask was read from another unit takes
// no submap command: the map says so, and the next click works once the mask was read.
TEST(journey, the_plus_of_the_submap_strip_adds_a_submap_or_says_why_not) {
  const int rc = journey::run_program_with({}, [&](journey::driver& d) {
    // The modem read whole (its version too), so that nothing it brings later (its checks'
    // messages, the strip moving under them, its identity) lands between the plant and the
    // click.
    ASSERT_TRUE(d.wait_until([&] { return d.device_ready(3) && d.device_ready(0) && d.device(0)->mask_read; },
                             30000));
    vz::tsubmaps_list& submaps = vz::main_submaps();
    ASSERT_TRUE(d.wait_until([&] { return submaps.tab_strip_shown; }, 10000));
    const int before = submaps.count();
    const auto plus = [&] {
      const auto& r = submaps.head_tabs[0];
      return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    QPoint settled = plus();
    ASSERT_TRUE(d.wait_until(
        [&] {
          d.run_for(300);
          const QPoint now = plus();
          return std::exchange(settled, now) == now;
        },
        10000))
        << "the strip keeps moving";

    // The mask as read from another unit: refused, and said.
    d.device(0)->mask_read_cpu = "another";
    const qint64 at = d.clock_ms();
    d.click_map(plus());
    // The refusal reaches the map's messages with the next drawing, which a loaded machine
    // can hold back well past half a second.
    const auto told = [&] {
      for (const auto& [when, text] : d.messages_seen())
        if (when >= at && text.contains("Submap not added")) return true;
      return false;
    };
    EXPECT_TRUE(d.wait_until(told, 10000)) << "add command sent " << submaps.add_command_sent
                                           << ", mask read from \"" << d.device(0)->mask_read_cpu << "\"";
    EXPECT_FALSE(submaps.add_command_sent);

    ASSERT_TRUE(d.wait_until([&] { return d.device(0)->mask_read; }, 15000))
        << "the refusal asks for the mask";
    d.click_map(plus());
    EXPECT_TRUE(submaps.add_command_sent);
    ASSERT_TRUE(d.wait_until([&] { return submaps.count() == before + 1; }, 15000));
    EXPECT_FALSE(submaps.add_command_sent);
  });
  EXPECT_EQ(rc, 0);
}
