// The port a firmware write holds: trimmed, compared without letter case, one at a time.
#include "firmware/fw_port_hold.h"

#include <gtest/gtest.h>

#include <string>

using namespace vz;

namespace {

struct hold_case {
  const char* begun;    // nullptr: no begin
  bool ended;
  const char* asked;
  bool held_port;       // fw_port_hold_is_port(asked)
  bool active;
  const char* name;     // fw_port_hold_port_name()
};

class fw_port_hold_cases : public ::testing::TestWithParam<hold_case> {
 protected:
  void SetUp() override { fw_port_hold_end(); }
  void TearDown() override { fw_port_hold_end(); }
};

}  // namespace

TEST_P(fw_port_hold_cases, answers_for_the_held_port_only) {
  const hold_case& c = GetParam();
  if (c.begun) fw_port_hold_begin(c.begun);
  if (c.ended) fw_port_hold_end();
  EXPECT_EQ(fw_port_hold_is_port(c.asked), c.held_port) << c.asked;
  EXPECT_EQ(fw_port_hold_active(), c.active);
  EXPECT_EQ(fw_port_hold_port_name(), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    table, fw_port_hold_cases,
    ::testing::Values(
        // Blanks around the name and letter case do not matter; the name reads back trimmed.
        hold_case{"  COM7 ", false, "com7", true, true, "COM7"},
        hold_case{"\t/dev/ttyACM0\r\n", false, " /DEV/TTYACM0", true, true, "/dev/ttyACM0"},
        hold_case{"COM7", false, "COM17", false, true, "COM7"},
        // A blank asked name never matches.
        hold_case{"COM7", false, "   ", false, true, "COM7"},
        // An empty or blank begin holds nothing.
        hold_case{"", false, "", false, false, ""},
        hold_case{" \t ", false, "COM7", false, false, ""},
        // After the end no name is held.
        hold_case{"COM7", true, "COM7", false, false, ""},
        hold_case{nullptr, false, "COM7", false, false, ""}));

TEST(fw_port_hold, a_second_begin_replaces_the_first) {
  fw_port_hold_begin("COM3");
  fw_port_hold_begin("COM4");
  EXPECT_FALSE(fw_port_hold_is_port("COM3"));
  EXPECT_TRUE(fw_port_hold_is_port("com4"));
  // A blank begin leaves the held port as it is.
  fw_port_hold_begin("  ");
  EXPECT_TRUE(fw_port_hold_is_port("COM4"));
  fw_port_hold_end();
}
