/*
 * Decides what the control window shows and allows for a robot, from its status flags and its
 * device record. robot_state_of gathers the countdowns and messages into one report and calls the
 * two text functions; robot_panels_blocked reads the same countdowns for enabling the panels.
 */
#include "robots/control/robot_window_rules.h"

#include "robots/control/robot_control_links.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

namespace {

constexpr double kBootCheckHeardSeconds = 10;
constexpr double kBootCheckAskAgainSeconds = 30;

}  // namespace

run_button_face run_button_face_of(int32_t state) {
  switch (state) {
    case run_running: return {"Pause", 13489705};
    case run_paused: return {"Continue", 1237741};
    case run_lidars: return {"Continue (lidars)", 1237741};
    default: return {"Run", 3144707};
  }
}

int32_t run_state_from_status(uint8_t flags, bool lidars_stopped) {
  // Paused is tested first, so flags 0x0C with both bits set give run_paused.
  if (flags & 0x08) return run_paused;
  if (flags & 0x04) return lidars_stopped ? run_lidars : run_running;
  return run_stopped;
}

std::string robot_not_booted_text(int32_t robot_address, robot_control_devices& devices) {
  tuser_payload_robot* payload = devices.robot_payload(robot_address);
  if (!payload || payload->kind() != payload_class::kubrel2) return " not booted. Check power.";
  const double age = devices.good_exchange_age(robot_address);
  if (age > kBootCheckAskAgainSeconds) devices.mark_boot_check(robot_address);
  // The boot check is taken only from an awake robot heard less than 10 s ago. Between 10 and 30 s
  // it is neither asked for nor taken, and the power text is the answer.
  if (devices.device_awake(robot_address) && age < kBootCheckHeardSeconds && !devices.take_boot_check(robot_address))
    return " not booted. Check microSD.";
  return " not booted. Check power.";
}

std::string beacons_tracking_text(int32_t robot_address, bool left_tracked, bool right_tracked) {
  const std::string left = "n" + std::to_string(robot_address);
  // Robot 5 is followed through n5 on the left and n4 on the right.
  const std::string right = "n" + std::to_string(robot_address - 1);
  if (!left_tracked && !right_tracked) return "Left and right rovik not tracking: " + left + " and " + right;
  if (!right_tracked) return "Right rovik not tracking: " + right;
  if (!left_tracked) return "Left rovik not tracking: " + left;
  return {};
}

robot_state_report robot_state_of(int32_t robot_address, robot_control_devices& devices) {
  robot_state_report r;
  // Outside 1..254 the report keeps its defaults, and robot_handler false tells the caller to
  // leave its messages alone.
  if (robot_address < 1 || robot_address > 254) return r;
  tuser_payload_robot* payload = devices.robot_payload(robot_address);
  if (!payload) return r;
  r.robot_handler = true;
  int32_t seconds = 0;
  r.silent = payload->get_silence_countdown(seconds);
  r.rebooting = payload->get_reset_countdown(seconds);
  // A countdown at 7 reads "Robot is rebooting: 7"; once it falls below 1 the not-booted text
  // follows, which brings its own leading space.
  if (r.rebooting)
    r.reboot_text = seconds >= 1 ? "Robot is rebooting: " + std::to_string(seconds)
                                 : "Robot" + robot_not_booted_text(robot_address, devices);
  if (payload->kind() == payload_class::kubrel2)
    r.tracking_text = beacons_tracking_text(robot_address, devices.beacon_tracked(robot_address),
                                            devices.beacon_tracked(robot_address - 1));
  return r;
}

bool robot_panels_blocked(int32_t robot_address, robot_control_devices& devices) {
  if (devices.firmware_write_running()) return true;
  tuser_payload_robot* payload = devices.robot_payload(robot_address);
  // Without a payload there is no countdown to wait for, so the panels stay usable.
  if (!payload) return false;
  int32_t seconds = 0;
  return payload->get_reset_countdown(seconds) || payload->get_silence_countdown(seconds);
}

}  // namespace vz
