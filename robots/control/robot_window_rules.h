// The robot control window's rules that need no widgets: the run button's face for each
// run state, the run state a status record reports, the robot-state messages (rebooting,
// not booted, a Kubrel-2 beacon not tracked) and when the robot panels are held back.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

class robot_control_devices;

// 0 stopped, 1 running, 2 paused, 3 stopped by the lidars.
enum robot_run_state : int32_t { run_stopped = 0, run_running = 1, run_paused = 2, run_lidars = 3 };

struct run_button_face {
  const char* caption;
  uint32_t colour;  // 0x00BBGGRR
};
// Any state outside 1..3 shows as stopped.
run_button_face run_button_face_of(int32_t state);

// Bit 3 (paused) wins over bit 2 (running); running becomes stopped-by-lidars when the
// lidars stopped the robot.
int32_t run_state_from_status(uint8_t flags, bool lidars_stopped);

constexpr uint32_t kRebootColour = 0x0040FF;
constexpr uint32_t kTrackingColour = 0x0000FF;
constexpr double kStateMessageSeconds = 3;

// What the robot at the address (1..254, also the radio address of its device record)
// shows in the window's events log and whether its panels are held back.
struct robot_state_report {
  bool robot_handler = false;  // the device record exists with a robot payload handler
  bool silent = false;         // its last status is more than 5 s old
  bool rebooting = false;
  std::string reboot_text;     // empty: the reboot slot is cleared
  std::string tracking_text;   // empty: the tracking slot is cleared
};
robot_state_report robot_state_of(int32_t robot_address, robot_control_devices& devices);

// " not booted. Check power.", or " not booted. Check microSD." for a Kubrel-2 robot that
// answers but failed its boot check. A Kubrel-2 robot unheard for 30 s gets its boot check
// asked again.
std::string robot_not_booted_text(int32_t robot_address, robot_control_devices& devices);

// The tracking slot's text for a Kubrel-2 robot: its left beacon is at the robot
// address, its right one at the address - 1; empty when both are tracked.
std::string beacons_tracking_text(int32_t robot_address, bool left_tracked, bool right_tracked);

// The robot panels are held back while the robot reboots, is silent or a firmware write
// runs.
bool robot_panels_blocked(int32_t robot_address, robot_control_devices& devices);

}  // namespace vz
