// Submap commands through the queue and the library to the simulated modem: the bytes of
// each command (the rotation's points and angle only with command 2), the follow-ups the
// map's submaps and state history are told of, and the refusal when the mask came from
// another unit.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "tests/devices/blocks/network_fixture.h"
#include "tests/devices/link_fakes.h"

using namespace vz;

namespace {

constexpr uint16_t kSubmapCommandRegister = 0x5004;

// Keeps the command and number pairs in call order, so a test can check both what the map was told
// and that a refused command told it nothing.
struct recording_submaps : testsupport::fake_submaps {
  std::vector<std::pair<int, int>> commands;
  void submap_command_sent(uint8_t command, uint8_t number) override { commands.emplace_back(command, number); }
};

struct map_history : map_data_stand_in {
  int cleared = 0;
  // Only a call with false counts; setting the flag leaves the counter alone.
  void set_map_state_flag(bool on) override { cleared += on ? 0 : 1; }
};

}  // namespace

class submap_commands : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    vz::network_submaps_link() = &recording;
    masks_known();
  }
  // Reads back what the simulated modem holds, so queued commands must be drained first.
  std::vector<uint8_t> sent() { return sim.net.modem().get_register(kSubmapCommandRegister); }

  recording_submaps recording;
};

TEST_F(submap_commands, each_command_reaches_the_modem_with_its_bytes) {
  // The points mix signs and sizes so that a wrong width, sign or byte order shows up in the
  // bytes.
  submap_rotation r;
  r.points_mm[0][0] = 1000;
  r.points_mm[0][1] = -2000;
  r.points_mm[0][2] = 3;
  r.points_mm[1][0] = -70000;
  r.points_mm[1][1] = 5;
  r.points_mm[1][2] = 0x01020304;
  struct row {
    uint8_t command, number;
    double angle;
    std::vector<uint8_t> head;  // bytes 0..27
  };
  // Six signed 32-bit values, low byte first, point by point: -2000 is 0xFFFFF830 and goes out as
  // 30 F8 FF FF.
  const std::vector<uint8_t> points = {0xE8, 0x03, 0, 0, 0x30, 0xF8, 0xFF, 0xFF, 3, 0, 0, 0,
                                       0x90, 0xEE, 0xFE, 0xFF, 5, 0, 0, 0, 0x04, 0x03, 0x02, 0x01};
  auto with = [&](uint8_t c, uint8_t n, std::vector<uint8_t> tail) {
    std::vector<uint8_t> v = {c, n};
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  // The angle follows the 24 point bytes as a signed 16-bit count of 1/100 degree, low byte first.
  // 12.345 degrees gives 1234.5, rounded to 1235 = 0x04D3; 400 degrees gives 40000, which is held
  // at 32767 = 0x7FFF.
  auto rotated = [&](uint8_t lo, uint8_t hi) {
    std::vector<uint8_t> t = points;
    t.push_back(lo);
    t.push_back(hi);
    return t;
  };
  const row rows[] = {
      {2, 7, -10.0, with(2, 7, rotated(0x18, 0xFC))},   // -1000
      {2, 7, 12.345, with(2, 7, rotated(0xD3, 0x04))},  // 1235
      {2, 7, 400.0, with(2, 7, rotated(0xFF, 0x7F))},   // beyond 16 bits: clamped
      {4, 9, 30.0, with(4, 9, std::vector<uint8_t>(26))},  // no rotation but for command 2
  };
  for (const row& c : rows) {
    SCOPED_TRACE(int(c.command));
    r.angle_deg = c.angle;
    // The rotation is passed for command 4 too, so its 26 zero bytes show that the sender leaves
    // it out by command, not because it was missing.
    ASSERT_TRUE(send_submap_command(*d0, c.command, c.number, &r));
    drain();
    const std::vector<uint8_t> bytes = sent();
    ASSERT_GE(bytes.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 28), c.head);
    // The four bytes after the angle stay zero for each command.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 28, bytes.begin() + 32), std::vector<uint8_t>(4));
  }
}

TEST_F(submap_commands, the_map_hears_of_each_command_and_a_manual_update_clears_the_state_flag) {
  map_history history;
  testsupport::plugged<map_data_link> plug(device_links().map_data, history);
  ASSERT_TRUE(send_submap_command(*d0, 0, 255));
  ASSERT_TRUE(send_submap_command(*d0, 3, 4));
  drain();
  EXPECT_EQ(recording.commands, (std::vector<std::pair<int, int>>{{0, 255}, {3, 4}}));
  // Two commands were sent but only one may clear the flag.
  EXPECT_EQ(history.cleared, 1);
  const std::string line = "DEVICE-WRITE submap command: cpu=" + d0->mask_read_cpu + " cmd=3 submap=4";
  EXPECT_EQ(std::count(journal.begin(), journal.end(), line), 1);
}

TEST_F(submap_commands, a_mask_read_from_another_unit_refuses_and_asks_for_a_new_read) {
  d0->mask_read_cpu = "ABCDEF";
  // Taken before the attempt and compared after the drain, so a command that was queued despite
  // the refusal would show.
  const std::vector<uint8_t> before = sent();
  EXPECT_FALSE(send_submap_command(*d0, 1, 3));
  drain();
  // Dropping the mark is what makes the mask count as unread.
  EXPECT_FALSE(d0->mask_read);
  EXPECT_TRUE(recording.commands.empty());
  EXPECT_EQ(sent(), before);
}
