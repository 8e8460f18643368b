// The program's way to the robot against the simulated network: a waypoint program goes
// out one movement command per item, the next only after the robot took the one before
// (the device list's polling tick paces it); the run, pause, continue and stop clicks and
// the 3 s guard; the scheduled and the automatic re-upload on the program's clock.
#include <gtest/gtest.h>

#include "devices/blocks/robot_program.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/device_record.h"
#include "devices/sim_request_fixture.h"
#include "robots/motion/movement_program.h"
#include "robots/payload/robot_payload_base.h"
#include "robots/program/program_files.h"
#include "support/fake_clock.h"
#include "support/quiet_polling.h"
#include "tests/robots/program/program_fakes.h"

using namespace vz;

namespace {

constexpr uint8_t kRobot = 5;  // a robot (type 10) at radio address 5, also its robot address

// A Kubrel-2 handler as far as the run button asks it.
struct kubrel2_payload : tuser_payload_robot {
  kubrel2_payload() : tuser_payload_robot(payload_class::kubrel2) {}
  int32_t get_stored_program_checksum() const override { return stored; }
  bool has_data() const override { return data; }
  int32_t stored = -1;
  bool data = false;
};

class program_upload : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    robot = add(kRobot, 10);
    payload = std::make_shared<kubrel2_payload>();
    robot->user_payload = payload;
    world = std::make_unique<programtest::program_world>();
    pacer = std::make_unique<testsupport::plugged<path_upload_pacer>>(device_links().path_upload, world->area);
    scheduler = std::make_unique<tpolling_scheduler>(list, requests, host);
    movement_program_of(kRobot)->clear();  // each robot's program lives as long as the run
    world->area.robot_bound(kRobot);
  }
  void TearDown() override {
    scheduler.reset();
    pacer.reset();
    world.reset();
    sim_request_test::TearDown();
  }
  std::vector<std::vector<uint8_t>> sent() { return sim.net.device(kRobot)->registers().move_commands(); }
  // Polling ticks with the exchanges they start, until nothing more goes out.
  void poll_until_quiet() {
    for (int i = 0; i < 50; ++i) {
      scheduler->polling_tick();
      drain();
    }
  }
  programtest::program_world& w() { return *world; }

  testsupport::fake_clock clock;
  trobot_vodudoduz_parameters* robot = nullptr;
  std::shared_ptr<kubrel2_payload> payload;
  testsupport::no_poll_requests requests;
  testsupport::map_window_shown_host host;
  std::unique_ptr<programtest::program_world> world;
  std::unique_ptr<testsupport::plugged<path_upload_pacer>> pacer;
  std::unique_ptr<tpolling_scheduler> scheduler;
};

// Wire layout of a movement command: command, kind, index, value1 (16 bits), item count,
// value2, value3 (16 bits each), six parameter bytes.
constexpr size_t kKind = 1, kIndex = 2, kCount = 5;

TEST_F(program_upload, each_item_goes_out_only_after_the_robot_took_the_one_before) {
  w().view.waypoints = {"W(100,200,0)", "F(50)", "W(-30,40,0)"};
  w().view.path = 2;  // the path starts at its second point
  ASSERT_TRUE(w().area.upload_program(true));
  // The first item waits in the queue; ticks before its answer send nothing more.
  scheduler->polling_tick();
  scheduler->polling_tick();
  drain();
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_TRUE(w().area.is_item_acknowledged());

  poll_until_quiet();
  const auto commands = sent();
  ASSERT_EQ(commands.size(), 3u);
  const uint8_t kinds[] = {6, 0, 6};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(commands[i][0], 3);
    EXPECT_EQ(commands[i][kKind], kinds[i]);
    EXPECT_EQ(commands[i][kIndex], i);
    EXPECT_EQ(commands[i][kCount], 3);
    EXPECT_EQ(commands[i][10], 1);  // the start index travels with every item
  }
  EXPECT_EQ(commands[0][3], 100);
  EXPECT_TRUE(w().area.upload_finished());
  EXPECT_FALSE(w().area.is_item_acknowledged());
  EXPECT_EQ(w().map.heard, (std::vector<std::string>{"run from 1"}));
  EXPECT_EQ(w().area.uploaded_items().size(), 3u);
}

TEST_F(program_upload, opening_the_window_again_stops_an_upload_where_it_stands) {
  w().view.waypoints = {"W(1,2,0)", "W(3,4,0)", "W(5,6,0)"};
  ASSERT_TRUE(w().area.upload_program(false));
  drain();
  ASSERT_TRUE(w().area.is_item_acknowledged());
  w().area.window_opened();
  poll_until_quiet();
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_FALSE(w().area.upload_finished());
}

TEST_F(program_upload, an_empty_program_is_one_command_and_the_upload_ends) {
  ASSERT_TRUE(w().area.upload_program(false));
  poll_until_quiet();
  const auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0][kKind], 6);
  EXPECT_TRUE(w().area.upload_finished());
  // The guard is not renewed for ever once the robot took it.
  const int guards = w().frame.guards;
  poll_until_quiet();
  EXPECT_EQ(w().frame.guards, guards);
}

TEST_F(program_upload, a_program_that_does_not_parse_sends_nothing) {
  w().view.waypoints = {"W(1,2,0)", "Q(7)"};
  EXPECT_FALSE(w().area.upload_program(true));
  poll_until_quiet();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(w().dialogs.errors, (std::vector<std::string>{"Can not parse line: \r\nQ(7)"}));
}

TEST_F(program_upload, an_item_the_robot_keeps_refusing_stops_the_upload_with_a_message) {
  w().view.waypoints = {"W(1,2,0)", "W(3,4,0)"};
  sim.net.inject(devsim::fault::exception, 1000, 4);
  ASSERT_TRUE(w().area.upload_program(false));
  poll_until_quiet();
  EXPECT_EQ(w().dialogs.errors, (std::vector<std::string>{"Error writing movement program"}));
  EXPECT_FALSE(w().area.upload_finished());
  EXPECT_FALSE(w().area.is_item_acknowledged());
  // Only the first item was ever tried, and nothing goes once the upload gave up.
  const auto tried = sent();
  for (const auto& c : tried) EXPECT_EQ(c[kIndex], 0);
  sim.net.clear_faults();
  poll_until_quiet();
  EXPECT_EQ(sent().size(), tried.size());
}

TEST_F(program_upload, run_starts_a_program_the_robot_already_holds_without_uploading_it) {
  w().view.waypoints = {"W(1,2,0)", "F(10)"};
  ASSERT_TRUE(w().area.parse_program(0));
  payload->stored = program_checksum(w().area.program_items());
  w().window.clear_after_start = true;
  w().area.on_run_pause_continue_click();
  poll_until_quiet();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(w().frame.state, 1);
  EXPECT_EQ(w().frame.cleared_events, 1);
  EXPECT_TRUE(w().frame.guard_active);
  w().area.tick_timer1();
  ASSERT_EQ(w().map.heard, (std::vector<std::string>{"run from 0"}));
  w().map.start_done(true);
  EXPECT_EQ(w().frame.cleared_graphs, 1);

  // Another program goes up first and runs when it is there.
  w().map.heard.clear();
  w().frame.state = 0;
  w().view.waypoints = {"W(1,2,0)", "F(20)"};
  w().area.on_run_pause_continue_click();
  EXPECT_EQ(w().frame.state, 1);  // the upload's own guard does not keep the button at Run
  poll_until_quiet();
  EXPECT_EQ(sent().size(), 2u);
  EXPECT_EQ(w().map.heard, (std::vector<std::string>{"run from 0"}));
}

TEST_F(program_upload, run_compares_the_text_as_it_stands_not_the_last_settled_parse) {
  w().view.waypoints = {"W(1,2,0)"};
  ASSERT_TRUE(w().area.parse_program(0));
  payload->stored = program_checksum(w().area.program_items());
  w().view.waypoints = {"W(1,2,0)", "W(9,9,0)"};  // typed a moment ago, not parsed yet
  w().area.run_program();
  poll_until_quiet();
  EXPECT_EQ(sent().size(), 2u);
}

TEST_F(program_upload, the_run_button_follows_the_run_state_and_guards_it) {
  struct {
    int32_t state;
    const char* heard;  // nullptr: nothing
    int32_t after;
    bool guarded;
  } cases[] = {
      {1, "pause", 2, true},
      {2, "continue", 1, true},
      {3, nullptr, 3, false},  // stopped by the lidars: a click does nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    w().map.heard.clear();
    w().frame.state = c.state;
    w().frame.guard_active = true;  // the last command's guard still holds
    w().area.on_run_pause_continue_click();
    EXPECT_EQ(w().frame.state, c.after);
    EXPECT_EQ(w().frame.guard_active, c.guarded);
    EXPECT_EQ(w().map.heard, c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{});
  }
  // Held in the lidars' stop, the robot creeps on one position period a tick (1 Hz while
  // the rate is unknown), and letting go does not click.
  w().map.heard.clear();
  w().window.held = true;
  w().window.rate = 8;
  w().area.tick_timer1();
  w().window.rate = 0;
  w().area.tick_timer1();
  EXPECT_EQ(w().map.heard, (std::vector<std::string>{"continue 1 125", "continue 1 1000"}));
  w().window.held = false;
  w().frame.state = 2;
  w().area.on_run_pause_continue_click();
  EXPECT_EQ(w().frame.state, 2);
  w().area.on_run_pause_continue_click();
  EXPECT_EQ(w().frame.state, 1);

  w().map.heard.clear();
  w().frame.state = 1;
  w().area.on_stop_click();
  EXPECT_EQ(w().frame.state, 0);
  EXPECT_TRUE(w().frame.guard_active);
  EXPECT_EQ(w().map.heard, (std::vector<std::string>{"stop", "bench stop"}));
  EXPECT_FALSE(w().area.program_active());
}

TEST_F(program_upload, a_path_edit_on_the_map_goes_up_3_s_later) {
  w().view.waypoints = {"W(1,2,0)"};
  w().window.run_after = true;
  w().area.schedule_path_upload();
  clock.advance(2.9);
  w().area.tick_timer3(true, false);
  poll_until_quiet();
  EXPECT_TRUE(sent().empty());
  clock.advance(0.2);
  w().area.tick_timer3(true, false);
  poll_until_quiet();
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_EQ(w().map.heard, (std::vector<std::string>{"run from 0"}));
}

TEST_F(program_upload, a_changed_program_goes_up_again_once_the_edits_settle) {
  payload->data = true;
  w().view.waypoints = {"W(1,2,0)"};
  ASSERT_TRUE(w().area.upload_program(false));
  poll_until_quiet();
  ASSERT_EQ(sent().size(), 1u);

  w().view.waypoints = {"W(1,2,0)", "W(5,5,0)"};
  ASSERT_TRUE(w().area.parse_program(0));
  w().area.tick_timer3(true, true);
  clock.advance(2);
  w().area.tick_timer3(true, true);
  poll_until_quiet();
  EXPECT_EQ(sent().size(), 1u);
  clock.advance(1.5);
  w().area.tick_timer3(true, true);
  poll_until_quiet();
  EXPECT_EQ(sent().size(), 3u);
  // Uploaded and unchanged: nothing more goes.
  clock.advance(10);
  w().area.tick_timer3(true, true);
  poll_until_quiet();
  EXPECT_EQ(sent().size(), 3u);
}

TEST_F(program_upload, the_preview_of_a_motor_program_starts_where_the_robot_stands_on_the_map) {
  struct {
    const char* what;
    bool paired;
    bool reports;
    double x, y, heading;
  } cases[] = {
      {"a robot alone starts at its item", false, false, 100, 200, 0},
      {"a robot on a pair of roviks starts between them", true, false, 200, 300, 30},
      {"a robot with its own odometry keeps the origin", true, true, 200, 300, 30},
  };
  ASSERT_NE(robot->rows.pairing_mode, nullptr);
  w().map.items = {{kRobot, {1, 2, 10}}, {9, {3, 4, 30}}};
  robot->rows.address_of_paired_rovik->stored = 9;
  w().view.waypoints = {"W(0,0,0)", "dp(1000,1000,50,50)", "dp(500,500,50,50)"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    robot->rows.pairing_mode->set_value(c.paired ? 1 : 0);
    payload->data = c.reports;
    ASSERT_TRUE(w().area.upload_program(false));
    EXPECT_EQ(w().map.preview.program_points.size(), 3u);  // the start and each move
    double x = 0, y = 0, heading = 0;
    w().area.preview_origin(x, y, heading);
    EXPECT_DOUBLE_EQ(x, c.x);
    EXPECT_DOUBLE_EQ(y, c.y);
    EXPECT_DOUBLE_EQ(heading, c.heading);
  }
}

TEST_F(program_upload, a_script_goes_through_the_udp_server_when_the_robot_was_heard) {
  w().area.set_advanced_language(true);
  w().view.script = {"int x", "x = 1 +"};
  EXPECT_FALSE(w().area.upload_program(false));
  EXPECT_EQ(w().servers.uploads, 0);

  w().servers.age = 10;
  w().view.script = {"int x", "x = 1"};
  ASSERT_TRUE(w().area.upload_program(true));
  EXPECT_EQ(w().servers.uploads, 1);
  EXPECT_FALSE(w().servers.records.empty());
  EXPECT_EQ(w().servers.lines, w().view.script);
  w().area.show_upload_progress(0, 0);  // no total: nothing to say
  EXPECT_EQ(w().frame.progress, "");
  w().area.show_upload_progress(4, 1);
  EXPECT_EQ(w().frame.progress, "Uploading script: 50.0 %");
  w().area.script_upload_done(true);
  EXPECT_EQ(w().frame.progress, "Script uploaded successfully");
  EXPECT_EQ(w().map.heard.back(), "run from 200");
  clock.advance(5.1);
  w().area.tick_timer2(true);
  EXPECT_EQ(w().frame.progress, "");
}

}  // namespace
