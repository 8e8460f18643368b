// Movement commands, the USB oscilloscope, the interfaces self-test and resets against
// the simulated network: what reaches the device, and who hears of the outcome.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "devices/links/device_events.h"
#include "devices/requests/control_requests.h"
#include "devices/sim_request_fixture.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/register_behaviour.h"
#include "wire/registers.h"

using namespace vz;

namespace {

// SetUp adds these addresses with the type codes noted here, so the two places must be changed
// together.
constexpr uint8_t kBeacon = 3;  // type 30
constexpr uint8_t kRovik = 4;   // type 23
constexpr uint8_t kRobot = 5;   // type 10
constexpr uint8_t kQ58 = 6;     // type 49
// The first two registers are read back to see what a command delivered; the oscilloscope one is
// filled by its test before a read, and the last is answered by interfaces_test_unit below.
constexpr uint16_t kRegMoveControl = 0x1000;
constexpr uint16_t kRegQ58Motors = 0x0A00;
constexpr uint16_t kRegOscilloscope = 0x4310;
constexpr uint16_t kRegInterfacesTest = 0x4320;

// The record starts zeroed, so values and assisted stay 0 unless a test sets them afterwards.
movement_control_command command(uint8_t enable, uint8_t direction, uint8_t speed) {
  movement_control_command c{};
  c.command = enable;
  c.direction = direction;
  c.speed = speed;
  return c;
}

// The unit on the port answers the interfaces test busy for its first `busy_reads` reads.
class interfaces_test_unit : public devsim::register_behaviour {
 public:
  explicit interfaces_test_unit(int busy) : busy_reads(busy) {}
  // An empty result for another register or address means this behaviour has no answer of its own
  // there. Address 255 is matched because the interfaces test is asked of the unit on the port,
  // not of the device whose record holds the request.
  std::optional<std::vector<uint8_t>> read(devsim::sim_device& dev, const devsim::request_info& rq) override {
    if (rq.reg != kRegInterfacesTest || dev.address() != 255) return std::nullopt;
    std::vector<uint8_t> answer(16, 0);
    // The counter is compared before it grows: with busy_reads 2 the reads numbered 0 and 1 answer
    // 0x80, the third answers 0, and reads ends at 3.
    answer[0] = reads++ < busy_reads ? 0x80 : 0;
    return answer;
  }
  // Both counters are public because one registered unit serves all the cases and the test sets
  // them anew before each.
  int busy_reads;
  int reads = 0;
};

}  // namespace

TEST(q58_motors, a_movement_command_becomes_a_motors_record) {
  struct q58_case {
    const char* name;
    movement_control_command in;
    uint8_t mode, speed, directions;
  };
  // Backward sets both direction bits and a turn sets one of them. A direction of 4 or 9 clears
  // mode, speeds and bits alike, while a command that is not enabled clears mode and speeds but
  // keeps the bits of its direction: backward still gives 0b11.
  const q58_case cases[] = {
      {"forward", command(1, 0, 60), 2, 60, 0b00},
      {"backward", command(1, 1, 60), 2, 60, 0b11},
      {"left turn", command(1, 2, 60), 2, 60, 0b01},
      {"right turn", command(1, 3, 60), 2, 60, 0b10},
      {"direction 4 stops both motors", command(1, 4, 60), 0, 0, 0},
      {"direction 9 stops both motors", command(1, 9, 60), 0, 0, 0},
      {"not enabled", command(0, 1, 60), 0, 0, 0b11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    movement_control_command in = c.in;
    in.values[0] = 1234;  // nothing else of the command is carried
    in.assisted = 1;
    const q58_motor_control m = q58_motors_from(in);
    EXPECT_EQ(m.mode, c.mode);
    EXPECT_EQ(m.speed_left, c.speed);
    EXPECT_EQ(m.speed_right, c.speed);
    EXPECT_EQ(m.directions, c.directions);
    // The record is written to the device whole, so a stray value from the command must not end up
    // in its reserved bytes.
    for (uint8_t b : m.reserved) EXPECT_EQ(b, 0);
  }
}

TEST(usb_oscilloscope, lost_frames_follow_the_sequence_byte) {
  struct lost_case {
    uint8_t previous, sequence;
    bool first;
    int32_t lost;
  };
  // Without a wrap the count is sequence - previous - 1: 250 to 253 loses 2, and 3 to 250 loses
  // 246. After 255 the next number is 0, so arriving at 3 loses 0, 1 and 2. A repeated number
  // loses nothing, and neither does a first frame, whatever previous holds: 10 to 200 gives 0
  // there, not 189.
  const lost_case cases[] = {
      {250, 253, false, 2}, {250, 3, false, 7},  // one lower across the wrap
      {255, 3, false, 3},   {255, 0, false, 0}, {10, 11, false, 0},
      {10, 10, false, 0},   {10, 200, true, 0}, {3, 250, false, 246},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lost_usb_oscill_frames(c.previous, c.sequence, c.first), c.lost)
        << int(c.previous) << " -> " << int(c.sequence);
  }
}

class control_requests : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    // The types differ because the movement request chooses by type: type 10 gets the general
    // command register, type 49 the motors register, and type 30 is refused before anything is
    // sent.
    add(kBeacon, 30);
    add(kRovik, 23);
    add(kRobot, 10);
    add(kQ58, 49);
  }
};

TEST_F(control_requests, movement_commands_reach_robots_in_their_own_form) {
  auto c = command(1, 2, 70);
  // The two bytes differ so that a swapped byte order would show: 0x34 has to arrive first, then
  // 0x12.
  c.values[0] = 0x1234;
  auto& robot = list.device(kRobot)->request<trobot_async_write_movement_control>();
  auto& q58 = list.device(kQ58)->request<trobot_async_write_movement_control>();
  // Both requests are started before the queue is drained, so they wait in it together and must
  // not disturb each other.
  ASSERT_TRUE(robot.start(c, false, 0, nullptr, nullptr));
  ASSERT_TRUE(q58.start(c, false, 0, nullptr, nullptr));
  drain();

  const auto sent = sim.net.device(kRobot)->registers().last_command(kRegMoveControl);
  ASSERT_EQ(sent.size(), 16u);
  EXPECT_EQ(sent[0], 1);
  EXPECT_EQ(sent[1], 2);
  EXPECT_EQ(sent[2], 70);
  // The value follows the three single bytes directly, with no padding, low byte first.
  EXPECT_EQ(sent[3] | sent[4] << 8, 0x1234);
  // The expected record comes from the same conversion the q58_motors test checks by value; here
  // direction 2 at speed 70 gives mode 2, both speeds 70 and directions 0b01.
  const q58_motor_control m = q58_motors_from(c);
  const auto motors = sim.net.device(kQ58)->get_register(kRegQ58Motors);
  ASSERT_EQ(motors.size(), sizeof m);
  EXPECT_EQ(std::memcmp(motors.data(), &m, sizeof m), 0);
  EXPECT_FALSE(robot.failed);
  EXPECT_FALSE(q58.failed);

  // A beacon takes no movement commands.
  const size_t before = sim.net.request_count();
  // The refusal has to come from start itself, and the unchanged request count after draining
  // shows that nothing was queued in spite of it.
  EXPECT_FALSE(list.device(kBeacon)->request<trobot_async_write_movement_control>().start(c, true, 0, nullptr,
                                                                                          nullptr));
  drain();
  EXPECT_EQ(sim.net.request_count(), before);
}

TEST_F(control_requests, the_outcome_of_a_movement_command_reaches_its_windows) {
  struct outcome_case {
    const char* name;
    uint8_t enable, direction, kind;
    bool device_refuses;
    bool show_failure;
    std::vector<std::string> heard;
  };
  // With kind 0, command 3 is told as a pending stop and command 1 with direction 9 as a demo
  // start; kind 1 tells the odometry window of success. A refusal replaces these with the failure
  // notice and the message box, and without show_failure only the caller's callback hears of it.
  const outcome_case cases[] = {
      {"awaited stop", 3, 0, 0, false, true, {"pending stop", "done 1"}},
      {"program start", 1, 9, 0, false, true, {"demo 1", "demo pending", "done 1"}},
      {"odometry command", 1, 1, 1, false, true, {"odometry ok", "done 1"}},
      {"awaited stop refused",
       3,
       0,
       0,
       true,
       true,
       {"odometry failed", "box Error setting motors control mode", "done 0"}},
      {"refused quietly", 1, 1, 1, true, false, {"done 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> heard;
    struct odometry_window : robots_stand_in {
      std::vector<std::string>& heard;
      explicit odometry_window(std::vector<std::string>& h) : heard(h) {}
      void odometry_pending_stop(trobot_vodudoduz_parameters&) override { heard.push_back("pending stop"); }
      void odometry_told(trobot_vodudoduz_parameters&, bool ok) override {
        heard.push_back(ok ? "odometry ok" : "odometry failed");
      }
    } odometry(heard);
    struct robot_control : map_view_stand_in {
      std::vector<std::string>& heard;
      explicit robot_control(std::vector<std::string>& h) : heard(h) {}
      bool robot_control_on() override { return true; }
      void set_robot_demo_state(int s) override { heard.push_back("demo " + std::to_string(s)); }
      void set_robot_demo_pending(double s) override {
        // Comparing with == is exact here, as 0.1 is the same double on both sides; another delay
        // would leave a "demo pending?" entry and fail the case.
        heard.push_back(s == 0.1 ? "demo pending" : "demo pending?");
      }
    } map(heard);
    testsupport::plugged<robots_link> plug_robots(device_links().robots, odometry);
    testsupport::plugged<map_view_link> plug_map(device_links().map_view, map);
    // The boxes collect in the fixture, so those of an earlier case would otherwise be copied into
    // this one.
    boxes.clear();
    // A robot record whose device is a beacon: the device refuses movement commands.
    auto* d = add(20, 10);
    // The record keeps type 10, so start still accepts the command and the refusal comes back in
    // the device's answer. This is a different road from the beacon above, where start itself
    // returns false.
    if (c.device_refuses) sim.net.change([&] { sim.net.device(20)->id().type_code = 30; });
    // Just its address matters: it shows that the caller's data pointer comes back unchanged.
    int tag = 0;
    auto& item = d->request<trobot_async_write_movement_control>();
    ASSERT_TRUE(item.start(
        command(c.enable, c.direction, 50), c.show_failure, c.kind,
        [&](void* data, bool ok) {
          // Boxes are copied when the callback runs, so one shown after it would be missing from
          // the list. That is how "box" before "done" proves the order.
          for (const auto& b : boxes) heard.push_back("box " + b);
          heard.push_back(data == &tag ? "done " + std::to_string(ok) : "done?");
        },
        &tag));
    drain();
    EXPECT_EQ(heard, c.heard);
    // The item records the failure even when show_failure is off and no window was told.
    EXPECT_EQ(item.failed, c.device_refuses);
  }
}

TEST_F(control_requests, the_receive_window_hears_of_lost_oscilloscope_frames) {
  struct receive_window {
    std::vector<int32_t> lost;
  } window;
  // The request asks this listener whether lost frames are being counted; the one below receives
  // the counts.
  scoped_listener counts(device_events().receive_window_counts_frames, "receive window", [] { return true; });
  scoped_listener lost_frames(device_events().receive_frames_lost, "receive window",
                              [&](int32_t n) { window.lost.push_back(n); });
  const std::vector<int32_t>& lost = window.lost;
  auto* d = list.device(kRovik);
  auto& read = d->request<trobot_async_read_rovik_usb_oscill>();
  // The same request item reads all three frames, because it has to remember the previous sequence
  // byte. The frames give 0 as the first one, 7 from 250 to 3, and 0 from 3 to 4.
  for (uint8_t sequence : {250, 3, 4}) {
    std::vector<uint8_t> frame(240, 0);
    frame[0] = 17;
    // The scale is stored low byte first: 0xE8 and 0x03 make 0x03E8, which is 1000.
    frame[221] = 0xE8;  // scale 1000 / 1000
    frame[222] = 0x03;
    frame[223] = sequence;
    sim.net.device(kRovik)->set_register(kRegOscilloscope, frame);
    ASSERT_TRUE(read.start());
    drain();
    ASSERT_TRUE(read.ok);
  }
  EXPECT_EQ(lost, (std::vector<int32_t>{0, 7, 0}));
  EXPECT_FLOAT_EQ(read.scale, 1.0f);
  // The answer kept on the device is that of the latest read, hence sequence 4.
  auto kept = d->kept_answer<rovik_usb_oscill>();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->samples[0], 17);
  EXPECT_EQ(trobot_async_read_rovik_usb_oscill::sequence_of(*kept), 4);
}

TEST_F(control_requests, the_interfaces_test_is_asked_until_the_unit_is_no_longer_busy) {
  struct poll_case {
    const char* name;
    int busy_reads;
    bool unit_refuses;
    int reads;
    int result;  // -1: not looked at
    uint8_t ok;
  };
  // Reading goes on until the busy value is gone, so two busy answers take three reads. It ends
  // after five in any case: the last 0x80 is then told as the result, with ok still 1. A refused
  // read is not repeated and is told with ok 0.
  const poll_case cases[] = {
      {"done at once", 0, false, 1, 0, 1},
      {"busy for two reads", 2, false, 3, 0, 1},
      {"busy throughout", 10, false, 5, 0x80, 1},
      {"unit refuses", 0, true, 1, -1, 0},
  };
  auto unit = std::make_shared<interfaces_test_unit>(0);
  sim.net.add_behaviour(unit);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unit->busy_reads = c.busy_reads;
    unit->reads = 0;
    // The fault is cleared after the drain so that it cannot reach into a later case.
    if (c.unit_refuses) sim.net.inject(devsim::fault::exception, 3);
    using told_result = std::tuple<int32_t, int, uint8_t, trobot_vodudoduz_parameters*>;
    struct test_database {
      bool result_looked_at = true;
      std::vector<told_result> told;
    } database;
    database.result_looked_at = c.result >= 0;
    scoped_listener plug(device_events().interfaces_test_result, "test database",
                         [&](int32_t test, uint8_t result, uint8_t ok, trobot_vodudoduz_parameters* d) {
                           // For a refused read the result byte has no agreed value, so -1 is put
                           // in its place and the tuple can still be compared whole.
                           database.told.emplace_back(test, database.result_looked_at ? result : -1, ok, d);
                         });
    const std::vector<told_result>& told = database.told;
    auto* d = list.device(kBeacon);
    auto& item = d->request<trobot_async_read_interfaces_test_res>();
    const size_t before = sim.net.request_count();
    ASSERT_TRUE(item.start(12));
    drain();
    sim.net.clear_faults();
    EXPECT_EQ(item.reads, c.reads);
    // However many reads were needed, the outcome is told once.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_tuple(12, c.result, c.ok, d));
    // The request belongs to the beacon's record, yet its traffic must go to address 255
    // throughout.
    for (const auto& rq : sim.net.requests_since(before)) EXPECT_EQ(rq.address, 255);
  }
}

TEST_F(control_requests, a_reset_reaches_the_device_and_the_tracker) {
  struct reset_tracker : live_stand_in {
    std::vector<std::tuple<int32_t, std::string, bool>> tracked;
    void reset_tracker_register(int32_t a, const std::string& name, bool usb) override {
      tracked.emplace_back(a, name, usb);
    }
  } tracker;
  struct left_panel : map_view_stand_in {
    std::vector<std::string> left;
    void left_panel_message(const std::string& t, int, uint32_t) override { left.push_back(t); }
  } map;
  testsupport::plugged<live_link> plug_tracker(device_links().live, tracker);
  testsupport::plugged<map_view_link> plug_map(device_links().map_view, map);
  const auto& tracked = tracker.tracked;
  const auto& left = map.left;
  ASSERT_TRUE(list.device(kBeacon)->request<trobot_async_force_reset>().start(false));
  drain();
  EXPECT_TRUE(list.device(kBeacon)->request<trobot_async_force_reset>().ok);
  const auto accepted = sim.net.behaviour<devsim::command_registers>()->accepted(kBeacon);
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0].reg, tessaro::protocol::kRegReset);
  // A device on the network is tracked by its address, with that address as text for its name and
  // the usb flag off.
  EXPECT_EQ(tracked, (std::vector<std::tuple<int32_t, std::string, bool>>{{kBeacon, "3", false}}));
  // A reset that succeeds puts no message on the map.
  EXPECT_TRUE(left.empty());
  // Resetting a device behind the port must leave the port itself open.
  EXPECT_EQ(robot_port_opened(), 1);
}

// Resetting the unit on the main port leaves no device known to be active and asks for
// the queue to be cleared; with no
// confirmation expected, a failed reset is told on the map.
TEST_F(control_requests, resetting_device_0_marks_every_device_inactive) {
  gparams().reset_confirm_timeout_s = 0;
  struct left_panel : map_view_stand_in {
    std::vector<std::string> left;
    void left_panel_message(const std::string& t, int s, uint32_t colour) override {
      left.push_back(t + " " + std::to_string(s) + " " + std::to_string(colour));
    }
  } map;
  testsupport::plugged<map_view_link> plug(device_links().map_view, map);
  const auto& left = map.left;
  // This unit is added beside the numbered devices although its address is also 0, so the loop
  // over the addresses below does not cover it and it is checked by itself.
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list));
  unit.active = true;
  auto* d0 = list.device0();
  d0->active = true;
  d0->version_known = true;
  ASSERT_TRUE(d0->request<trobot_async_force_reset>().start(false));
  drain();
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) EXPECT_FALSE(list.device(a)->active) << a;
  EXPECT_FALSE(unit.active);
  // The version has to be learnt again after the restart, so being inactive is not enough.
  EXPECT_FALSE(d0->version_known);
  EXPECT_TRUE(get_async_queue()->clear_requested);  // nothing waiting is meant for the restarted unit
  // The unit on the main port does not confirm a reset sent to address 0.
  EXPECT_EQ(left, (std::vector<std::string>{"Reset not executed 10 255"}));
}

TEST_F(control_requests, an_ext_usb_unit_is_recreated_on_its_port_after_its_reset) {
  struct unit_case {
    const char* name;
    bool isolated, recycle;
    bool port_open_after, recreated;
  };
  // An isolated unit leaves the port open whether or not it is recycled; the unit is recreated
  // when both settings are on.
  const unit_case cases[] = {
      {"isolated, recycled", true, true, true, true},
      {"isolated, kept", true, false, true, false},
      {"not isolated: the port closes", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gparams().rhu_reset_isolated = c.isolated;
    gparams().rhu_reset_recycle = c.recycle;
    // A case that closes the port would leave it closed for the next one, so it is opened again
    // where needed.
    if (!robot_port_opened()) sim.open_in_registry();
    journal.clear();
    auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list));
    unit.active = true;
    unit.port_name = "ttyUSB7";
    ASSERT_TRUE(unit.request<trobot_async_force_reset>().start(false));
    drain();
    EXPECT_EQ(robot_port_opened(), c.port_open_after ? 1 : 0);
    EXPECT_EQ(unit.recreate_on_port, c.recreated);
    // The whole journal is compared, so a unit that is not recreated must leave no line at all.
    EXPECT_EQ(journal, c.recreated
                           ? std::vector<std::string>{"RESET: ttyUSB7 - the unit is recreated on its port "
                                                      "after its Reset"}
                           : std::vector<std::string>{});
  }
}
