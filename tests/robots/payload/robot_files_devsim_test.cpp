// A robot's settings files moved by the device list's polling tick against a simulated
// robot on a pseudo-terminal: unread files are asked for one per tick with a growing
// back-off, a whole answer goes into the rows, asked-for writes go out one file per tick
// and a failed write goes again once its back-off has passed; the configuration file on
// disk is brought in step once the robot's files are read. The clock is stepped, never
// slept.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/util/data_folders.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/polling/poll_request_items.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/device_record.h"
#include "robot_file_sim.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/robot_links.h"
#include "robots/settings/settings_files.h"
#include "robots/settings/settings_rows.h"
#include "tools/devsim/firmware_target.h"

using namespace vz;

namespace {

constexpr uint8_t kRobot = 14;
using testsupport::kRobotFileRegister;
using testsupport::list_for_robots;
using testsupport::map_window_up;

// A q58 handler keeping a configuration file of a few key groups, as a model handler does.
class configured_q58 : public tuser_payload_robot {
 public:
  configured_q58() : tuser_payload_robot(payload_class::q58) {}
  std::string config_file_name() const override { return "q58_config.ini"; }
  std::vector<config_key_group> config_key_groups() const override {
    return {config_key_group::speed, config_key_group::lidars, config_key_group::motion_limits};
  }
};

class robot_files_sim : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    mono_clock_hook() = [this] { return now; };
    device_links().payloads = &payloads;
    robot_links().devices = &devices;
    device = confirmed(kRobot, 23);
    device->user_payload = std::make_shared<configured_q58>();
    robot = list.robot(kRobot);
    robot->active = true;
    device->user_payload->configure_device_rows(*robot);
    rows = settings_rows_of(*robot);
    ASSERT_NE(rows, nullptr);
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    target->number_files(kRobot);
  }
  void TearDown() override {
    reset_robot_links();
    mono_clock_hook() = {};
    network_test::TearDown();
  }
  tuser_payload_robot& handler() { return dynamic_cast<tuser_payload_robot&>(*robot->user_payload); }
  void tick() {
    scheduler.polling_tick();
    drain();
  }
  // The requests to a file's register since a count, reads or writes.
  size_t file_requests(device_file_id id, size_t since, bool writes) const {
    size_t n = 0;
    for (const auto& rq : seen(kRobotFileRegister + id, since))
      if (rq.address == kRobot && (rq.function == 0x10 || rq.function == 0x11) == writes) ++n;
    return n;
  }
  void device_keeps(device_file_id id, const std::vector<uint8_t>& line) {
    testsupport::robot_keeps_file(*target, kRobot, id, line);
  }
  std::vector<uint8_t> device_line(device_file_id id) const { return testsupport::robot_file_line(*target, kRobot, id); }
  std::vector<uint8_t> line_from_rows(device_file_id id) {
    std::vector<uint8_t> line;
    std::string error;
    EXPECT_TRUE(encode_settings_line(id, payload_class::q58, *rows, line, error)) << error;
    return line;
  }
  // Both files as the robot would keep them: the rows' values, then the rows set apart.
  void robot_keeps(int32_t max_power, int32_t alarm_cm) {
    rows->max_power->set_value(max_power);
    rows->lidar_alarm[2]->set_value(alarm_cm);
    device_keeps(kFileMotionSettings, line_from_rows(kFileMotionSettings));
    device_keeps(kFileRangeAlarms, line_from_rows(kFileRangeAlarms));
    rows->max_power->set_value(1);
    rows->lidar_alarm[2]->set_value(0);
  }
  void read_all_files() {
    for (int i = 0; i < 4 && !robot->files_read; ++i) tick();
    ASSERT_TRUE(robot->files_read) << handler().last_file_error;
  }

  double now = 1000;
  record_payloads payloads;
  list_for_robots devices{list};
  item_poll_requests requests;
  map_window_up host;
  tpolling_scheduler scheduler{list, requests, host};
  trobot_vodudoduz_parameters* device = nullptr;
  trobot_vodudoduz_parameters_robot* robot = nullptr;
  trobot_settings_rows* rows = nullptr;
  devsim::firmware_target* target = nullptr;
};

TEST_F(robot_files_sim, unread_files_are_asked_for_tick_by_tick_with_a_growing_back_off) {
  // The robot keeps no files yet: each answer brings no line, which the rows cannot take.
  // Each row: the clock, then how many reads of file 7 and of file 8 three ticks bring.
  struct step {
    double at;
    size_t alarms, motion;
  };
  const step steps[] = {
      {1000, 1, 1},  // first attempts; neither is due again within the same second
      {1000.5, 0, 0},
      {1001, 1, 1},  // 1 s after the first
      {1002, 1, 1},  // 1 s after the second
      {1003, 1, 1},  // 1 s after the third; the fourth waits 4 s
      {1006.5, 0, 0},
      {1007, 1, 1},  // the fifth waits 9 s
      {1015.5, 0, 0},
      {1016, 1, 1},
  };
  // The robot's handler is its model's once the first tick has seen it; before, no tries.
  auto tries = [&](device_file_id id) -> size_t {
    auto* h = dynamic_cast<tuser_payload_robot*>(robot->user_payload.get());
    return h ? size_t(h->files.find(id)->read_tries) : 0;
  };
  for (const step& s : steps) {
    now = s.at;
    const size_t before = sim.net.requests_since(0).size();
    const size_t alarms_before = tries(kFileRangeAlarms), motion_before = tries(kFileMotionSettings);
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(tries(kFileRangeAlarms) - alarms_before, s.alarms) << "at " << s.at;
    EXPECT_EQ(tries(kFileMotionSettings) - motion_before, s.motion) << "at " << s.at;
    // Each read started reaches the robot (a slow answer may make the transfer send its
    // item again, so the robot may see it twice); no read reaches it when none is due.
    EXPECT_EQ(file_requests(kFileRangeAlarms, before, false) > 0, s.alarms > 0) << "at " << s.at;
    EXPECT_EQ(file_requests(kFileMotionSettings, before, false) > 0, s.motion > 0) << "at " << s.at;
  }
  EXPECT_FALSE(robot->files_read);
  EXPECT_EQ(handler().files.find(kFileMotionSettings)->read_tries, 6);

  // The robot now has its files: the next due reads take them into the rows.
  robot_keeps(80, 45);
  now = 1016 + 16;
  read_all_files();
  EXPECT_EQ(rows->max_power->value(), 80);
  EXPECT_EQ(rows->lidar_alarm[2]->value(), 45);
  EXPECT_EQ(handler().last_file_error, "");
  // Nothing more is read once both files are in.
  const size_t before = sim.net.requests_since(0).size();
  now += 100;
  tick();
  EXPECT_EQ(file_requests(kFileMotionSettings, before, false) + file_requests(kFileRangeAlarms, before, false), 0u);
}

TEST_F(robot_files_sim, a_read_all_reads_both_files_again_from_the_first_attempt) {
  robot_keeps(70, 30);
  read_all_files();
  robot_keeps(90, 60);
  robot->read_all_blocks(true);
  EXPECT_FALSE(robot->files_read);
  EXPECT_EQ(handler().files.find(kFileRangeAlarms)->read_tries, 0);
  read_all_files();  // no back-off in the way: the clock has not moved
  EXPECT_EQ(rows->max_power->value(), 90);
  EXPECT_EQ(rows->lidar_alarm[2]->value(), 60);
}

TEST_F(robot_files_sim, an_answer_naming_another_file_is_dropped_and_asked_for_again_when_due) {
  robot_keeps(70, 30);
  target->spoil_file_echo(kRobot, kFileRangeAlarms, 0, kFileMotionSettings);
  const int32_t foreign = foreign_file_items();
  tick();
  EXPECT_EQ(foreign_file_items(), foreign + 1);
  const tdevice_file& alarms = *handler().files.find(kFileRangeAlarms);
  EXPECT_FALSE(alarms.read_done);
  EXPECT_EQ(alarms.read_tries, 1);
  EXPECT_EQ(rows->lidar_alarm[2]->value(), 0);
  tick();  // file 8 is taken meanwhile
  EXPECT_EQ(rows->max_power->value(), 70);
  target->spoil_file_echo(kRobot, kFileRangeAlarms, 0, kFileRangeAlarms);
  tick();
  EXPECT_FALSE(alarms.read_done) << "not due yet";
  now += 1;
  tick();
  EXPECT_TRUE(robot->files_read);
  EXPECT_EQ(rows->lidar_alarm[2]->value(), 30);
}

TEST_F(robot_files_sim, files_go_out_only_through_a_modem_on_the_main_port) {
  robot_keeps(70, 30);
  // A robot on the port, no modem (the port unit's own answers say so too).
  d0->type_code = 23;
  sim.net.modem().id().type_code = 23;
  const size_t before = sim.net.requests_since(0).size();
  tick();
  tick();
  EXPECT_EQ(file_requests(kFileRangeAlarms, before, false) + file_requests(kFileMotionSettings, before, false), 0u);
  // The attempts still counted: with the modem back, the files wait out their back-off.
  EXPECT_EQ(handler().files.find(kFileRangeAlarms)->read_tries, 1);
  d0->type_code = kModemType;
  sim.net.modem().id().type_code = kModemType;
  tick();
  EXPECT_FALSE(robot->files_read);
  now += 1;
  read_all_files();
}

TEST_F(robot_files_sim, asked_for_files_are_written_one_per_tick_and_a_failed_write_goes_again) {
  robot_keeps(70, 30);
  read_all_files();
  rows->max_power->set_value(64);
  rows->max_power->set_modified(true);
  rows->lidar_alarm[2]->set_value(75);
  const std::vector<uint8_t> motion = line_from_rows(kFileMotionSettings);
  const std::vector<uint8_t> alarms = line_from_rows(kFileRangeAlarms);

  // The robot does not answer the first write of file 7.
  handler().upload_settings_files(*robot);
  sim.net.inject(devsim::fault::silence, 1000);
  drain();
  sim.net.clear_faults();
  EXPECT_NE(device_line(kFileRangeAlarms), alarms);
  tdevice_file& alarm_file = *handler().files.find(kFileRangeAlarms);
  EXPECT_TRUE(alarm_file.write_deferred);
  EXPECT_EQ(alarm_file.write_tries, 1);

  // Before its back-off has passed the failed file waits; file 8 goes meanwhile.
  size_t before = sim.net.requests_since(0).size();
  tick();
  EXPECT_EQ(file_requests(kFileRangeAlarms, before, true), 0u);
  EXPECT_EQ(file_requests(kFileMotionSettings, before, true), 1u);
  EXPECT_EQ(device_line(kFileMotionSettings), motion);
  EXPECT_FALSE(rows->max_power->modified);

  now += 1;
  before = sim.net.requests_since(0).size();
  tick();
  EXPECT_EQ(file_requests(kFileRangeAlarms, before, true), 1u);
  EXPECT_EQ(device_line(kFileRangeAlarms), alarms);
  EXPECT_FALSE(alarm_file.write_deferred);
  EXPECT_EQ(alarm_file.write_tries, 0);
  // Nothing is left to send.
  before = sim.net.requests_since(0).size();
  now += 30;
  tick();
  EXPECT_EQ(file_requests(kFileRangeAlarms, before, true) + file_requests(kFileMotionSettings, before, true), 0u);
}

class robot_config_sim : public robot_files_sim {
 protected:
  void SetUp() override {
    robot_files_sim::SetUp();
    robot->status_pages_read = true;
    // A robot whose status pages answer: a read-all reads them again before the sync.
    robot->type_code = 23;
  }
  std::string config_text() {
    std::ifstream in(config_folder() + "q58_config.ini", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST_F(robot_config_sim, without_a_file_on_disk_the_robots_settings_start_it) {
  robot_keeps(70, 45);
  read_all_files();
  EXPECT_TRUE(robot->config_read_done);
  const std::string text = config_text();
  EXPECT_NE(text.find("Lidar03_alarm_cm= 45\r\n"), std::string::npos) << text;
  // Nothing goes back to the robot.
  const size_t before = sim.net.requests_since(0).size();
  tick();
  EXPECT_EQ(file_requests(kFileRangeAlarms, before, true) + file_requests(kFileMotionSettings, before, true), 0u);
}

TEST_F(robot_config_sim, a_file_on_disk_that_differs_wins_and_goes_to_the_robot) {
  // The file saved from a robot whose third alarm was 90 cm.
  robot_keeps(70, 90);
  read_all_files();
  ASSERT_NE(config_text().find("Lidar03_alarm_cm= 90\r\n"), std::string::npos);

  // The robot comes back with 45 cm: the disk file's 90 goes into the rows and both files
  // go to the robot on the following ticks.
  robot_keeps(70, 45);
  robot->read_all_blocks(true);
  read_all_files();
  EXPECT_EQ(rows->lidar_alarm[2]->value(), 90);
  tick();
  tick();
  const std::vector<uint8_t> alarms = device_line(kFileRangeAlarms);
  ASSERT_GT(alarms.size(), 0u);
  EXPECT_EQ(alarms, line_from_rows(kFileRangeAlarms));
  EXPECT_FALSE(handler().files.find(kFileMotionSettings)->write_deferred);

  // Read again, the robot now agrees with the disk: nothing more is sent.
  robot->read_all_blocks(true);
  read_all_files();
  const size_t before = sim.net.requests_since(0).size();
  tick();
  tick();
  EXPECT_EQ(file_requests(kFileRangeAlarms, before, true) + file_requests(kFileMotionSettings, before, true), 0u);
}

}  // namespace
