// The Kubrel-2's status pages, configuration file and manual powers against a simulated
// robot on a pseudo-terminal: the robot record reads the pages of the robot status block
// on its polling turns, page 0 fills the robot rows and page 1 the component identifiers;
// once pages and settings files are in, the configuration file is written from the robot,
// and a file on disk that differs goes back to the robot a limited number of times. The
// clock is stepped, never slept.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "robots/control/robot_window_feed.h"
#include "robots/payload/kubrel/kubrel_links.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/payload/robot_payload_links.h"
#include "robots/settings/settings_files.h"
#include "tests/robots/kubrel/kubrel_fakes.h"
#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/polling/poll_request_items.h"
#include "devices/records/device_record.h"
#include "robots/payload/record_payloads.h"
#include "robots/settings/settings_rows.h"
#include "tests/robots/payload/robot_file_sim.h"
#include "tools/devsim/kubrel_records.h"

using namespace vz;

namespace {

class recording_params : public robot_params_writer {
 public:
  void write_robot_params(trobot_vodudoduz_parameters&) override { ++writes; }
  int writes = 0;
};

using page = std::array<uint8_t, 34>;

// The device list, counting the robot records that read all their blocks again.
class list_counting_read_alls : public testsupport::list_for_robots {
 public:
  using list_for_robots::list_for_robots;
  void read_all(trobot_vodudoduz_parameters& robot) override {
    ++read_alls;
    robot.read_all_blocks(true);
  }
  int read_alls = 0;
};

class kubrel_settings_sim : public testsupport::network_test {
 protected:
  static constexpr uint8_t kRobot = 14;
  static constexpr uint8_t kRobotType = 23;

  void SetUp() override {
    network_test::SetUp();
    mono_clock_hook() = [this] { return now; };
    reset_kubrel_program_state();
    device_links().payloads = &payloads;
    robot_links().devices = &devices;
    robot_params_link() = &params;
    kubrel_links().map = &map;
    device = confirmed(kRobot, kRobotType);
    device->user_payload = make_user_payload(payload_class::kubrel2);
    robot = list.robot(kRobot);
    robot->active = true;
    robot->type_code = kRobotType;
    robot->user_payload = device->user_payload;
    device->user_payload->configure_device_rows(*robot);
    rows = settings_rows_of(*robot);
    ASSERT_NE(rows, nullptr);
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    target->number_files(kRobot);
  }
  void TearDown() override {
    robot_params_link() = &shared_stand_in<robot_params_writer_stand_in>();
    reset_kubrel_links();
    reset_robot_links();
    reset_kubrel_program_state();
    mono_clock_hook() = {};
    network_test::TearDown();
  }
  void tick() {
    scheduler.polling_tick();
    drain();
  }
  // The robot's writes of a settings file since a request count.
  size_t file_writes(device_file_id id, size_t since) const {
    size_t n = 0;
    for (const auto& rq : seen(uint16_t(testsupport::kRobotFileRegister + id), since))
      if (rq.address == kRobot && (rq.function == 0x10 || rq.function == 0x11)) ++n;
    return n;
  }
  static void write_config(const std::string& name, const std::string& text) {
    std::ofstream out(config_folder() + name, std::ios::binary);
    out << text;
  }
  tkubrel2_payload& handler() { return dynamic_cast<tkubrel2_payload&>(*robot->user_payload); }
  // The robot's files as it keeps them: the rows' present values.
  void robot_keeps_files() {
    for (device_file_id id : {kFileRangeAlarms, kFileMotionSettings}) {
      std::vector<uint8_t> line;
      std::string error;
      ASSERT_TRUE(encode_settings_line(id, payload_class::kubrel2, *rows, line, error)) << error;
      testsupport::robot_keeps_file(*target, kRobot, id, line);
    }
  }
  static page page0(uint8_t delay_hundredths) {
    page p{};
    p[0] = 0;
    p[5] = 5;  // 0.5 m/s
    p[17] = delay_hundredths;
    p[27] = 0x64;  // 5732 ticks per metre
    p[28] = 0x16;
    return p;
  }
  static page page1(uint8_t missing) {
    page p{};
    p[0] = 1;
    for (int i = 0; i < 12; ++i) p[size_t(5 + i)] = uint8_t(0xA0 + i);
    p[17] = missing;
    return p;
  }
  void robot_keeps_pages(uint8_t delay_hundredths) {
    devsim::keep_status_page(*sim.net.device(kRobot), page0(delay_hundredths));
    devsim::keep_status_page(*sim.net.device(kRobot), page1(0));
  }
  static std::string config_text(const std::string& name = "kubrel2_config.ini") {
    std::ifstream in(config_folder() + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void run_until_synced() {
    for (int i = 0; i < 12 && !robot->config_read_done; ++i) tick();
    ASSERT_TRUE(robot->status_pages_read);
    ASSERT_TRUE(robot->files_read) << handler().last_file_error;
    ASSERT_TRUE(robot->config_read_done);
  }

  double now = 1000;
  record_payloads payloads;
  list_counting_read_alls devices{list};
  recording_params params;
  kubrel_test::recording_map map;
  item_poll_requests requests;
  testsupport::map_window_up host;
  tpolling_scheduler scheduler{list, requests, host};
  trobot_vodudoduz_parameters* device = nullptr;
  trobot_vodudoduz_parameters_robot* robot = nullptr;
  trobot_settings_rows* rows = nullptr;
  devsim::firmware_target* target = nullptr;
};

TEST_F(kubrel_settings_sim, pages_then_files_then_the_configuration_file_is_written_from_the_robot) {
  robot_keeps_pages(25);
  robot_keeps_files();
  run_until_synced();
  EXPECT_FLOAT_EQ(float(robot->rows.delay_between_commands->value()), 0.25f);
  EXPECT_FLOAT_EQ(float(robot->rows.robot_speed->value()), 0.5f);
  EXPECT_EQ(robot->odo_ticks_per_meter, 0x1664);
  // Page 1 named the robot's own identifier.
  EXPECT_EQ(robot->rows.cpu_id->cpu_id_text(), "A9AAAB");
  const std::string text = config_text();
  EXPECT_NE(text.find("Delay_between_commands= 0.25"), std::string::npos) << text;
  EXPECT_NE(text.find("Odo_ticks_per_meter= 5732"), std::string::npos) << text;
  EXPECT_NE(text.find("; IMU"), std::string::npos) << text;
  EXPECT_EQ(params.writes, 0) << "nothing goes back to a robot whose file was missing";
  // Each of the two pages was read once.
  EXPECT_EQ(robot->status_page_reads, 2);
}

TEST_F(kubrel_settings_sim, a_file_on_disk_that_differs_goes_to_the_robot_and_the_robot_is_read_again) {
  robot_keeps_pages(25);
  robot_keeps_files();
  run_until_synced();
  std::string text = config_text();
  const size_t at = text.find("Delay_between_commands= 0.25");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 28, "Delay_between_commands= 0.75");
  write_config("kubrel2_config.ini", text);

  // A new handler loads the edited file; the robot still holds 0.25.
  device->user_payload = make_user_payload(payload_class::kubrel2);
  robot->user_payload = device->user_payload;
  robot->read_all_blocks(true);
  EXPECT_FALSE(robot->status_pages_read);
  const int32_t countdown = robot->config_upload_countdown;
  const size_t before = sim.net.requests_since(0).size();
  run_until_synced();
  EXPECT_FLOAT_EQ(float(robot->rows.delay_between_commands->value()), 0.75f);
  EXPECT_EQ(params.writes, 1);
  EXPECT_EQ(robot->config_upload_countdown, countdown - 1);
  EXPECT_DOUBLE_EQ(robot->reread_deadline, now + 5);
  // The settings files go to the robot, one per turn (a slow answer under load may make
  // the transfer send an item twice), and the robot ends with the file's values.
  tick();
  tick();
  EXPECT_GE(file_writes(kFileRangeAlarms, before), 1u);
  EXPECT_GE(file_writes(kFileMotionSettings, before), 1u);
  for (device_file_id id : {kFileRangeAlarms, kFileMotionSettings}) {
    std::vector<uint8_t> line;
    std::string error;
    ASSERT_TRUE(encode_settings_line(id, payload_class::kubrel2, *rows, line, error)) << error;
    EXPECT_EQ(testsupport::robot_file_line(*target, kRobot, id), line) << int(id);
  }
  EXPECT_FALSE(handler().files.find(kFileMotionSettings)->write_deferred);
}

TEST_F(kubrel_settings_sim, a_robot_that_never_answers_its_pages_still_gets_its_files_read) {
  sim.net.device(kRobot)->id().type_code = 22;  // answers no robot block
  robot_keeps_files();
  for (int i = 0; i < 12 && !robot->files_read; ++i) tick();
  EXPECT_TRUE(robot->files_read);
  EXPECT_FALSE(robot->status_pages_read);
  EXPECT_EQ(robot->status_page_reads, 5);
  EXPECT_FALSE(robot->config_read_done) << "the configuration waits for the pages";
}

TEST_F(kubrel_settings_sim, page_0_versions_full_bytes_nibbles_or_none) {
  struct version_case {
    const char* name;
    uint8_t b29, b30, b31, b32, b33;
    int fw_major, fw_minor, fw_build, emb_major, emb_minor, emb_build;
  };
  const version_case cases[] = {
      {"full bytes", 0x36, 0x85, 17, 9, 40, 6, 5, 17, 3, 9, 40},
      {"nibbles", 0x36, 0x25, 0x97, 0, 0, 6, 5, 7, 3, 2, 9},
      {"none: byte 29 is zero", 0x00, 0x85, 17, 9, 40, 6, 5, 7, 3, 2, 9},
  };
  for (const version_case& c : cases) {
    SCOPED_TRACE(c.name);
    page p = page0(10);
    p[29] = c.b29, p[30] = c.b30, p[31] = c.b31, p[32] = c.b32, p[33] = c.b33;
    const int32_t runs = robot->applicability_runs;
    handler().apply_status_page(*robot, p);
    EXPECT_EQ(robot->firmware_major, c.fw_major);
    EXPECT_EQ(robot->firmware_minor, c.fw_minor);
    EXPECT_EQ(robot->firmware_build, c.fw_build);
    EXPECT_EQ(robot->embedded_major, c.emb_major);
    EXPECT_EQ(robot->embedded_minor, c.emb_minor);
    EXPECT_EQ(robot->embedded_build, c.emb_build);
    EXPECT_EQ(robot->applicability_runs > runs, c.b29 != 0);
  }
}

TEST_F(kubrel_settings_sim, page_0_fills_the_robot_rows_and_takes_the_map_windows_control) {
  page p = page0(37);
  p[6] = 15;           // 1.5 s
  p[7] = 0b11000110;   // LIDARs off, Sound on, EKF mode 1, motors power sound, LEDs
  p[8] = 0xF1;         // motors kind 1 (type B), high bits not the kind
  p[9] = 11, p[14] = 16;
  p[15] = uint8_t(-40), p[16] = 60;
  p[18] = 3, p[19] = 4, p[20] = 5;
  p[21] = 150, p[22] = 75;
  p[23] = 30, p[24] = 45;
  p[25] = 12;
  p[26] = 0b00100101;  // beeps off, alarms on, random voice off, image recognition on
  handler().apply_status_page(*robot, p);
  const tdevice_rows& r = robot->rows;
  EXPECT_FLOAT_EQ(float(r.acceleration_time->value()), 1.5f);
  EXPECT_FALSE(r.lidars->checked());
  EXPECT_TRUE(r.sound->checked());
  EXPECT_EQ(r.ekf_use_mode->value(), 1);
  EXPECT_EQ(r.sound_of_motors_power->value(), 1);
  EXPECT_EQ(r.forward_leds->value(), 1);
  EXPECT_EQ(r.motors_type->value(), 1);
  EXPECT_EQ(r.pid_angle_p->value(), 11);
  EXPECT_EQ(r.pid_speed_d->value(), 16);
  EXPECT_EQ(r.left_motor_power->value(), -40);
  EXPECT_EQ(r.right_motor_power->value(), 60);
  EXPECT_FLOAT_EQ(float(r.delay_between_commands->value()), 0.37f);
  EXPECT_EQ(r.stop_by_acceleration->value(), 5);
  EXPECT_FLOAT_EQ(float(r.ekf_odometry_weight->value()), 1.5f);
  EXPECT_FLOAT_EQ(float(r.time_of_move_without_tracking->value()), 4.5f);
  EXPECT_EQ(r.max_direction_error->value(), 12);
  EXPECT_EQ(r.sound_of_regular_beeps->value(), 0);
  EXPECT_EQ(r.sound_of_alarms->value(), 1);
  EXPECT_EQ(rows->random_voice->value(), 0);
  EXPECT_EQ(rows->fusion_voice->value(), 1);
  EXPECT_EQ(rows->image_recognition_sound->value(), 1);
  // Device values, not the operator's: nothing waits to be written.
  EXPECT_FALSE(r.delay_between_commands->modified);
  // With no robot controlled, the Kubrel-2 takes the map window's robot panel.
  EXPECT_EQ(map.controlled, kRobot);
}

TEST_F(kubrel_settings_sim, page_1_fills_the_component_identifiers_and_a_missing_run_rereads_later_each_time) {
  kubrel_test::recording_bench bench;
  kubrel_links().bench = &bench;
  const double reread_after[] = {3, 8, 15};
  for (double wait : reread_after) {
    handler().apply_status_page(*robot, page1(0x03));
    EXPECT_DOUBLE_EQ(robot->reread_deadline, now + wait);
  }
  EXPECT_EQ(bench.refreshes, 1) << "the bench hears only a change of the flags";
  EXPECT_EQ(robot->component_missing_bits, 0x03);
  // Identifier rows now stand in the three groups; the LIDARs and odometry ones are missing.
  auto id_row = [](tvodudoduz_parameters_group* group) -> tvodudoduz_parameters_cpu_id* {
    for (const auto& slot : group->children)
      if (auto* row = dynamic_cast<tvodudoduz_parameters_cpu_id*>(slot.row)) return row;
    return nullptr;
  };
  tvodudoduz_parameters_cpu_id* main_id = id_row(robot->rows.main_computer);
  tvodudoduz_parameters_cpu_id* odo_id = id_row(robot->rows.odometry);
  tvodudoduz_parameters_cpu_id* lidar_id = id_row(robot->rows.lidars);
  ASSERT_NE(main_id, nullptr);
  ASSERT_NE(odo_id, nullptr);
  ASSERT_NE(lidar_id, nullptr);
  EXPECT_EQ(main_id->cpu_id_text(), "A0A1A2");
  EXPECT_EQ(odo_id->cpu_id_text(), "A3A4A5");
  EXPECT_EQ(lidar_id->cpu_id_text(), "A6A7A8");
  EXPECT_EQ(robot->rows.cpu_id->cpu_id_text(), "A9AAAB");
  // A whole page ends the run: the next missing page starts at 3 s again, and the rows
  // are not made twice.
  const size_t children = robot->rows.main_computer->children.size();
  handler().apply_status_page(*robot, page1(0));
  EXPECT_EQ(bench.refreshes, 2);
  robot->reread_deadline = 0;
  handler().apply_status_page(*robot, page1(0x01));
  EXPECT_DOUBLE_EQ(robot->reread_deadline, now + 3);
  EXPECT_EQ(robot->rows.main_computer->children.size(), children);
}

TEST_F(kubrel_settings_sim, the_reread_time_set_by_a_page_is_acted_on_after_a_later_record) {
  handler().apply_status_page(*robot, page1(0x02));
  const std::vector<uint8_t> record = devsim::robot_record(0x3125, {});
  std::vector<uint8_t> area{kRobot, uint8_t(record.size())};
  area.insert(area.end(), record.begin(), record.end());
  handler().on_payload(kRobot, 0x3125, area.data(), int32_t(area.size()), 4, false, int32_t(record.size()));
  EXPECT_EQ(devices.read_alls, 0);
  now += 3.5;
  handler().on_payload(kRobot, 0x3125, area.data(), int32_t(area.size()), 4, false, int32_t(record.size()));
  EXPECT_EQ(devices.read_alls, 1);
  EXPECT_EQ(robot->reread_deadline, 0);
}

TEST_F(kubrel_settings_sim, after_the_default_is_applied_at_most_five_mismatches_are_uploaded) {
  robot_keeps_pages(25);
  robot_keeps_files();
  run_until_synced();
  handler().apply_default_config(*robot);
  EXPECT_EQ(robot->config_upload_countdown, 5);
  EXPECT_EQ(params.writes, 1);
  // Each time the robot comes back with another delay, the file wins while uploads remain.
  for (int i = 1; i <= 7; ++i) {
    SCOPED_TRACE(i);
    now += 5;  // past the gate
    robot->rows.delay_between_commands->set_value(0.01 * i);
    const bool uploaded = handler().sync_config_file(*robot);
    EXPECT_EQ(uploaded, i <= 5);
    EXPECT_EQ(params.writes, 1 + std::min(i, 5));
  }
  EXPECT_EQ(robot->config_upload_countdown, 0);
}

TEST_F(kubrel_settings_sim, the_sync_waits_for_its_gate_and_reports_a_match_with_the_default) {
  robot_keeps_pages(25);
  robot_keeps_files();
  run_until_synced();
  // A default file equal to the robot's settings.
  write_config("default_kubrel2_config.ini", config_text());
  device->user_payload = make_user_payload(payload_class::kubrel2);
  robot->user_payload = device->user_payload;
  EXPECT_FALSE(handler().get_config_matches_default());
  // The flag speaks of the robot's settings as the sync found them.
  robot->rows.delay_between_commands->set_value(0.5);
  EXPECT_TRUE(handler().sync_config_file(*robot));
  EXPECT_FALSE(handler().get_config_matches_default());
  EXPECT_EQ(robot->settings_default_state(), 2);
  // Within 4.5 s of an upload the sync does nothing at all.
  robot->rows.delay_between_commands->set_value(0.5);
  now += 4;
  EXPECT_FALSE(handler().sync_config_file(*robot));
  EXPECT_FLOAT_EQ(float(robot->rows.delay_between_commands->value()), 0.5f);
  EXPECT_TRUE(handler().sync_waits());
  now += 1;
  EXPECT_TRUE(handler().sync_config_file(*robot));
  EXPECT_FLOAT_EQ(float(robot->rows.delay_between_commands->value()), 0.25f);
  // In step with the disk and the default now: nothing goes out, the flag rises.
  now += 5;
  EXPECT_FALSE(handler().sync_config_file(*robot));
  EXPECT_TRUE(handler().get_config_matches_default());
  // The robot's button says so.
  EXPECT_EQ(robot->settings_default_state(), 1);
}

TEST_F(kubrel_settings_sim, manual_powers_come_from_the_manual_file_read_afresh) {
  int32_t left = 0, right = 0;
  handler().get_manual_power(3, 40, left, right);
  EXPECT_EQ(left, 40) << "no file: the operator's value";
  EXPECT_EQ(right, 40);
  write_config("kubrel_manual.ini",
               "Left_motor_power_percents_manual_clockwise= 11\r\nRight_motor_power_percents_manual_clockwise= 12\r\n\r\n"
               "Left_motor_power_percents_manual_counterclockwise= 21\r\n"
               "Right_motor_power_percents_manual_counterclockwise= 22\r\n\r\n"
               "Left_motor_power_percents_manual_forward= 31\r\n\r\n");
  struct power_case {
    int32_t direction;
    int32_t left, right;
  };
  const power_case cases[] = {{0, 31, 40}, {1, 40, 40}, {2, 11, 12}, {3, 21, 22}, {4, 40, 40}, {-1, 40, 40}};
  for (const power_case& c : cases) {
    handler().get_manual_power(c.direction, 40, left, right);
    EXPECT_EQ(left, c.left) << c.direction;
    EXPECT_EQ(right, c.right) << c.direction;
  }
  // The kubrel reads the same file.
  tkubrel_u10_payload kubrel;
  kubrel.get_manual_power(3, 40, left, right);
  EXPECT_EQ(right, 22);
}

TEST_F(kubrel_settings_sim, the_beacons_on_the_robot_follow_its_records) {
  kubrel_test::recording_extras extras;
  kubrel_links().extras = &extras;
  auto* left = confirmed(20, kRobotType);
  auto* right = confirmed(21, kRobotType);
  robot->rows.address_of_rovik_on_robot->set_value(20);
  left->rows.address_of_paired_rovik->set_value(21);
  left->rows.height->set_value(0.4);
  right->rows.height->set_value(0.6);
  auto deliver = [&](uint16_t code, const kubrel_test::body& b) {
    const std::vector<uint8_t> record = devsim::robot_record(code, b.bytes);
    std::vector<uint8_t> area{kRobot, uint8_t(record.size())};
    area.insert(area.end(), record.begin(), record.end());
    handler().on_payload(kRobot, code, area.data(), int32_t(area.size()), 4, false, int32_t(record.size()));
  };
  // Heading 90 degrees and an IMU lock level of 2.6 from the extended record.
  kubrel_test::body extended(45);
  extended.i16(34, 90).i16(36, 3);
  left->rows.pairing_mode->set_value(0);
  deliver(0x3123, extended);
  ASSERT_EQ(extras.locks.size(), 1u);
  EXPECT_EQ(extras.locks[0], (std::array<int32_t, 2>{20, 3}));
  EXPECT_TRUE(extras.placed.empty()) << "an unpaired beacon stays where it is";

  left->rows.pairing_mode->set_value(1);
  kubrel_test::body status(45);
  status.u8(26, 120).i16(40, 100).i16(43, 200);  // the robot at (1, 2)
  deliver(0x3121, status);
  ASSERT_EQ(extras.placed.size(), 2u);
  const float forward = 0.5f, h = 0.135f;  // the footprint's half length at scale 1
  EXPECT_FLOAT_EQ(extras.placed[0][0], 20);
  EXPECT_NEAR(extras.placed[0][1], 1 - h, 1e-5);
  EXPECT_NEAR(extras.placed[0][2], 2 + forward, 1e-5);
  EXPECT_NEAR(extras.placed[0][3], 0.4, 1e-5);
  EXPECT_FLOAT_EQ(extras.placed[1][0], 21);
  EXPECT_NEAR(extras.placed[1][1], 1 + h, 1e-5);
  EXPECT_NEAR(extras.placed[1][3], 0.6, 1e-5);
  EXPECT_EQ(extras.redraws, 1);
  // An outside position given lately stands in for the robot's while the map takes
  // positions from outside.
  handler().set_external_position(5, 6, 0);
  extras.placed.clear();
  deliver(0x3121, status);
  EXPECT_NEAR(extras.placed[0][2], 2 + forward, 1e-5) << "the map takes its own positions";
  extras.external = true;
  extras.placed.clear();
  deliver(0x3121, status);
  EXPECT_NEAR(extras.placed[0][1], 5 - h, 1e-5);
  EXPECT_NEAR(extras.placed[0][2], 6 + forward, 1e-5);
  now += 6;  // too old
  extras.placed.clear();
  deliver(0x3121, status);
  EXPECT_NEAR(extras.placed[0][2], 2 + forward, 1e-5);
}

}  // namespace
