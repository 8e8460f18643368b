// The settings files between a robot's rows and a simulated device on a pseudo-terminal:
// written through the record's file-write request, kept by the device item by item, and
// read back through the file read into the rows, which take it only when it is intact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/blocks/network_fixture.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/requests/command_requests.h"
#include "robots/files/file_transfer.h"
#include "robots/payload/record_payloads.h"
#include "robots/payload/user_payload.h"
#include "robots/settings/settings_files.h"
#include "robots/settings/settings_rows.h"
#include "robots/settings/settings_transfer.h"
#include "tools/devsim/firmware_target.h"

using namespace vz;

namespace {
constexpr uint8_t kRobot = 14;
// A file's register is this base plus its id: the motion settings, file 8, are at 0xF008.
constexpr uint16_t kFileRegister = 0xF000;
}  // namespace

class settings_files_sim : public testsupport::network_test {
 protected:
  // The order counts: rows is fetched after configure_device_rows, which builds the rows, and the
  // q58 handler replaces whatever handler the confirmed record came with. An ASSERT that fails
  // here keeps the test body from running.
  void SetUp() override {
    network_test::SetUp();
    device_links().payloads = &payloads;
    robot = confirmed(kRobot, 23);
    robot->user_payload = make_user_payload(payload_class::q58);
    handler = robot->user_payload;
    handler->configure_device_rows(*robot);
    rows = settings_rows_of(*robot);
    ASSERT_NE(rows, nullptr);
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    target->number_files(kRobot);
    // The q58 handler keeps both settings files from the start.
    motion = handler->files.find(kFileMotionSettings);
    alarms = handler->files.find(kFileRangeAlarms);
    ASSERT_NE(motion, nullptr);
    ASSERT_NE(alarms, nullptr);
  }
  void send(device_file_id id) {
    std::string error;
    ASSERT_TRUE(write_settings_file(*robot, id, error)) << error;
    drain();
    ASSERT_TRUE(robot->request<trobot_async_filet_write>().ok);
  }
  // Dropping the earlier read first means that the rows get what the device sends now. The ok flag
  // speaks for the transfer alone: a line the rows refuse still ends with ok set, and the refusal
  // shows in handler->last_file_error.
  void read_back(tdevice_file& file) {
    file.reset_read();
    ASSERT_TRUE(start_file_read(*robot, file.id));
    drain();
    ASSERT_TRUE(robot->request<trobot_async_filet_read>().ok);
  }
  std::vector<uint8_t> line_from_rows(device_file_id id) {
    std::vector<uint8_t> line;
    std::string error;
    EXPECT_TRUE(encode_settings_line(id, payload_class::q58, *rows, line, error)) << error;
    return line;
  }

  record_payloads payloads;
  trobot_vodudoduz_parameters* robot = nullptr;
  // Holds the handler for the whole test, because motion and alarms point into its files and a
  // test may give the robot another handler.
  std::shared_ptr<tuser_payload> handler;
  trobot_settings_rows* rows = nullptr;
  devsim::firmware_target* target = nullptr;
  tdevice_file* motion = nullptr;
  tdevice_file* alarms = nullptr;
};

TEST_F(settings_files_sim, the_motion_settings_go_to_the_device_and_come_back_into_the_rows) {
  rows->max_power->set_value(80);
  rows->move_mode->set_value(1);
  rows->move_power_up->set_value(3.5);
  rows->filter_hysteresis->set_value(4.5);
  rows->max_power->set_modified(true);  // as the operator's edit leaves it
  const std::vector<uint8_t> sent = line_from_rows(kFileMotionSettings);
  send(kFileMotionSettings);

  // The device keeps the line as item 0 of 1 of file 8.
  const std::vector<uint8_t> stored = target->file_part(kRobot, kFileRegister + kFileMotionSettings, 0);
  // The stored item has 8 bytes in front of the line, the first two being the number of items, low
  // byte first. The size is asserted before begin() + 8 is formed, which would be invalid on a
  // shorter item.
  ASSERT_GE(stored.size(), 8u);
  EXPECT_EQ(stored[0] | stored[1] << 8, 1);
  EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 8, stored.end()), sent);
  EXPECT_FALSE(rows->max_power->modified);  // written: nothing left to offer for writing

  // The operator changes the rows; reading the file back gives the device's values.
  rows->max_power->set_value(33);
  rows->move_mode->set_value(0);
  rows->move_power_up->set_value(50);
  read_back(*motion);
  EXPECT_EQ(handler->last_file_error, "");
  EXPECT_EQ(rows->max_power->value(), 80);
  EXPECT_EQ(rows->move_mode->value(), 1);
  EXPECT_DOUBLE_EQ(rows->move_power_up->value(), 3.5);
  EXPECT_DOUBLE_EQ(rows->filter_hysteresis->value(), 4.5);
  // A mark of 0 means the device's value was read into the row; until then it is 0xFFFF.
  EXPECT_EQ(rows->max_power->confirmation_mark, 0);
  EXPECT_EQ(line_from_rows(kFileMotionSettings), sent);
  // The modes' rows follow the mode read.
  EXPECT_TRUE(rows->move_power_down->visible);
  EXPECT_FALSE(robot->rows.pid_speed_p->visible);
}

TEST_F(settings_files_sim, the_range_alarms_come_back_with_their_boxes) {
  // Limits run from 0 to 165 cm in steps of 15, so sensor 7 has 105, and box 4 alone is off.
  for (size_t i = 0; i < 12; ++i) {
    rows->lidar_alarm[i]->set_value(int32_t(15 * i));
    rows->lidar_alarm[i]->set_checked(i != 4);
  }
  const std::vector<uint8_t> sent = line_from_rows(kFileRangeAlarms);
  send(kFileRangeAlarms);
  // With all limits at 0 and all boxes on, neither the 105 nor the cleared box 4 can be left over
  // from before the read.
  for (size_t i = 0; i < 12; ++i) {
    rows->lidar_alarm[i]->set_value(0);
    rows->lidar_alarm[i]->set_checked(true);
  }
  read_back(*alarms);
  EXPECT_EQ(handler->last_file_error, "");
  EXPECT_EQ(rows->lidar_alarm[7]->value(), 105);
  EXPECT_FALSE(rows->lidar_alarm[4]->checked());
  EXPECT_EQ(line_from_rows(kFileRangeAlarms), sent);
}

TEST_F(settings_files_sim, a_short_line_or_a_wrong_checksum_changes_no_row) {
  // A device that keeps a shorter line (another model's layout) is refused whole.
  tdevice_file short_file(kFileMotionSettings);
  // Sent with start_file_write directly, since write_settings_file would encode the rows to the
  // full 39 bytes of a q58. The 32 bytes are the length of a kubrel line.
  short_file.lines = {std::vector<uint8_t>(32, 50)};
  std::string error;
  ASSERT_TRUE(start_file_write(*robot, short_file, error)) << error;
  drain();
  rows->max_power->set_value(44);
  read_back(*motion);
  EXPECT_NE(handler->last_file_error.find("32 bytes"), std::string::npos) << handler->last_file_error;
  EXPECT_EQ(rows->max_power->value(), 44);
  EXPECT_EQ(rows->move_mode->value(), 0);
  EXPECT_EQ(rows->max_power->confirmation_mark, 0xFFFF);

  // Puts a whole line back on the device, so that the checksum alone is wrong in this second half.
  // Sending confirms nothing: the mark is still 0xFFFF at the end.
  send(kFileMotionSettings);
  rows->max_power->set_value(55);
  target->spoil_file_sum(kRobot, kFileMotionSettings);
  read_back(*motion);
  EXPECT_NE(handler->last_file_error.find("checksum"), std::string::npos) << handler->last_file_error;
  EXPECT_EQ(rows->max_power->value(), 55);
  EXPECT_EQ(rows->max_power->confirmation_mark, 0xFFFF);
}

TEST_F(settings_files_sim, a_handler_without_the_file_or_rows_sends_nothing) {
  const size_t before = sim.net.requests_since(0).size();
  std::string error;
  // The kubrel handler has motion settings but no range alarms, so file 7 is refused; the plain
  // one below has no motion settings either.
  robot->user_payload = make_user_payload(payload_class::kubrel);
  EXPECT_FALSE(write_settings_file(*robot, kFileRangeAlarms, error));
  EXPECT_NE(error.find("no such settings file"), std::string::npos) << error;
  robot->user_payload = make_user_payload(payload_class::plain);
  EXPECT_FALSE(write_settings_file(*robot, kFileMotionSettings, error));
  // Runs the link, so that a request queued in spite of the refusals would be counted below.
  drain();
  EXPECT_EQ(seen(kFileRegister + kFileMotionSettings, before).size(), 0u);
  EXPECT_EQ(seen(kFileRegister + kFileRangeAlarms, before).size(), 0u);
}
