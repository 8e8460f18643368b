// The robot configuration file that knows the robot settings: the key groups each robot
// model composes its file from, each key bound to one settings row of the robot's record;
// store copies the rows into the file, apply copies the file back into the rows. Apply
// takes a value only when its row can hold it: a value outside the row's range is refused
// (the row keeps its value) and the rest still applies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "robots/config/robot_config_file.h"

namespace vz {

class trobot_vodudoduz_parameters;

enum class config_key_group {
  speed,
  sound,
  sound_full,
  lidars_header,
  lidars,
  lidars_full,
  power,
  speed_control,
  rotation_control,
  angle_control,
  ekf,
  ekf_full,
  motion_limits,
  miscellaneous,
  leds,
};

// A key apply left alone because its value does not fit its row.
struct robot_config_rejection {
  std::string key;
  std::string reason;
};

// The ticks per metre a file without the key gives the robot.
constexpr int32_t kDefaultOdoTicksPerMeter = 5000;

class trobot_config_file_gen : public trobot_config_file {
 public:
  using trobot_config_file::trobot_config_file;

  // Adds the group's items at the end of the list.
  void append(config_key_group group);
  // Copies the bound rows' values into the group's items. Nothing for a record that is no
  // robot record; keys whose row does not exist are skipped. The speed control group stores
  // its stop distance only when asked (the Kubrel-2 file leaves it as it is).
  void store(config_key_group group, trobot_vodudoduz_parameters& device, bool with_stop_distance = true);
  // The same for the models' own keys (LEDs, command delay, IMU filter) the file holds.
  void store_extras(trobot_vodudoduz_parameters& device);

  // Sets every bound row from the file's value for its key. Nothing for a record that is
  // no robot record or whose settings rows are not built; a key the file lacks, or holds
  // without a value, leaves its row alone. Answers the keys refused.
  virtual std::vector<robot_config_rejection> apply_to_robot(trobot_vodudoduz_parameters& device);
};

}  // namespace vz
