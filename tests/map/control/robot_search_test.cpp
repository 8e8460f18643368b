// The robot search: its report, what it plans to change on the modem, and its steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "map/control/robot_search.h"

using namespace vz;

namespace {

// Knows a single system profile, number 3 in band 2, with two channels. modem_channel is a
// position in that list, not a channel number: 1 means the second entry, "Ch 7".
struct fake_radio : robot_search_radio {
  std::string modem_profile = "EU 868", modem_radio_profile = "Fast";
  int32_t modem_channel = 1;
  bool system_profile(int32_t number, int32_t band, std::string& name,
                      std::vector<std::pair<int32_t, std::string>>& channels) override {
    if (number != 3 || band != 2) return false;
    name = "EU 868";
    channels = {{5, "Ch 5"}, {7, "Ch 7"}};
    return true;
  }
  bool radio_profile_name(int32_t number, std::string& name) override {
    if (number == 5) name = "Fast";
    else if (number == 6) name = "Slow";
    else return false;
    return true;
  }
  std::string modem_profile_text() override { return modem_profile; }
  std::string modem_radio_profile_text() override { return modem_radio_profile; }
  int32_t modem_channel_index() override { return modem_channel; }
};

// Records each call in order, so a test compares the whole sequence at once. With
// profile_value_exists false the system profile call is still logged but reports that the name
// could not be set.
struct fake_device0 : robot_search_device0 {
  std::vector<std::string> log;
  bool profile_value_exists = true;
  bool apply_system_profile(const std::string& name, int32_t band) override {
    log.push_back("profile " + name + " band " + std::to_string(band));
    return profile_value_exists;
  }
  bool apply_radio_profile(const std::string& name) override {
    log.push_back("radio profile " + name);
    return true;
  }
  bool apply_radio_channel(const std::string& name) override {
    log.push_back("channel " + name);
    return true;
  }
  void use_and_wake(int32_t a) override { log.push_back("wake " + std::to_string(a)); }
};

// One tick, its posted line logged after what the step did.
void tick(robot_search& search, double now, fake_device0& d0) {
  const robot_search_message m = search.tick(now, d0);
  // A step without a message logs no line, which is how the tests see that a tick only waited.
  if (!m.text.empty()) d0.log.push_back(m.text + " /" + std::to_string(int(m.seconds)));
}

// The defaults agree with fake_radio's modem: profile 3 is "EU 868", radio profile 5 is "Fast" and
// channel 7 is the second entry. A test therefore causes a difference by changing one side only.
robot_config_values robot(int32_t master = 12, int32_t slave = 13, int32_t channel = 7) {
  robot_config_values v;
  v.found = true;
  v.robot_name = "Kubrel-2";
  v.master = master;
  v.slave = slave;
  v.band = 2;
  v.profile = 3;
  v.radio_profile = 5;
  v.radio_channel = channel;
  return v;
}

}  // namespace

// With nothing to change, the plan goes straight to waking.
TEST(robot_search, same_settings_only_wake_the_robot) {
  fake_radio radio;
  robot_search_plan plan;
  const auto report = robot_search_report(robot(), radio, plan);
  ASSERT_EQ(report.size(), 9u);
  EXPECT_EQ(report[1], "Master rovik:       n12");
  EXPECT_EQ(report[4], "Radio profile:      Fast");
  EXPECT_EQ(report[5], "Radio channel:      Ch 7");
  EXPECT_EQ(report[7], "Robot radio settings are same as in modem");
  EXPECT_EQ(report[8], "Click \"OK\" to wake the robot");
  robot_search search;
  fake_device0 d0;
  search.start(plan, 100);
  // One tick at the start time wakes master and slave in that order, posts the message and ends
  // the search.
  tick(search, 100, d0);
  EXPECT_EQ(d0.log, (std::vector<std::string>{"wake 12", "wake 13", "Waking robot /5"}));
  EXPECT_FALSE(search.running());
}

// Only the system profile differs, yet the radio profile and channel are set again after it,
// although the modem already had the same ones.
TEST(robot_search, another_profile_changes_everything_step_by_step) {
  fake_radio radio;
  radio.modem_profile = "US 915";
  robot_search_plan plan;
  // A slave of 255 appears in the report but is not woken: the log below has "wake 12" alone.
  const auto report = robot_search_report(robot(12, 255), radio, plan);
  EXPECT_EQ(report[2], "Slave rovik:        n255");
  EXPECT_EQ(report.back(), "Click \"OK\" to change modem's radio settings and wake the robot");
  robot_search search;
  fake_device0 d0;
  search.start(plan, 100);
  // The times sit just before and on each deadline. The profile at 100 holds the next step until
  // 107, that one until 114, and the channel until 117, so the waits are 7, 7 and 3, shorter than
  // the 10, 10 and 5 seconds the messages stay. The ticks at 106.9, 113 and 116.9 must do nothing.
  for (double t : {100.0, 106.9, 107.0, 113.0, 114.0, 116.9, 117.0}) tick(search, t, d0);
  EXPECT_EQ(d0.log, (std::vector<std::string>{"profile EU 868 band 2", "Changing system profile /10",
                                              "radio profile Fast", "Changing radio profile /10", "channel Ch 7",
                                              "Changing radio channel /5", "wake 12", "Waking robot /5"}));
}

// A failed profile step posts no message and starts no wait: the radio profile follows half a
// second later, not after 7.
TEST(robot_search, a_profile_the_row_does_not_offer_only_clears_its_step) {
  fake_radio radio;
  radio.modem_profile = "US 915";
  robot_search_plan plan;
  robot_search_report(robot(), radio, plan);
  robot_search search;
  fake_device0 d0;
  d0.profile_value_exists = false;
  search.start(plan, 100);
  tick(search, 100, d0);
  tick(search, 100.5, d0);  // the next step follows on the next tick
  EXPECT_EQ(d0.log, (std::vector<std::string>{"profile EU 868 band 2", "radio profile Fast",
                                              "Changing radio profile /10"}));
}

// A plan lacking a value is marked incomplete, and start must ignore it, so the caller need not
// check first.
TEST(robot_search, incomplete_data_starts_no_search) {
  struct incomplete_case {
    const char* name;
    robot_config_values v;
    std::string unknown_line;
  } cases[] = {
      {"no master", robot(-1), ""},
      {"unknown channel", robot(12, 13, 9), "Radio channel:      unknown"},
  };
  for (const incomplete_case& c : cases) {
    fake_radio radio;
    robot_search_plan plan;
    const auto report = robot_search_report(c.v, radio, plan);
    EXPECT_FALSE(plan.complete) << c.name;
    EXPECT_EQ(report.back(), "No enough data to search robot") << c.name;
    // An empty unknown_line means the case has no particular report line to look for.
    if (!c.unknown_line.empty()) {
      EXPECT_NE(std::find(report.begin(), report.end(), c.unknown_line), report.end());
    }
    robot_search search;
    search.start(plan, 1);
    EXPECT_FALSE(search.running()) << c.name;
  }
  fake_radio radio;
  robot_search_plan plan;
  // Left at its defaults, found is false, and the report shrinks to one line with no per-setting
  // entries.
  robot_config_values none;
  EXPECT_EQ(robot_search_report(none, radio, plan), std::vector<std::string>{"Robot configuration not found"});
}
