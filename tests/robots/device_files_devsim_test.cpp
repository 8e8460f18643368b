// Device files between the program and a simulated device that numbers its files: written
// item by item through the record's file-write request and read back through its file
// read, both through the queue and the library; the read reaches the handler's file.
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
#include "tools/devsim/firmware_target.h"

using namespace vz;

namespace {
constexpr uint8_t kRobot = 12;
constexpr uint16_t kFileRegister = 0xF000;
}  // namespace

class device_files_sim : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    device_links().payloads = &payloads;
    robot = confirmed(kRobot, 23);
    payloads.give_plain_payload(*robot);
    target = sim.net.behaviour<devsim::firmware_target>();
    ASSERT_NE(target, nullptr);
    target->number_files(kRobot);
    handler = robot->user_payload;
    program = &handler->files.add(kFileRobotProgram);
    motion = &handler->files.add(kFileMotionSettings);
  }
  // The lines of a program file of several items, the last one short.
  static std::vector<std::vector<uint8_t>> program_lines() {
    std::vector<std::vector<uint8_t>> lines;
    for (int i = 0; i < 3; ++i) {
      std::vector<uint8_t> line(120);
      for (size_t k = 0; k < line.size(); ++k) line[k] = uint8_t(i * 50 + k);
      lines.push_back(line);
    }
    lines.push_back({0xDE, 0xAD});
    return lines;
  }
  void write(tdevice_file& f) {
    std::string error;
    ASSERT_TRUE(start_file_write(*robot, f, error)) << error;
    drain();
    ASSERT_TRUE(robot->request<trobot_async_filet_write>().ok);
  }
  bool read(device_file_id id) {
    EXPECT_TRUE(start_file_read(*robot, id));
    drain();
    return robot->request<trobot_async_filet_read>().ok;
  }

  record_payloads payloads;
  trobot_vodudoduz_parameters* robot = nullptr;
  devsim::firmware_target* target = nullptr;
  std::shared_ptr<tuser_payload> handler;
  tdevice_file* program = nullptr;
  tdevice_file* motion = nullptr;
};

TEST_F(device_files_sim, a_file_of_several_items_is_written_and_read_back_with_the_devices_checksum) {
  tdevice_file sent(kFileRobotProgram);
  sent.lines = program_lines();
  sent.compute_sum();
  write(sent);
  // The device holds each line as one item of the file.
  for (uint16_t i = 0; i < 4; ++i) {
    const std::vector<uint8_t> stored = target->file_part(kRobot, kFileRegister + kFileRobotProgram, i);
    ASSERT_GE(stored.size(), 8u) << i;
    EXPECT_EQ(stored[0] | stored[1] << 8, 4) << i;
    EXPECT_EQ(stored[2], sent.lines[i].size()) << i;
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 8, stored.end()), sent.lines[i]) << i;
  }

  ASSERT_TRUE(read(kFileRobotProgram));
  EXPECT_EQ(handler->last_file_error, "");
  EXPECT_TRUE(program->read_done);
  EXPECT_EQ(program->lines, sent.lines);
  EXPECT_EQ(program->device_sum, sent.sum);
  EXPECT_EQ(program->sum, sent.sum);
  EXPECT_FALSE(motion->read_done);  // a read reaches only its own file
  EXPECT_EQ(handler->files.first_unread(), motion);
}

TEST_F(device_files_sim, a_spoiled_item_or_a_wrong_checksum_is_refused_and_the_file_keeps_its_lines) {
  tdevice_file sent(kFileMotionSettings);
  sent.lines = {std::vector<uint8_t>(39, 7), {1, 2, 3}};
  write(sent);
  ASSERT_TRUE(read(kFileMotionSettings));
  ASSERT_EQ(motion->lines, sent.lines);

  // The operator's next settings reach the device, but it reports the file under another
  // file's id: the read is refused whole.
  tdevice_file changed(kFileMotionSettings);
  changed.lines = {std::vector<uint8_t>(39, 9), {4, 5, 6}};
  write(changed);
  motion->reset_read();
  motion->note_read_attempt();
  const int32_t foreign_before = foreign_file_items();
  target->spoil_file_echo(kRobot, kFileMotionSettings, 1, kFileRangeAlarms);
  ASSERT_TRUE(read(kFileMotionSettings));
  EXPECT_NE(handler->last_file_error.find("item 1 belongs to file 7"), std::string::npos) << handler->last_file_error;
  EXPECT_EQ(foreign_file_items(), foreign_before + 1);
  EXPECT_EQ(motion->lines, sent.lines);
  EXPECT_FALSE(motion->read_done);
  EXPECT_EQ(motion->read_tries, 1);

  // Items of its own, but a checksum the lines do not give.
  target->spoil_file_echo(kRobot, kFileMotionSettings, 1, kFileMotionSettings);
  target->spoil_file_sum(kRobot, kFileMotionSettings);
  ASSERT_TRUE(read(kFileMotionSettings));
  EXPECT_NE(handler->last_file_error.find("checksum"), std::string::npos) << handler->last_file_error;
  EXPECT_EQ(motion->lines, sent.lines);
  EXPECT_FALSE(motion->read_done);
}

TEST_F(device_files_sim, a_device_that_does_not_answer_leaves_the_file_as_it_was) {
  tdevice_file sent(kFileRobotProgram);
  sent.lines = program_lines();
  write(sent);
  sim.net.inject(devsim::fault::silence, 1000);
  EXPECT_FALSE(read(kFileRobotProgram));
  sim.net.clear_faults();
  EXPECT_NE(handler->last_file_error.find("did not finish"), std::string::npos) << handler->last_file_error;
  EXPECT_TRUE(program->lines.empty());
  EXPECT_FALSE(program->read_done);
}

TEST_F(device_files_sim, a_write_whose_request_is_busy_or_whose_line_is_too_long_sends_nothing) {
  tdevice_file sent(kFileRobotProgram);
  sent.lines = {std::vector<uint8_t>(121, 1)};
  std::string error;
  const size_t before = sim.net.requests_since(0).size();
  EXPECT_FALSE(start_file_write(*robot, sent, error));
  EXPECT_NE(error.find("121 bytes"), std::string::npos) << error;
  sent.lines = program_lines();
  ASSERT_TRUE(start_file_write(*robot, sent, error)) << error;
  EXPECT_FALSE(start_file_write(*robot, sent, error));
  EXPECT_NE(error.find("busy"), std::string::npos) << error;
  drain();
  EXPECT_EQ(seen(kFileRegister + kFileRobotProgram, before).size(), 4u);
}
