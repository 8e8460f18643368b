// A q58 robot in the simulated network: its records travel through the modem's position
// pack on a pseudo-terminal to the handler of its device record, which becomes a q58
// handler; the robot record shares it and, from the polling tick, reads the robot's files 7
// (twelve range sensor alarms) and 8 (motion settings) into its rows and writes them back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/util/mono_clock.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/polling/poll_request_items.h"
#include "devices/polling/polling_scheduler.h"
#include "devices/records/device_record.h"
#include "q58_fakes.h"
#include "robots/payload/robot_file_sim.h"
#include "robots/payload/q58/q58_payload.h"
#include "robots/payload/record_payloads.h"
#include "robots/robot_links.h"
#include "robots/settings/settings_files.h"
#include "robots/settings/settings_rows.h"
#include "tessaro.h"
#include "tests/robots/payload/record_through_pack.h"
#include "tools/devsim/firmware_target.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/q58_robot.h"

using namespace vz;

namespace {

constexpr uint8_t kRobot = 14;

using testsupport::list_for_robots;
using testsupport::map_window_up;

// Two records stand for the same address: the device record, which the modem's records reach, and
// the robot record, which holds the settings rows. The tests feed the first and watch the handler
// arrive in the second.
class q58_sim : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    // The clock stands at the value of now and moves only if a test changes it. The hook captures
    // this fixture, so TearDown has to clear it before the fixture goes away.
    mono_clock_hook() = [this] { return now; };
    device_links().payloads = &payloads;
    robot_links().devices = &devices;
    device = confirmed(kRobot, 23);
    // Starting from a plain handler lets the tests see that the first q58 record replaces it.
    device->user_payload = make_user_payload(payload_class::plain);
    robot = list.robot(kRobot);
    robot->active = true;
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    target->number_files(kRobot);
    links.host.controlled = kRobot;
  }
  void TearDown() override {
    // The robot links point at members of this fixture, so they are reset before the base class
    // takes the network down.
    reset_robot_links();
    mono_clock_hook() = {};
    network_test::TearDown();
  }
  // The robot sends the record; the next position read of the modem brings it along and
  // the map view hands its payload area on.
  void robot_sends(const std::vector<uint8_t>& record) { testsupport::record_through_pack(sim, kRobot, record); }
  // Gives null while the device has a handler of another class. The pointer does not own the
  // handler and is good only until the device record lets go of it.
  tdravel_q58_payload* handler() { return dynamic_cast<tdravel_q58_payload*>(device->user_payload.get()); }
  // The tick only starts requests; drain() carries out the exchanges, so results can be checked
  // after it.
  void tick() {
    scheduler.polling_tick();
    drain();
  }
  void device_keeps(device_file_id id, const std::vector<uint8_t>& line) {
    testsupport::robot_keeps_file(*target, kRobot, id, line);
  }
  std::vector<uint8_t> device_line(device_file_id id) const { return testsupport::robot_file_line(*target, kRobot, id); }
  // Encodes the rows as they are at the moment of the call. It serves both to fill the simulated
  // robot's files and to work out what a write should have left there.
  std::vector<uint8_t> line_from_rows(device_file_id id) {
    std::vector<uint8_t> line;
    std::string error;
    EXPECT_TRUE(encode_settings_line(id, payload_class::q58, *settings_rows_of(*robot), line, error)) << error;
    return line;
  }

  double now = 1000;
  testsupport::q58_links_caught links;
  record_payloads payloads;
  list_for_robots devices{list};
  item_poll_requests requests;
  map_window_up host;
  // The scheduler is built from the list, the requests and the host, so it has to be declared
  // after them.
  tpolling_scheduler scheduler{list, requests, host};
  trobot_vodudoduz_parameters* device = nullptr;
  trobot_vodudoduz_parameters_robot* robot = nullptr;
  devsim::firmware_target* target = nullptr;
};

}  // namespace

TEST_F(q58_sim, a_robots_records_reach_its_q58_handler_through_the_modem) {
  devsim::q58_telemetry t;
  t.sensors = std::vector<uint16_t>(12, 0x0100);
  // One word carries two values: the top four bits are the status and the lower twelve the
  // distance, so 0x3456 gives status 3 and distance 0x456.
  t.sensors[11] = 0x3456;
  // The raw 180 must come out as 38.0, which is 20 + 180 / 10, while the current of 125 is plain
  // hundredths and comes out as 1.25.
  t.voltage = 180;
  t.current = 125;
  t.capacity = 64;
  // Speeds are sent in thousandths, so 300 reads as 0.3; the position below is in hundredths, so
  // 250 reads as 2.5 and -75 as -0.75.
  t.left_speed = 300;
  t.right_speed = -300;
  t.x = 250;
  t.y = -75;
  t.flags_b = 0x10;
  robot_sends(devsim::q58_telemetry_record(t));
  tdravel_q58_payload* h = handler();
  ASSERT_NE(h, nullptr) << "the first q58 record gives the device a q58 handler";
  EXPECT_EQ(h->state().sensor_count, 12);
  EXPECT_EQ(h->state().sensors[11].distance, 0x456);
  EXPECT_EQ(h->state().sensors[11].status, 3);
  EXPECT_FLOAT_EQ(h->get_left_speed(), 0.3f);
  float x = 0, y = 0, z = 0;
  ASSERT_TRUE(h->get_position(x, y, z));
  EXPECT_FLOAT_EQ(x, 2.5f);
  EXPECT_FLOAT_EQ(y, -0.75f);
  EXPECT_TRUE(h->is_tracking_interrupted());
  ASSERT_EQ(links.host.powers.size(), 1u);
  EXPECT_EQ(links.host.powers[0].address, kRobot);
  EXPECT_NEAR(links.host.powers[0].voltage, 38.0, 1e-6);
  EXPECT_NEAR(links.host.powers[0].current, 1.25, 1e-6);
  EXPECT_EQ(links.window.samples.size(), 1u);
  EXPECT_EQ(links.window.statuses.size(), 1u);

  devsim::q58_status s;
  s.path_index = 4;
  s.path_total = 10;
  s.flags_c = 0x02;
  s.x = 100;
  robot_sends(devsim::q58_status_record(s));
  // Comparing the pointers shows that the same object is still in place; a rebuilt handler would
  // have lost what it had gathered.
  EXPECT_EQ(handler(), h) << "the handler stays while the robot sends q58 records";
  EXPECT_EQ(h->get_path_item_index(), 4);
  EXPECT_EQ(h->get_path_item_total(), 10);
  EXPECT_EQ(links.window.log_states, std::vector<bool>{true});

  // In each entry the first value is the device time and the fifth the state, so the last entry
  // must read back as 0x30 and 13.
  robot_sends(devsim::q58_motors_log_record({{0x10, 0, 0, 0, 3, 0, 1, 2}, {0x20, 0, 0, 0, 5, 0, 1, 2},
                                             {0x30, 0, 0, 0, 13, 0, 1, 2}}));
  const std::vector<tmotors_log_item> items = h->motors_log().items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].device_time, 0x30u);
  EXPECT_EQ(items[2].state, 13);
  // The window hears once for the whole record, with the count of 3, and not once per entry.
  EXPECT_EQ(links.window.motor_log_counts, std::vector<size_t>{3});
}

TEST_F(q58_sim, the_robot_record_reads_and_writes_files_7_and_8_with_the_q58_handler) {
  // An empty status record is enough here: its kind alone makes the handler q58, and the rows
  // follow from that.
  robot_sends(devsim::q58_status_record({}));
  ASSERT_NE(handler(), nullptr);
  trobot_settings_rows* rows = settings_rows_of(*robot);
  ASSERT_NE(rows, nullptr) << "the new handler builds the robot's rows";
  // The robot keeps its files: every alarm its own distance, the motion settings as set.
  for (size_t i = 0; i < 12; ++i) rows->lidar_alarm[i]->set_value(int32_t(10 * (i + 1)));
  rows->max_power->set_value(80);
  // Both lines must be encoded before the rows are overwritten further down, as they are taken
  // from the rows.
  const std::vector<uint8_t> alarms = line_from_rows(kFileRangeAlarms);
  const std::vector<uint8_t> motion = line_from_rows(kFileMotionSettings);
  // Twelve alarms at two bytes each make the 24 bytes.
  ASSERT_EQ(alarms.size(), 24u);
  ASSERT_EQ(motion.size(), 39u);
  device_keeps(kFileRangeAlarms, alarms);
  device_keeps(kFileMotionSettings, motion);
  // Spoiling the rows proves that the values checked later came from the robot's files and were
  // not simply left over.
  for (size_t i = 0; i < 12; ++i) rows->lidar_alarm[i]->set_value(0);
  rows->max_power->set_value(1);

  // Reading takes several exchanges, so up to four ticks are allowed, and the loop ends as soon as
  // the files are in.
  for (int i = 0; i < 4 && !robot->files_read; ++i) tick();
  ASSERT_TRUE(robot->files_read) << handler()->last_file_error;
  // Both records must hold the very same handler object, not two of one class.
  EXPECT_EQ(robot->user_payload, device->user_payload);
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(rows->lidar_alarm[i]->value(), int32_t(10 * (i + 1))) << "LIDAR " << i + 1;
  EXPECT_EQ(rows->max_power->value(), 80);

  // The operator changes two alarms; file 7 goes to the robot and the rows are settled.
  rows->lidar_alarm[0]->set_value(55);
  rows->lidar_alarm[0]->set_modified(true);
  rows->lidar_alarm[11]->set_value(120);
  rows->lidar_alarm[11]->set_modified(true);
  // The call only starts the write. The stored line, the modified marks and the try count are
  // settled once drain() has run the exchange.
  ASSERT_TRUE(handler()->write_file_7(*robot));
  drain();
  // The whole line is compared, so the alarms that were not touched must have gone along with
  // their old values.
  EXPECT_EQ(device_line(kFileRangeAlarms), line_from_rows(kFileRangeAlarms));
  EXPECT_FALSE(rows->lidar_alarm[0]->modified);
  EXPECT_FALSE(rows->lidar_alarm[11]->modified);
  EXPECT_EQ(handler()->files.find(kFileRangeAlarms)->write_tries, 0);
  EXPECT_EQ(device_line(kFileMotionSettings), motion) << "file 8 was not asked for";
}

TEST_F(q58_sim, page_0_also_gives_the_carried_beacon_the_direction_error) {
  robot_sends(devsim::q58_status_record({}));
  ASSERT_NE(handler(), nullptr);
  // The robot's own address is entered as the carried one, so the device record at 14 plays the
  // beacon and must get the value as well as the robot record.
  robot->rows.address_of_rovik_on_robot->set_value(kRobot);
  std::array<uint8_t, 34> page{};
  // Every other byte of the page is 0, so a 17 in both rows can only have come from byte 25.
  page[25] = 17;
  // The page is handed to the handler directly, without the modem or a polling tick, so no drain
  // is needed before the checks.
  handler()->apply_status_page(*robot, page);
  EXPECT_EQ(robot->rows.max_direction_error->value(), 17);
  EXPECT_EQ(device->rows.max_direction_error->value(), 17);
}
