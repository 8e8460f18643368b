// kv_ robot exports against devsim: the movement-control records they build, whole
// blocks copied only on success, and the kubrel robot's values taken from its payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kv_fixture.h"
#include "tessaro.h"
#include "tools/devsim/map_registers.h"

using namespace tessaro;
using testsupport::kv_error;
using testsupport::val;
using testsupport::kv_sentinel;

static_assert(sizeof(kv_robot_motors) == 3 && sizeof(kv_robot_motors2) == 17 && sizeof(kv_robot_movement_params) == 9 &&
              sizeof(kv_robot_program_item) == 9 && sizeof(kv_robot_program_item2) == 15 &&
              sizeof(kv_robot_command) == 7 && sizeof(kv_robot_settings) == 34);

namespace {

constexpr uint8_t kRobotType = 10;

// The movement-control record as the exports must fill it: kind, bytes A and B, three
// 32-bit values at 4, 8 and 12, bytes C0 to C6 at 16.
move_control expected_move(uint8_t kind, uint8_t a, uint8_t b, std::vector<int32_t> values,
                           std::vector<std::pair<int, uint8_t>> c) {
  uint8_t bytes[sizeof(move_control)] = {kind, a, b};
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(bytes + 4 + 4 * i, &values[i], 4);
  for (const auto& [index, value] : c) bytes[16 + index] = value;
  move_control m;
  std::memcpy(&m, bytes, sizeof(m));
  return m;
}

}  // namespace

// A robot on the port.
class kv_robots : public testsupport::kv_fixture {
 protected:
  kv_robots() : kv_fixture(kRobotType) {}

  std::vector<uint8_t> frame_of(const std::function<void()>& run) {
    const auto rqs = requests_of(run);
    EXPECT_EQ(rqs.size(), 1u);
    return rqs.empty() ? std::vector<uint8_t>{} : rqs.back().frame;
  }

  devsim::map_registers& map() { return *sim.net.behaviour<devsim::map_registers>(); }

  // Puts a payload of the robot into the library's ring, as a position read brings it. On
  // a busy machine devsim may answer later than the library waits: the read fails, and
  // the payload comes with the next read (queued again when devsim had sent it).
  void deliver(uint8_t robot, std::vector<uint8_t> data) {
    sim.net.modem().set_register(0x4112, std::vector<uint8_t>(136, 0));
    uint8_t result = 0;
    kv_last_locations2 loc{};
    for (int read = 0; read < 5 && !(result && loc.payload_length > 0); ++read) {
      settle();
      if (map().queued_user_payloads(255) == 0)
        map().queue_user_payload(255, devsim::map_registers::payload_answer(robot, data, 1, false));
      loc = {};
      loc.devices[0].address = 1;  // with the payload
      result = kv_get_last_locations2(&loc);
    }
    ASSERT_EQ(result, 1);
    ASSERT_GT(loc.payload_length, 0);
  }
};

TEST_F(kv_robots, movement_exports_send_the_records_their_tables_give) {
  struct move_case {
    const char* name;
    std::function<uint8_t()> run;
    move_control want;
  };
  const kv_robot_motors motors{4, 5, 6};
  kv_robot_motors2 motors2{};
  motors2 = {1, 2, 3, {-300, 400, -1}, {10, 11, 12, 13, 14, 15, 16}, 0x77};
  kv_robot_movement_params movement{};
  movement.byte_a = 33;
  std::memset(movement.unused, 0x99, sizeof(movement.unused));  // not read
  const kv_robot_program_item item{5, 9, 1, {100, -200, 300}};
  const kv_robot_program_item2 item2{5, 9, 1, {7, 8, -9}, {21, 22, 23, 24, 25, 26}};
  const kv_robot_command command{44, {-1000, 0, 1000}};
  const move_case cases[] = {
      {"motors", [&] { return kv_set_robot_motors_control(255, &motors); }, expected_move(4, 5, 6, {}, {})},
      {"motors, long form", [&] { return kv_set_robot_motors_control2(255, &motors2); },
       expected_move(1, 2, 3, {-300, 400, -1}, {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}, {6, 16}})},
      {"movement", [&] { return kv_robot_movement(255, &movement); }, expected_move(2, 33, 20, {}, {{1, 1}})},
      {"stop", [] { return kv_robot_stop(255); }, expected_move(0, 0, 0, {}, {})},
      {"program item", [&] { return kv_set_robot_program_item(255, &item); },
       expected_move(3, 1, 5, {100, -200, 300}, {{0, 9}, {2, 0xFF}})},
      {"program item, long form", [&] { return kv_set_robot_program_item2(255, &item2); },
       expected_move(3, 1, 5, {7, 8, -9}, {{0, 9}, {1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}, {6, 26}})},
      {"command", [&] { return kv_set_robot_command(255, &command); }, expected_move(0, 44, 0, {-1000, 0, 1000}, {})},
  };
  for (const move_case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t result = 0;
    const auto sent = frame_of([&] { result = c.run(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(kv_error(), 0);
    uint8_t ok = 0;
    const auto direct = frame_of([&] { mb_write_move_control(255, &c.want, &ok); });
    EXPECT_EQ(sent, direct);
  }
}

TEST_F(kv_robots, blocks_reach_the_caller_only_when_read) {
  std::vector<uint8_t> status(128);
  for (size_t i = 0; i < status.size(); ++i) status[i] = uint8_t(255 - i);
  kv_robot_block128 out{};
  std::memcpy(out.bytes, status.data(), status.size());
  ASSERT_EQ(kv_robot_set_status(&out), 1);
  kv_robot_block128 in = kv_sentinel<kv_robot_block128>();
  ASSERT_EQ(kv_robot_get_status(&in), 1);
  EXPECT_EQ(std::vector<uint8_t>(in.bytes, in.bytes + 128), status);

  std::vector<uint8_t> power(32);
  for (size_t i = 0; i < power.size(); ++i) power[i] = uint8_t(i + 1);
  sim.net.modem().set_register(0x0A01, power);
  robotq58_power p = kv_sentinel<robotq58_power>();
  ASSERT_EQ(kv_robotq58_get_power(&p), 1);
  EXPECT_EQ(val(p.word0), 0x0201);

  inject(devsim::fault::silence, 3);
  robotq58_power kept = kv_sentinel<robotq58_power>();
  EXPECT_EQ(kv_robotq58_get_power(&kept), 0);
  EXPECT_EQ(kv_error(), 1);
  EXPECT_TRUE(testsupport::same_bytes(kept, kv_sentinel<robotq58_power>()));

  // The position write reports through its result alone.
  robot_position at{};
  inject(devsim::fault::silence, 5);
  EXPECT_EQ(kv_set_robot_position(255, &at), 0);
  EXPECT_EQ(kv_error(), 1);  // left as the failed q58 read set it
  kv_api_version(nullptr);
  inject(devsim::fault::silence, 5);
  EXPECT_EQ(kv_set_robot_position(255, &at), 0);
  EXPECT_EQ(kv_error(), 0);
}

TEST_F(kv_robots, robot_settings_read_the_block_their_first_byte_selects) {
  kv_robot_settings out{};
  out.bytes[0] = 3;
  out.bytes[1] = 34;
  for (uint8_t i = 2; i < 34; ++i) out.bytes[i] = uint8_t(0x40 + i);
  ASSERT_EQ(kv_set_robot_settings(255, &out), 1);
  kv_robot_settings in = kv_sentinel<kv_robot_settings>();
  in.bytes[0] = 3;
  ASSERT_EQ(kv_get_robot_settings(255, &in), 1);
  EXPECT_EQ(0, std::memcmp(in.bytes + 2, out.bytes + 2, 32));
}

TEST_F(kv_robots, kubrel_values_come_from_the_robots_newest_payloads) {
  // Main payload: type 0x3101, telemetry from entry byte 30, lidar words from 4,
  // location from 44. Entry bytes 2 on are the payload data.
  std::vector<uint8_t> main(47, 0);
  main[0] = 0x01;
  main[1] = 0x31;
  main[2] = 0x23;  // lidar word 0 = 0x5123: distance 0x123, status 5
  main[3] = 0x51;
  main[28] = 37;    // entry byte 30: 3700
  main[32] = 0xF6;  // entry byte 34: -10
  main[42] = 0x10;  // entry bytes 44-45: x 16 -> 160
  main[45] = 0xFE;  // entry bytes 47-48: y -2 -> -20
  main[46] = 0xFF;
  // Extra payload: type 0x3103, extra word at entry bytes 24-25, location at 27.
  std::vector<uint8_t> extra(29, 0);
  extra[0] = 0x03;
  extra[1] = 0x31;
  extra[22] = 0x34;
  extra[23] = 0x12;
  extra[25] = 1;  // x 1 -> 10
  extra[27] = 2;  // y 2 -> 20

  kv_api_version(nullptr);
  kubrel_location loc = kv_sentinel<kubrel_location>();
  deliver(61, main);  // one part only
  EXPECT_EQ(kv_get_kubrel_location(61, &loc), 0);
  EXPECT_EQ(loc.x, int32_t(0xEEEEEEEE));

  kubrel_telemetry t{};
  ASSERT_EQ(kv_get_kubrel_telemetry(61, &t), 1);
  EXPECT_EQ(val(t.value30), 3700);
  EXPECT_EQ(val(t.value34), -10);
  kubrel_lidars l{};
  ASSERT_EQ(kv_get_kubrel_lidars(61, &l), 1);
  EXPECT_EQ(val(l.entries[0].distance), 0x123);
  EXPECT_EQ(val(l.entries[0].status), 5);

  // The extra part first, the location after it: both parts, the newest location.
  deliver(62, extra);
  deliver(62, main);
  ASSERT_EQ(kv_get_kubrel_location(62, &loc), 1);
  EXPECT_EQ(loc.x, 160);
  EXPECT_EQ(loc.y, -20);
  EXPECT_EQ(loc.extra, 0x1234);

  // Nothing from this robot: 0, the last error untouched.
  inject(devsim::fault::silence, 5);
  EXPECT_EQ(kv_robot_stop(255), 0);  // a failed request: last error 1
  EXPECT_EQ(kv_get_kubrel_telemetry(63, &t), 0);
  EXPECT_EQ(kv_error(), 1);
}
