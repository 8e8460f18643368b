// The robot configuration file as the robot search reads it.
#include <gtest/gtest.h>

#include "map/control/robot_config.h"

using namespace vz;

// Decoy values surround the wanted ones: address 99 stands before the marker line and 44 under
// another section, so neither may end up as the master.
TEST(robot_config, reads_the_master_and_slave_sections) {
  const std::string text =
      "header before the marker\nAddress: 99\n"
      "Kubrel-2 config file v1\n"
      "Odometry:\nAddress: 44\n"
      "Master rovik:\nAddress: 12\nBand: 2\nProfile: 3\nRadio profile: 5\nRadio channr: 7\n"
      "Slave rovik:\nAddress: 13\nBand: 9\nRadio profile: 8\n";
  robot_config_values v;
  std::string error;
  ASSERT_TRUE(read_robot_config(text, v, error)) << error;
  EXPECT_TRUE(v.found);
  // The name is what precedes "config file" on the marker line, without the space.
  EXPECT_EQ(v.robot_name, "Kubrel-2");
  EXPECT_EQ(v.master, 12);
  EXPECT_EQ(v.slave, 13);
  EXPECT_EQ(v.band, 2);  // the slave's band is not read
  EXPECT_EQ(v.profile, 3);
  EXPECT_EQ(v.radio_profile, 5);  // "Radio profile:" does not match "Profile:"
  EXPECT_EQ(v.radio_channel, 7);
}

// A missing marker is not an error: the read returns true, so a caller must look at found before
// using the values. The master keeps its -1.
TEST(robot_config, without_the_marker_nothing_is_found) {
  robot_config_values v;
  std::string error;
  ASSERT_TRUE(read_robot_config("Master rovik:\nAddress: 12\n", v, error));
  EXPECT_FALSE(v.found);
  EXPECT_EQ(v.master, -1);
}

// Lines count from 1 with the marker line included, and an empty value is as invalid as a word. In
// the last case a CRLF ends one line, not two, the 1 before it still reads as a number, and
// 99999999999 is refused because it exceeds 32 bits.
TEST(robot_config, a_bad_number_names_its_line) {
  struct bad_case {
    const char* text;
    const char* error;
  } cases[] = {
      {"Kubrel-2 config file\nMaster rovik:\nAddress: twelve\n", "invalid value at line 3"},
      {"Kubrel-2 config file\nMaster rovik:\nBand:\n", "invalid value at line 3"},
      {"Kubrel-2 config file\r\nMaster rovik:\r\nAddress: 1\r\nProfile: 99999999999\r\n", "invalid value at line 4"},
  };
  for (const bad_case& c : cases) {
    robot_config_values v;
    std::string error;
    EXPECT_FALSE(read_robot_config(c.text, v, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}
