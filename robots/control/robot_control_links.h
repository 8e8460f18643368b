// What the robot control window needs of the rest of the program: the device list and
// its robot payload handlers, the firmware writer, the map window (its left messages and
// the robot it controls), the UDP robot servers, the program piece that acts on the run
// and stop buttons, and the commands piece that shows the robot's parameters. The program's wiring plugs the implementations; until it does,
// and in tests, each link is a named stand-in. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "base/messages/messages_list.h"
#include "base/state/stand_ins.h"

namespace vz {

class tuser_payload_robot;

class robot_control_devices {
 public:
  virtual ~robot_control_devices() = default;
  virtual bool device_list_exists() = 0;
  // The device list has a robot record for the robot address.
  virtual bool robot_record_exists(int32_t robot_address) = 0;
  // The robot payload handler of the device record at the radio address; nullptr when
  // there is no record or its handler is not a robot's.
  virtual tuser_payload_robot* robot_payload(int32_t radio_address) = 0;
  // A mobile beacon counts as tracked when the list has no record for it or its last
  // position is less than 5 s old.
  virtual bool beacon_tracked(int32_t radio_address) = 0;
  // The device record at the address is awake.
  virtual bool device_awake(int32_t radio_address) = 0;
  // Seconds since the record's last good exchange; huge when never or without a record.
  virtual double good_exchange_age(int32_t radio_address) = 0;
  // The Kubrel-2 handler's boot check: false when the robot answers but did not boot
  // from its card.
  virtual bool take_boot_check(int32_t radio_address) = 0;
  // The Kubrel-2 handler's boot-check mark is set.
  virtual void mark_boot_check(int32_t radio_address) = 0;
  // Asks the payload handler of the device record at the address to empty its motors log.
  virtual void clear_motors_log(int32_t radio_address) = 0;
  virtual bool firmware_write_running() = 0;
};

class robot_control_map {
 public:
  virtual ~robot_control_map() = default;
  // The map window's left messages list; nullptr when there is no map window.
  virtual tmessages_list* left_messages() = 0;
  // The robot the map window controls (negative: none).
  virtual int32_t controlled_robot() = 0;
  // The map window's current robot, whose UDP link the window shows (negative: none).
  virtual int32_t current_robot() = 0;
};

// A robot's UDP server as the window's indicator sees it.
struct robot_udp_link_state {
  bool server = false;          // the robot record has a UDP robot server
  double heard_seconds_ago = 0; // since its last text line or keep-alive; huge when never
  bool download_asked = false;
};

class robot_control_udp {
 public:
  virtual ~robot_control_udp() = default;
  virtual robot_udp_link_state link_state(int32_t robot_address) = 0;
  // Asks the robot's server to read the robot's script back.
  virtual void start_download(int32_t robot_address) = 0;
};

// The run and stop buttons' faces and state are the window's; what a click does belongs
// to the program piece (upload, run, pause, continue, stop).
class robot_run_buttons {
 public:
  virtual ~robot_run_buttons() = default;
  virtual void run_pause_continue_clicked() = 0;
  virtual void stop_clicked() = 0;
};

// The robot's parameters and its log state are shown by the commands and settings piece.
class robot_commands_view {
 public:
  virtual ~robot_commands_view() = default;
  virtual void show_robot_parameters() = 0;
  virtual void set_log_state(bool running) = 0;
};

class robot_control_devices_stand_in : public robot_control_devices, public stand_in {
 public:
  robot_control_devices_stand_in() : stand_in("robot control window -> device list") {}
  bool device_list_exists() override { return false; }
  bool robot_record_exists(int32_t) override { return false; }
  tuser_payload_robot* robot_payload(int32_t) override { return nullptr; }
  bool beacon_tracked(int32_t) override { return true; }
  bool device_awake(int32_t) override { return false; }
  double good_exchange_age(int32_t) override { return 1e9; }
  bool take_boot_check(int32_t) override { return true; }
  void mark_boot_check(int32_t) override {}
  void clear_motors_log(int32_t) override {}
  bool firmware_write_running() override { return false; }
};

class robot_control_map_stand_in : public robot_control_map, public stand_in {
 public:
  robot_control_map_stand_in() : stand_in("robot control window -> map window") {}
  tmessages_list* left_messages() override { return nullptr; }
  int32_t controlled_robot() override { return -1; }
  int32_t current_robot() override { return -1; }
};

class robot_control_udp_stand_in : public robot_control_udp, public stand_in {
 public:
  robot_control_udp_stand_in() : stand_in("robot control window -> UDP robot servers") {}
  robot_udp_link_state link_state(int32_t) override { return {}; }
  void start_download(int32_t) override {}
};

class robot_run_buttons_stand_in : public robot_run_buttons, public stand_in {
 public:
  robot_run_buttons_stand_in() : stand_in("robot control window -> program upload and run") {}
  void run_pause_continue_clicked() override {}
  void stop_clicked() override {}
};

class robot_commands_view_stand_in : public robot_commands_view, public stand_in {
 public:
  robot_commands_view_stand_in() : stand_in("robot control window -> robot commands and settings") {}
  void show_robot_parameters() override {}
  void set_log_state(bool) override {}
};

struct robot_control_link_set {
  robot_control_devices* devices;
  robot_control_map* map;
  robot_control_udp* udp;
  robot_run_buttons* run_buttons;
  robot_commands_view* commands;
};

// The program's links.
robot_control_link_set& robot_control_links();
// Every link back to its stand-in (tests).
void reset_robot_control_links();

}  // namespace vz
