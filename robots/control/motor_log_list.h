// The motor log list of the robot control window: the robot's motors log as a table of
// 201 lines, the newest item on line 1 and older ones below, with a header on line 0.
#pragma once

#include <string>
#include <vector>

#include "robots/config/motors_log.h"

namespace vz {

constexpr int kMotorLogLines = 201;

// What the window shows of one log, taken on the GUI thread when the log is handed over.
struct motor_log_snapshot {
  std::vector<tmotors_log_item> items;
  float last_value = 0;  // the time step of the newest sample, s; 0: not known
};
motor_log_snapshot snapshot_of(const tmotors_log& log);

// Writes the newest 200 items into lines 1, 2, ... (a list of another length is first
// made 201 empty lines); lines past the items keep what they held. Line 0 becomes the
// header when the newest item is a sample.
void write_motor_log_lines(std::vector<std::string>& lines, const motor_log_snapshot& log);

}  // namespace vz
