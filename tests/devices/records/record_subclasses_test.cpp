// Units on ports of their own, the sub-units behind them and robots: the identification
// gate's spacing and journal, the identification status text, the sub-unit's address,
// missed state answers, the robot's caption and commands, and the robot's own address.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "devices/link_fakes.h"
#include "devices/records/robots_list.h"
#include "support/fake_clock.h"

using namespace vz;

class record_subclasses : public ::testing::Test {
 protected:
  trobot_vodudoduz_parameters_ext_usb& unit(const std::string& port = "ttyACM1") {
    return list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(1, &list, port));
  }
  int lines_with(const std::string& text) const {
    return int(std::count_if(journal.begin(), journal.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

  testsupport::fake_clock clock;
  trobots_list list;
  std::vector<std::string> journal;
  testsupport::journal_capture capture{journal};
  testsupport::plugged<automation_link> plug{device_links().automation, capture};
};

TEST_F(record_subclasses, the_gate_spaces_identification_reads_out_to_at_most_3_s) {
  struct spacing_case {
    const char* name;
    double age;      // seconds since the unit appeared, at its first read
    double spacing;  // until the gate opens again
  };
  const spacing_case cases[] = {{"appeared 0.5 s ago", 0.5, 0.5}, {"appeared 10 s ago", 10, 3.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& u = unit();
    clock.advance(c.age);
    u.request_version();
    ASSERT_EQ(u.ident_asked, 1);
    clock.advance(c.spacing - 0.01);
    u.request_version();
    EXPECT_EQ(u.ident_asked, 1);
    clock.advance(0.01);
    u.request_version();
    EXPECT_EQ(u.ident_asked, 2);
  }
}

TEST_F(record_subclasses, the_gate_journals_each_new_reason_and_counts_only_open_reads) {
  auto& u = unit();
  u.request_version();
  // The first reason is always journalled, even an open gate.
  EXPECT_EQ(lines_with("IDENT ttyACM1: gate open - identification read requested"), 1);
  u.port_present = false;
  for (int i = 0; i < 3; ++i) {
    clock.advance(3);
    u.request_version();
  }
  EXPECT_EQ(u.ident_asked, 1);  // held reads are not counted
  EXPECT_EQ(lines_with("IDENT ttyACM1: read HELD by gate \"port ttyACM1 is not listed\""), 1);
  EXPECT_NE(u.identification_status_text().find(" held_by=\"port ttyACM1 is not listed\""), std::string::npos);
  // Asking for the identification opens the gate and makes the next reason news again.
  u.port_present = true;
  u.request_identification("port ttyACM1 appeared");
  EXPECT_EQ(lines_with("IDENT ttyACM1: identification requested (port ttyACM1 appeared)"), 1);
  u.request_version();
  EXPECT_EQ(u.ident_asked, 2);
  EXPECT_EQ(lines_with("gate open"), 2);
  // Once identified, the status says nothing.
  u.firmware_major = 7;
  EXPECT_EQ(u.identification_status_text(), "");
}

TEST_F(record_subclasses, identification_status_text_tells_how_long_and_why) {
  auto& fresh = unit("ttyACM1");
  clock.advance(12.4);
  EXPECT_EQ(fresh.identification_status_text(), "identifying... 12 s since port ttyACM1 appeared; asked=0 failed=0");
  auto& back = unit("ttyACM2");
  back.came_back_at = clock.now() - 4.2;
  back.gone_seconds = 3.5f;
  back.ident_asked = 2, back.ident_failed = 1;
  EXPECT_EQ(back.identification_status_text(),
            "identifying... 4 s since port ttyACM2 came back (was gone 3.5 s); asked=2 failed=1");
}

TEST_F(record_subclasses, a_sub_unit_is_addressed_by_its_index_or_its_unchanged_address_row) {
  auto& main = unit();
  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_rhr>(2, &list, &main));
  ASSERT_NE(rhu.rows.device_address, nullptr);
  rhu.rows.device_address->set_value(7);
  struct address_case {
    const char* name;
    int32_t sub_index;
    bool row_changed;
    uint8_t address;
  };
  const address_case cases[] = {
      {"index known, row as the unit said", 2, false, 7},
      {"index known, row changed by the operator", 2, true, 2},
      {"index not known", -1, false, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rhu.sub_index = c.sub_index;
    rhu.rows.device_address->modified = c.row_changed;
    EXPECT_EQ(rhu.request_address(), c.address);
  }
}

TEST_F(record_subclasses, three_missed_state_answers_make_the_list_look_at_its_ports_again) {
  auto& u = unit();
  u.note_state_answer(false);
  u.note_state_answer(false);
  EXPECT_FALSE(list.ext_usb_rescan_request);
  u.note_state_answer(true);  // an answer starts the count again
  u.note_state_answer(false);
  u.note_state_answer(false);
  EXPECT_FALSE(list.ext_usb_rescan_request);
  u.note_state_answer(false);
  EXPECT_TRUE(list.ext_usb_rescan_request);
}

TEST_F(record_subclasses, robot_caption_and_commands) {
  if (string_entry_count() == 0) build_string_table();
  trobot_vodudoduz_parameters_robot* robot = list.robot(5);
  ASSERT_NE(robot, nullptr);
  EXPECT_EQ(robot->robot_caption(), "Robot5");
  robot->beacon_address = 12;
  EXPECT_EQ(robot->robot_caption(), "Robot 12");
  // Only code 1 reaches a robot.
  EXPECT_FALSE(robot->send_misc_command(5));
  EXPECT_EQ(robot->robot_commands_sent, 0);
  EXPECT_FALSE(robot->sleep_wake(0, false));
  // A robot let go forgets how far its configuration was read.
  robot->active = true;
  robot->config_state = 100, robot->config_retries = 2, robot->config_read_1 = true, robot->path_download = false;
  robot->set_active(false);
  EXPECT_EQ(robot->config_state, 0);
  EXPECT_EQ(robot->config_retries, 0);
  EXPECT_FALSE(robot->config_read_1);
  EXPECT_TRUE(robot->path_download);
}

TEST(robot_address, only_four_dotted_decimals_make_an_address) {
  struct ip_case {
    const char* text;
    bool valid;
    std::array<uint8_t, 4> address;
  };
  const ip_case cases[] = {
      {"192.168.1.20", true, {192, 168, 1, 20}},
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"255.255.255.255", true, {255, 255, 255, 255}},
      {"256.1.1.1", false, {}},
      {"1.2.3", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1.2.3.4 ", false, {}},
      {" 1.2.3.4", false, {}},
      {"1.2.3.4x", false, {}},
      {"01.2.3.4", false, {}},  // an octal reading would differ
      {"1..3.4", false, {}},
      {"-1.2.3.4", false, {}},
      {"+1.2.3.4", false, {}},
      {"1.2.3.4/24", false, {}},
      {"robot.local", false, {}},
      {"0x7f.0.0.1", false, {}},
      {"1234.1.1.1", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = trobot_vodudoduz_parameters_robot::robot_ipv4(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (c.valid) EXPECT_EQ(*parsed, c.address);
  }
  // A zero byte inside the text is not the text's end.
  EXPECT_FALSE(trobot_vodudoduz_parameters_robot::robot_ipv4(std::string("1.2.3.4\0", 8)).has_value());
}
