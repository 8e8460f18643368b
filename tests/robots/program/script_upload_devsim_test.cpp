// A compiled robot script goes to a robot that was not heard over UDP lately as device
// file 9, in items of 40 bytes, against a simulated device that keeps its files.
#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"
#include "robots/language/korlang_program.h"
#include "robots/motion/movement_program.h"
#include "tests/robots/program/program_fakes.h"
#include "tools/devsim/firmware_target.h"

using namespace vz;

namespace {
constexpr uint8_t kRobot = 12;
// The stored parts of file 9 are looked up under register 0xF009, the file's number added to
// 0xF000.
constexpr uint16_t kProgramFileRegister = 0xF000 + 9;

class script_upload_sim : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    robot = confirmed(kRobot, 23);
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    target->number_files(kRobot);
  }
  trobot_vodudoduz_parameters* robot = nullptr;
  devsim::firmware_target* target = nullptr;
};

}  // namespace

TEST_F(script_upload_sim, a_script_goes_as_device_file_9_when_the_robot_was_not_heard_over_udp) {
  programtest::program_world w;
  w.frame.address = kRobot;
  movement_program_of(kRobot)->clear();
  w.area.robot_bound(kRobot);
  w.area.set_advanced_language(true);
  // An age of 10 sends a script through the UDP server in the upload tests; at 61 the server's
  // upload count has to stay 0 and the device file is used.
  w.servers.age = 61;
  // Enough statements for a record stream of more than two items.
  w.view.script = {"int x"};
  for (int i = 0; i < 12; ++i) w.view.script.push_back("x = x + " + std::to_string(i));
  ASSERT_TRUE(w.area.upload_program(false));
  drain();
  EXPECT_EQ(w.servers.uploads, 0);
  // The write runs in the background, so its result means something only after drain() has let the
  // exchanges finish.
  ASSERT_TRUE(robot->request<trobot_async_filet_write>().ok);

  const std::vector<uint8_t>& records = korlang_program().records();
  // Rounds up to whole items: 80 bytes give 119 / 40 = 2 parts, 81 bytes give 120 / 40 = 3.
  const size_t parts = (records.size() + 39) / 40;
  ASSERT_GE(parts, 3u);
  std::vector<uint8_t> back;
  for (uint16_t i = 0; i < parts; ++i) {
    const std::vector<uint8_t> stored = target->file_part(kRobot, kProgramFileRegister, i);
    // Each part opens with 8 header bytes; a shorter one would put begin() + 8 below past the end
    // of the vector.
    ASSERT_GE(stored.size(), 8u) << i;
    // Header bytes 0 and 1 hold the total number of parts, low byte first, and every part repeats
    // it.
    EXPECT_EQ(stored[0] | stored[1] << 8, parts) << i;
    // Byte 2 is the count of script bytes in this part: 40 in all but the last, which holds the
    // rest. A stream of 95 bytes would end with 95 - 80 = 15.
    EXPECT_EQ(stored[2], i + 1 < parts ? 40 : records.size() - 40 * (parts - 1)) << i;
    back.insert(back.end(), stored.begin() + 8, stored.end());
  }
  EXPECT_EQ(back, records);
}

// The failure shows at once: upload_program returns false without a drain, and both the map and
// the progress text are told.
TEST_F(script_upload_sim, a_robot_without_a_device_hears_that_the_upload_failed) {
  programtest::program_world w;
  w.frame.address = 40;  // no device at this address
  w.area.robot_bound(40);
  w.area.set_advanced_language(true);
  w.view.script = {"int x", "x = 1"};
  EXPECT_FALSE(w.area.upload_program(false));
  EXPECT_EQ(w.map.heard, (std::vector<std::string>{"left Script upload failed"}));
  EXPECT_EQ(w.frame.progress, "Script upload failed");
}
