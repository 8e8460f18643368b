// The system check's robot share in the running program: what each robot's payload reports
// (reboot countdown, not-booted text, obstacle message, path progress, tracking
// interruption), the robot record's own steps (UDP announcement, pair command, configuration
// step), the track visibility the map's dots follow, and the demonstration's hand on the map
// window (controlled robot, freeze, centring) and on the robot window (the demonstration
// path, its upload and counters). Every window and list is looked up at each call: the
// check runs from start-up on, before some of them exist.
#pragma once

#include <cstdint>
#include <string>

#include "devices/checks/check_links.h"
#include "robots/udp/udp_robots_on_records.h"

namespace vz {

class trobots_list;
class udp_robot_servers;
class robot_program_area;
class Trobot_odo_form;
class Tvodudoduz_graph_form;
class trobot_map_view;
class robot_control_devices;

struct robot_check_windows {
  trobots_list* (*list)() = nullptr;
  udp_robot_servers* (*servers)() = nullptr;
  robot_program_area* (*program)() = nullptr;
  Trobot_odo_form* (*robot_window)() = nullptr;
  Tvodudoduz_graph_form* (*map_window)() = nullptr;
  trobot_map_view* (*map_view)() = nullptr;
  robot_control_devices* (*devices)() = nullptr;  // for the not-booted text
};

class check_robots_on_robot_windows final : public check_robots {
 public:
  explicit check_robots_on_robot_windows(robot_check_windows windows)
      : w_(windows), announcer_(windows.servers, windows.list) {}

  robot_payload_report payload(int32_t beacon_address) override;
  // A sleeping robot reports nothing: its silence must not read as a reboot.
  void payload_asleep(int32_t beacon_address) override;
  void start_udp_link(int32_t robot_address) override;
  // Once the robot's status pages and files are read, its configuration is brought in step.
  void next_config_step(int32_t robot_address) override;
  void send_pair_command(int32_t robot_address, bool on) override;
  void publish_track_visibility(int32_t address, bool shown) override;
  void active_robots(int32_t count) override;
  std::string upload_counters() override;
  void set_controlled_robot(int32_t robot_address) override;
  void press_freeze() override;
  void load_demo_path() override;
  void upload_program() override;
  bool upload_done() override;
  void center_map_view() override;

 private:
  robot_check_windows w_;
  udp_robot_announcer announcer_;
};

}  // namespace vz
