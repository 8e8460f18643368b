// The robot bench window off screen against devsim playing a Kubrel-2 robot at address 5
// (its rovik) with a reference beacon at 12: the bench-test commands reach the robot, its
// payload records come back through the modem's position pack to the robot's handler and
// on to the bench, the verdicts show in the rows, the robot's row reaches the workbook and
// its CSV twin, and the label prints.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "base/state/global_state.h"
#include "bench/labels/device_label.h"
#include "bench/robot/robot_bench_devices.h"
#include "bench/robot/window/robot_bench_form.h"
#include "bench/run_folder.h"
#include "devices/blocks/network_fixture.h"
#include "devices/params/text_rows.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/payload/payload_area.h"
#include "robots/payload/record_payloads.h"
#include "robots/robot_links.h"
#include "support/doc_picture.h"
#include "support/label_reader.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tessaro.h"
#include "tests/bench/results/openpyxl_reader.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/robot_selftest.h"

using namespace vz;

namespace {

constexpr uint8_t kRobot = 5, kReference = 12, kModemOnPort = 255;

struct list_devices : robot_device_list {
  trobots_list* list = nullptr;
  trobot_vodudoduz_parameters* find_device_by_address(uint8_t a) override { return list->find_device_by_address(a); }
  bool is_selected(const trobot_vodudoduz_parameters& d) override { return list->is_selected(&d); }
  trobot_vodudoduz_parameters* robot_of_device(trobot_vodudoduz_parameters& d) override {
    return list->robot_by_address(d.radio_address);
  }
  void read_all(trobot_vodudoduz_parameters&) override {}
};

class stage_windows : public robot_bench_windows_stand_in {
 public:
  int32_t reference = -1;
  int32_t reference_address() override { return reference; }
  void set_reference_address(int32_t a) override { reference = a; }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

class robot_bench_form_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    network_test::SetUp();
    gparams().test_factory = "K";
    gparams().test_folder = "tests";
    set_interface_mode_value(0);
    reset_robot_bench_links();
    reset_kubrel_links();
    robot_links_devices.list = &list;
    robot_links().devices = &robot_links_devices;
    device_links().payloads = &payloads;
    rovik = confirmed(kRobot, 31);
    payloads.give_plain_payload(*rovik);
    confirmed(kReference, 30);
    selftest = std::make_shared<devsim::robot_selftest>(modem_map(), kModemOnPort, kRobot);
    sim.net.add_behaviour(selftest);
    list.robot_seen(kRobot, nullptr);
    robot = list.robot(kRobot);
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(robot->rows.cpu_id, nullptr);
    robot->rows.cpu_id->cpu_id[4] = 0xC0, robot->rows.cpu_id->cpu_id[2] = 0xFF, robot->rows.cpu_id->cpu_id[0] = 0xEE;
    robot->rows.cpu_id->clear_no_data();
    list.set_selected_device(robot);
    // The robot's first lidar record makes its handler the Kubrel-2 one.
    selftest->send_lidar_records(1);
    deliver();
    ASSERT_NE(dynamic_cast<tkubrel2_payload*>(rovik->user_payload.get()), nullptr);

    robot_bench_links().devices = &devices;
    robot_bench_links().windows = &windows;
    results = std::make_unique<trb_excel_devices_db>([] { return tests_folder(); },
                                                     [this](const std::string& t) { told.push_back(t); });
    form = std::make_unique<Tdevices_db_robot_form>(results.get());
    kubrel_links().bench = &kubrel;
    form->show_bench();
  }
  void TearDown() override {
    form.reset();
    results.reset();
    reset_kubrel_links();
    reset_robot_bench_links();
    reset_robot_links();
    set_interface_mode_value(0);
    network_test::TearDown();
  }
  devsim::map_registers& modem_map() { return *sim.net.behaviour<devsim::map_registers>(); }
  // The records the modem holds, fetched with position packs as the map view does.
  void deliver() {
    for (int i = 0; i < 100 && modem_map().queued_user_payloads(kModemOnPort) > 0; ++i) {
      devices_coordinates_pack pack{};
      uint8_t ok = 0;
      mb_read_devices_coordinates_pack_ext(kModemOnPort, 4, &pack, &ok);
      ASSERT_TRUE(ok);
      if (pack.payload_length != 0)
        handle_user_payload_area(pack.payload, kPayloadAreaCapacity, std::min<int32_t>(pack.payload_length, 128));
    }
  }
  // Half-second ticks of the bench, with the commands sent and the answers taken.
  void ticks(int n, bool take_records = true) {
    for (int i = 0; i < n; ++i) {
      form->Timer1Timer();
      drain();
      if (take_records) deliver();
    }
  }
  const robot_result_row& row(int r) { return form->bench().rows[size_t(r)]; }

  list_devices robot_links_devices;
  record_payloads payloads;
  bench_robot_devices devices{&list};
  stage_windows windows;
  kubrel_to_robot_bench kubrel{[this] { return form ? &form->bench() : nullptr; }};
  std::shared_ptr<devsim::robot_selftest> selftest;
  trobot_vodudoduz_parameters* rovik = nullptr;
  trobot_vodudoduz_parameters_robot* robot = nullptr;
  std::unique_ptr<trb_excel_devices_db> results;
  std::unique_ptr<Tdevices_db_robot_form> form;
  std::vector<std::string> told;
};

TEST_F(robot_bench_form_test, showing_fills_the_identity_of_the_robot) {
  EXPECT_EQ(form->windowTitle(), "Robots multitest");
  EXPECT_EQ(form->test_grid1->item(0, 0)->text(), "Date");
  EXPECT_EQ(form->test_grid2->item(35 - 19, 0)->text(), "Wi-Fi RSSI test");
  EXPECT_EQ(row(rb_id).text, "C0FFEE");
  EXPECT_EQ(row(rb_address).text, "005");
  EXPECT_EQ(row(rb_type).text, "Robot Kubrel-2");
  EXPECT_EQ(row(rb_band).text, "915 MHz");
  EXPECT_FALSE(form->radio_band_combo->isEnabled());
  EXPECT_TRUE(form->start_all_button->isEnabled());
  EXPECT_FALSE(form->stop_test_button->isEnabled());
  EXPECT_TRUE(form->test_not_finished_label->isVisible());
  EXPECT_FALSE(form->print_label_button->isEnabled());
}

// The battery, 5 V bus and CPU voltages come from the robot's own status and extended
// records through the modem; before any record they are not measured.
TEST_F(robot_bench_form_test, the_voltage_rows_come_from_the_robots_status_records) {
  for (int r : {rb_battery, rb_bus, rb_cpu_volts}) {
    EXPECT_EQ(row(r).text, "not measured") << r;
    EXPECT_EQ(row(r).colour, kResultRed) << r;
  }
  struct voltage_case {
    float battery, bus, cpu;
    const char *battery_text, *bus_text, *cpu_text;
    bool battery_ok, bus_ok, cpu_ok;
  };
  const voltage_case cases[] = {
      {12.4f, 5.0f, 3.3f, "12.4", "5.0", "3.30", true, true, true},
      {12.4f, 5.8f, 3.0f, "12.4", "5.8", "3.00", true, false, false},
      {12.4f, 4.5f, 3.5f, "12.4", "4.5", "3.50", true, true, true},
      {9.0f, 4.4f, 3.6f, "9.0", "4.4", "3.60", false, false, false},
  };
  for (const voltage_case& c : cases) {
    devsim::robot_selftest_values v;
    v.battery = c.battery, v.bus = c.bus, v.cpu = c.cpu;
    selftest->set_values(v);
    // The handler smooths small battery changes: the records come until it has settled.
    for (int i = 0; i < 40; ++i) selftest->send_status_records();
    deliver();
    form->bench().refresh_device_row(true);
    EXPECT_EQ(row(rb_battery).text, c.battery_text) << c.bus_text;
    EXPECT_EQ(row(rb_battery).colour, c.battery_ok ? kResultGreen : kResultRed) << c.battery_text;
    EXPECT_EQ(row(rb_bus).text, c.bus_text);
    EXPECT_EQ(row(rb_bus).colour, c.bus_ok ? kResultGreen : kResultRed) << c.bus_text;
    EXPECT_EQ(row(rb_cpu_volts).text, c.cpu_text);
    EXPECT_EQ(row(rb_cpu_volts).colour, c.cpu_ok ? kResultGreen : kResultRed) << c.cpu_text;
  }
}

// A sound stage sets up the robot's paired rovik as the transmitter, and the oscilloscope's
// reference address follows that rovik's own address row rather than the first beacon.
TEST_F(robot_bench_form_test, a_speaker_stage_points_the_oscilloscope_at_the_paired_rovik) {
  trobot_vodudoduz_parameters* pair = confirmed(4, 31);
  ASSERT_NE(pair->rows.device_address, nullptr);
  ASSERT_NE(rovik->rows.address_of_paired_rovik, nullptr);
  rovik->rows.address_of_paired_rovik->set_value(4);
  form->speaker_left_button->click();
  EXPECT_EQ(windows.reference, 4);
}

TEST_F(robot_bench_form_test, the_robots_imu_and_motors_tests_through_devsim_with_its_faults) {
  struct run {
    const char* what;
    devsim::robot_selftest_faults faults;
    devsim::robot_selftest_values values;
    QPushButton* Tdevices_db_robot_form::*button;
    int row;
    const char* text;
    uint32_t colour;
  };
  devsim::robot_selftest_values uneven;
  uneven.left1 = -3927, uneven.left2 = 3927, uneven.right1 = 2670, uneven.right2 = -2670;
  devsim::robot_selftest_values low_z;
  low_z.accel[2] = 480;
  const run runs[] = {
      {"IMU", {}, {}, &Tdevices_db_robot_form::imu_test_button, rb_imu, "Acc OK   Gyro OK", kResultGreen},
      {"frozen axis", {true, false, false}, {}, &Tdevices_db_robot_form::imu_test_button, rb_imu,
       "Acc failed   Gyro OK", kResultRed},
      {"accel z below 500", {}, low_z, &Tdevices_db_robot_form::imu_test_button, rb_imu, "Acc failed   Gyro OK",
       kResultRed},
      {"motors", {}, {}, &Tdevices_db_robot_form::motors_test_button, rb_motor_left, "5700 OK", kResultGreen},
      {"uneven wheels", {}, uneven, &Tdevices_db_robot_form::motors_test_button, rb_motor_right, "3400  HighD",
       kResultRed},
      {"all-zero motors record", {false, true, false}, {}, &Tdevices_db_robot_form::motors_test_button,
       rb_motor_left, "0  NoPath", kResultRed},
  };
  for (const run& r : runs) {
    SCOPED_TRACE(r.what);
    selftest->set_faults(r.faults);
    selftest->set_values(r.values);
    ticks(24);  // the previous test's stops go out
    (form.get()->*r.button)->click();
    ticks(2);
    EXPECT_EQ(row(r.row).text, r.text);
    EXPECT_EQ(row(r.row).colour, r.colour);
  }
  // The good motors run showed its currents and the lidars it saw.
  selftest->set_faults({});
  selftest->set_values({});
  ticks(24);
  form->motors_test_button->click();
  ticks(2);
  EXPECT_EQ(row(rb_current).text, "0.120 / 0.640 / 1.800 OK");
  EXPECT_EQ(row(rb_lidars).text, "01 02 03 04 05 06 07 08 09 10 11 12 ");
  EXPECT_EQ(row(rb_lidars).colour, kResultGreen);
  devsim::robot_selftest_values weak;
  weak.current_min = 5;
  selftest->set_values(weak);
  ticks(24);
  form->motors_test_button->click();
  ticks(2);
  EXPECT_EQ(row(rb_current).text, "0.005 / 0.640 / 1.800 Failed");
  EXPECT_EQ(row(rb_current).colour, kResultRed);
}

TEST_F(robot_bench_form_test, stop_test_leaves_the_imu_not_executed_and_the_robot_gets_ten_stops) {
  form->imu_test_button->click();
  ticks(2, false);  // the robot's samples are not fetched yet
  EXPECT_EQ(selftest->commands(1), 2);
  ASSERT_TRUE(form->stop_test_button->isEnabled());
  form->stop_test_button->click();
  EXPECT_EQ(row(rb_imu).text, "Not executed");
  EXPECT_EQ(row(rb_imu).colour, kResultWhite);
  ticks(10, false);  // five seconds
  EXPECT_EQ(selftest->stops(), 10);
  ticks(10);  // and no more after them; the late samples change nothing
  EXPECT_EQ(selftest->stops(), 10);
  EXPECT_EQ(selftest->commands(1), 2);
  EXPECT_EQ(row(rb_imu).text, "Not executed");
}

TEST_F(robot_bench_form_test, the_camera_question_answers_no_after_15_s_even_when_the_robot_refuses_the_picture) {
  selftest->set_faults({false, false, true});
  form->camera_hdmi_button->click();
  EXPECT_TRUE(form->camera_test_panel->isVisible());
  ticks(1);
  // Sent once (the library tries a refused write again by itself).
  const int tries = selftest->commands(7);
  EXPECT_GE(tries, 1);
  ticks(20);
  EXPECT_EQ(form->camera_count_label->text(), "6");
  ticks(9);
  EXPECT_EQ(row(rb_camera).text, "failed");
  EXPECT_EQ(row(rb_camera).colour, kResultRed);
  EXPECT_FALSE(form->camera_test_panel->isVisible());
  EXPECT_EQ(selftest->commands(7), tries);
  // With the operator's answer it passes.
  form->camera_hdmi_button->click();
  ticks(1);
  form->camera_yes->click();
  EXPECT_EQ(row(rb_camera).text, "OK");
  EXPECT_EQ(row(rb_camera).colour, kResultGreen);
}

TEST_F(robot_bench_form_test, the_wifi_and_lidar_rows_from_the_robots_records) {
  form->wifi_test_button2->click();
  ticks(2);
  EXPECT_EQ(row(rb_wifi).text, "-48 dBm: bench-ap");
  EXPECT_EQ(row(rb_wifi).colour, kResultGreen);

  devsim::robot_selftest_values blocked;
  blocked.lidar_words[1] = 0xF000;  // lidar 2 reports an error
  blocked.lidar_words[2] = 10;      // lidar 3 sees something too near
  selftest->set_values(blocked);
  ticks(24);
  form->lidars_test_button->click();
  EXPECT_EQ(row(rb_lidars).text, "Testing...");
  selftest->send_lidar_records(4);
  deliver();
  EXPECT_EQ(row(rb_lidars).text, "Testing 40%");
  selftest->send_lidar_records(6);
  deliver();
  EXPECT_EQ(row(rb_lidars).text, "01 02r 03y 04 05 06 07 08 09 10 11 12 ");
  EXPECT_EQ(row(rb_lidars).colour, kResultWhite);
}

TEST_F(robot_bench_form_test, results_reach_the_robot_workbook_and_its_csv_twin_and_the_label_prints) {
  form->motors_test_button->click();
  ticks(2);
  ASSERT_EQ(row(rb_motor_left).text, "5700 OK");
  const std::string twin = tests_folder() + "kv_robots_db.csv";
  const std::string text = read_file(twin);
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.substr(text.size() - 3), ",\r\n");
  std::vector<std::string> fields;
  std::string field;
  for (char c : text.substr(0, text.find("\r\n"))) {
    if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  ASSERT_EQ(fields.size(), 72u);
  EXPECT_EQ(fields[2], "C0FFEE");
  EXPECT_EQ(fields[2 * rb_motor_left], "5700 OK");
  EXPECT_EQ(fields[2 * rb_motor_left + 1], "32768");
  EXPECT_EQ(fields[2 * rb_current], "0.120 / 0.640 / 1.800 OK");

  if (testsupport::have_openpyxl()) {
    const std::string out = testsupport::run_python(
        "import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(ws.cell(1,20).value, ws.cell(1,20).font.b)\nprint(ws.cell(2,2).value)\nprint(ws.cell(2,20).value)\n"
        "print(ws.cell(2,20).fill.fgColor.rgb)\n",
        tests_folder() + "kv_robots_db.xlsx");
    EXPECT_EQ(out, "Motor left, ticks/m True\nC0FFEE\n5700 OK\nFF008000\n") << out;
  }

  // A second robot-bench session finds the robot's row in the twin.
  form->close();
  form->show_bench();
  EXPECT_EQ(row(rb_motor_left).text, "5700 OK");
  EXPECT_EQ(row(rb_motor_left).state, 1);

  // Unfinished: the administrator's label, its serial line marked.
  set_interface_mode_value(2);
  form->update_print_permission();
  ASSERT_TRUE(form->print_label_button->isEnabled());
  testsupport::temp_folder folder;
  QPrinter& printer = label_printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(folder.file("robot.pdf")));
  printer.setCopyCount(1);
  form->setup_printer_check->setChecked(false);
  form->print_label_button->click();
  printer.setOutputFileName({});
  ASSERT_EQ(testsupport::pdf_page_count(folder.file("robot.pdf")), 1);
  // The label is a picture: its serial line is the one the bench drew.
  EXPECT_EQ(form->label().lines[2], "S/N: C0FFEE A");
  EXPECT_EQ(form->label().lines[1], "915");
  EXPECT_EQ(testsupport::decode_qr_codes(testsupport::render_pdf_page(folder.file("robot.pdf"), 1, 300,
                                                                       folder.file("p1"))),
            std::vector<std::string>{"C0FFEE"});
  testsupport::save_doc_picture(*form, "robot_multitest.png");
}

TEST_F(robot_bench_form_test, a_stored_row_with_another_factory_asks_which_way_to_copy) {
  int32_t asked = -1;
  std::function<void(int32_t)> answer;
  robot_bench_links().copy_dialog = [&](int32_t bits, std::function<void(int32_t)> a) {
    asked = bits;
    answer = std::move(a);
  };
  form->close();
  // The robot's stored line names factory "Z" (row 8: fields 16 and 17).
  const std::string twin = tests_folder() + "kv_robots_db.csv";
  std::string text = read_file(twin);
  const std::string from = ",K,32768,";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, from.size(), ",Z,32768,");
  std::ofstream(twin, std::ios::binary) << text;

  form->show_bench();
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(answer);
  answer(0);  // "Copy from excel to vodudoduz"
  EXPECT_EQ(gparams().test_factory, "Z");
  EXPECT_EQ(form->factory_edit->text(), "Z");
}

// The Kubrel-2's band is fixed at 915 MHz: opening the bench while the shared band setting
// is 433 MHz forces it while the rows are still reset. That change is the robot's own, so
// the twin holds the robot's line alone, band 915 MHz, and no line whose ID is "not tested".
TEST_F(robot_bench_form_test, the_forced_band_writes_only_the_robots_own_line) {
  form.reset();
  const std::string twin = tests_folder() + "kv_robots_db.csv";
  std::filesystem::remove(twin);
  gparams().test_band = 0;
  form = std::make_unique<Tdevices_db_robot_form>(results.get());
  form->show_bench();
  EXPECT_EQ(gparams().test_band, 1);
  EXPECT_EQ(row(rb_band).text, "915 MHz");
  // Each line's third field is its ID.
  std::vector<std::string> ids;
  std::istringstream lines(read_file(twin));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int k = 0; k < 3 && std::getline(fields, field, ','); ++k) {
    }
    ids.push_back(field);
  }
  EXPECT_EQ(ids, std::vector<std::string>{"C0FFEE"});
  EXPECT_NE(read_file(twin).find(",915 MHz,32768,"), std::string::npos);
}
