// The motor log list: the newest 200 items of a robot's motors log, newest first, each
// sample with its step to the next newer sample, and the header over them.
#include <gtest/gtest.h>

#include "robots/control/motor_log_list.h"

using namespace vz;

namespace {

tmotors_log_item sample(uint32_t device_time, const std::string& text) {
  tmotors_log_item s;
  s.device_time = device_time;
  s.state = 3;  // forward
  s.a = 40;
  s.b = -12;
  s.word1 = 123;
  s.word2 = -7;
  s.text = text;
  return s;
}

tmotors_log_item text_item(const std::string& text) {
  tmotors_log_item t;
  t.is_text = true;
  t.text = text;
  return t;
}

}  // namespace

TEST(motor_log_list, a_long_log_shows_its_newest_200_items_under_the_header) {
  motor_log_snapshot log;
  for (uint32_t i = 0; i < 250; ++i) log.items.push_back(sample(1000 + i * 250, "t" + std::to_string(i)));
  log.last_value = 0.25f;
  std::vector<std::string> lines;
  write_motor_log_lines(lines, log);
  ASSERT_EQ(lines.size(), 201u);
  EXPECT_EQ(lines[1], "t249,   0.250,   forward,   40,  -12,  123,   -7");
  EXPECT_EQ(lines[2], "t248,   0.250,   forward,   40,  -12,  123,   -7");
  EXPECT_EQ(lines[200].substr(0, 5), "t50, ");  // the oldest shown
  // "Time of event" is as wide as the newest item's time text (4), so it stands whole.
  EXPECT_EQ(lines[0], "Time of event     dT,s     Action  PL,%  PR,%   Ang   Err");
}

TEST(motor_log_list, steps_skip_text_lines_and_the_newest_without_a_step_stays_blank) {
  motor_log_snapshot log;
  log.items = {sample(1000, "a"), sample(1500, "b"), text_item("lidar: obstacle"), sample(2750, "c")};
  log.last_value = 0;
  std::vector<std::string> lines;
  write_motor_log_lines(lines, log);
  EXPECT_EQ(lines[1], "c,        ,   forward,   40,  -12,  123,   -7");
  EXPECT_EQ(lines[2], "lidar: obstacle");
  EXPECT_EQ(lines[3], "b,   1.250,   forward,   40,  -12,  123,   -7");  // to c, not to the text
  EXPECT_EQ(lines[4], "a,   0.500,   forward,   40,  -12,  123,   -7");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[0].substr(0, 13), "Time of event");
}

TEST(motor_log_list, a_text_on_top_keeps_the_header_line_and_lines_below_keep_their_text) {
  std::vector<std::string> lines(201, "old");
  motor_log_snapshot log;
  log.items = {sample(1000, "a"), text_item("hello")};
  write_motor_log_lines(lines, log);
  EXPECT_EQ(lines[0], "old");
  EXPECT_EQ(lines[1], "hello");
  EXPECT_EQ(lines[2].substr(0, 3), "a, ");
  EXPECT_EQ(lines[3], "old");
  // A list of another length starts over from empty lines.
  std::vector<std::string> short_list(5, "x");
  write_motor_log_lines(short_list, log);
  ASSERT_EQ(short_list.size(), 201u);
  EXPECT_EQ(short_list[0], "");
  EXPECT_EQ(short_list[3], "");
}
