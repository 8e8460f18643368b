// Reset, sleep and numbered commands through the exports: their lengths, try rules,
// broadcasts, the reply word and the restart of the unit on the port.
#include <gtest/gtest.h>

#include <vector>

#include "network_requests_fixture.h"
#include "tessaro.h"
#include "tools/devsim/command_registers.h"
#include "wire/protocol_constants.h"

using namespace testsupport;
namespace proto = tessaro::protocol;

class command_requests : public network_requests {
 protected:
  std::vector<devsim::command_registers::command> accepted(uint8_t address) {
    return sim.net.behaviour<devsim::command_registers>()->accepted(address);
  }
};

TEST_F(command_requests, numbered_commands_send_the_length_their_arguments_ask_for) {
  struct length_case {
    uint8_t code;
    uint8_t first_arg;
    uint8_t args_length;
    size_t data_bytes;
  };
  const length_case cases[] = {
      {3, 0, 0, 32},     // the default 26 argument bytes
      {3, 0, 10, 32},    // never fewer than 32
      {3, 0, 40, 46},
      {3, 0, 201, 207},  // every argument byte the record holds
      {6, 1, 10, 64},    // command 6 with first argument 1 always takes the long form
      {6, 0, 10, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.code) * 1000 + c.args_length);
    misc_command cmd{};
    cmd.code = c.code;
    cmd.args[0] = c.first_arg;
    cmd.args_length = c.args_length;
    uint8_t ok = 0;
    const auto frames = frames_of([&] { mb_write_misc_command(255, &cmd, &ok); });
    EXPECT_EQ(ok, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][6], c.data_bytes);
    EXPECT_EQ(frames[0].size(), c.data_bytes + 9);  // 40 argument bytes: 46 data bytes in a 55-byte frame
    ASSERT_FALSE(accepted(255).empty());
    EXPECT_EQ(accepted(255).back().code, c.code);
  }

  misc_command too_long{};
  too_long.args_length = 202;
  uint8_t ok = 1;
  EXPECT_TRUE(frames_of([&] { mb_write_misc_command(255, &too_long, &ok); }).empty());
  EXPECT_EQ(ok, 0);
}

TEST_F(command_requests, the_reply_word_of_the_answer_is_kept_in_the_record) {
  sim.net.device(kRelayed)->write_reserved = 0xBEEF;
  misc_command cmd{};
  cmd.code = 9;
  uint8_t ok = 0;
  mb_write_misc_command(kRelayed, &cmd, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(+cmd.reply, 0xBEEF);
  EXPECT_EQ(port->timeout_profile, tessaro::kProfileStandard);
}

TEST_F(command_requests, command_1_to_the_unit_on_the_port_closes_the_port_after_its_answer) {
  misc_command restart{};
  restart.code = 1;
  uint8_t ok = 0;
  mb_write_misc_command(kRelayed, &restart, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(robot_port_opened(), 1);  // a relayed unit restarting leaves the port alone
  mb_write_misc_command(255, &restart, &ok);
  EXPECT_EQ(ok, 1);
  ASSERT_EQ(accepted(255).size(), 1u);  // the unit got the command before the port went
  EXPECT_EQ(robot_port_opened(), 0);
}

TEST_F(command_requests, tries_follow_each_command_s_rule) {
  struct tries_case {
    const char* what;
    std::function<void(uint8_t*)> call;
    size_t frames;
  };
  misc_command once{};
  once.code = 7;
  misc_command other{};
  other.code = 8;
  const tries_case cases[] = {
      {"command 7 is sent once", [&](uint8_t* ok) { mb_write_misc_command(255, &once, ok); }, 1},
      {"other numbered commands three times", [&](uint8_t* ok) { mb_write_misc_command(255, &other, ok); }, 3},
      {"reset eight times", [&](uint8_t* ok) { mb_force_reset(255, ok); }, 8},
      {"sleep three times", [&](uint8_t* ok) { mb_force_sleep(255, 0, 0, ok); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim.net.inject(devsim::fault::silence, 10);
    uint8_t ok = 1;
    EXPECT_EQ(frames_of([&] { c.call(&ok); }).size(), c.frames);
    EXPECT_EQ(ok, 0);
    sim.net.clear_faults();
  }
}

TEST_F(command_requests, a_broadcast_is_never_confirmed_so_reset_and_sleep_report_failure) {
  sim.net.add_device(0, devsim::identity{});  // a unit that answers even the broadcast address
  struct broadcast_case {
    const char* what;
    std::function<void(uint8_t*)> call;
    size_t frames;
    uint8_t ok;
  };
  misc_command cmd{};
  cmd.code = 2;
  const broadcast_case cases[] = {
      {"reset", [](uint8_t* ok) { mb_force_reset(0, ok); }, 8, 0},
      {"sleep", [](uint8_t* ok) { mb_force_sleep(0, 3, 1, ok); }, 3, 0},
      // The numbered command tries as often but reports what the transaction did.
      {"numbered command", [&](uint8_t* ok) { mb_write_misc_command(0, &cmd, ok); }, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t ok = 0xAA;
    EXPECT_EQ(frames_of([&] { c.call(&ok); }).size(), c.frames);
    EXPECT_EQ(ok, c.ok);
  }
  EXPECT_EQ(accepted(0).size(), 8u + 3u + 3u);
}
