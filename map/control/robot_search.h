// The robot search: what a robot configuration file says of the robot's two mobile
// beacons and radio settings, the report the operator confirms, and the steps that bring
// the modem to the robot's system profile, radio profile and channel (one step per slow
// tick, each change given its seconds to settle) before the two beacons are woken.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/control/robot_config.h"

namespace vz {

// What the search reads of the radio profiles and of device 0's rows.
class robot_search_radio {
 public:
  virtual ~robot_search_radio() = default;
  // The system profile of the number and band: its name and its channels (number, name).
  virtual bool system_profile(int32_t number, int32_t band, std::string& name,
                              std::vector<std::pair<int32_t, std::string>>& channels) = 0;
  virtual bool radio_profile_name(int32_t number, std::string& name) = 0;
  virtual std::string modem_profile_text() = 0;
  virtual std::string modem_radio_profile_text() = 0;
  // The index of device 0's channel among the profile's channels.
  virtual int32_t modem_channel_index() = 0;
};

// What the steps change on device 0 and wake; each change answers whether it was made.
class robot_search_device0 {
 public:
  virtual ~robot_search_device0() = default;
  // The "Profile" row takes the value of the name, the band follows, the control
  // parameters are written and the profile's defaults are sent.
  virtual bool apply_system_profile(const std::string& name, int32_t band) = 0;
  // Only when the row's text differs and a value has the name.
  virtual bool apply_radio_profile(const std::string& name) = 0;
  virtual bool apply_radio_channel(const std::string& name) = 0;
  virtual void use_and_wake(int32_t address) = 0;
};

// A line for the information list (blue), with its seconds.
struct robot_search_message {
  std::string text;
  double seconds = 0;
};

struct robot_search_plan {
  bool complete = false;
  int32_t master = -1, slave = -1;
  bool change_profile = false, change_radio_profile = false, change_channel = false;
  std::string profile_name, radio_profile_name, channel_name;
  int32_t band = -1, radio_profile_number = -1;
};

// The report's lines for the values read, and the plan when the data is complete.
std::vector<std::string> robot_search_report(const robot_config_values& v, robot_search_radio& radio,
                                             robot_search_plan& plan);

class robot_search {
 public:
  // A confirmed report starts the search at once (mono seconds).
  void start(const robot_search_plan& plan, double now);
  bool running() const { return due_ != 0; }
  // One slow tick: at most one step; answers the line the step posts (empty text: none).
  robot_search_message tick(double now, robot_search_device0& device0);
  const robot_search_plan& plan() const { return plan_; }

 private:
  robot_search_plan plan_;
  double due_ = 0;
};

}  // namespace vz
