// What the map window's popups, buttons and robot controls start in the device list: the
// facts a device popup decides from, the item commands, the device file transfers, the
// robot movement commands and the wake of the map's devices. Every command is queued
// through the device's own request and not waited for. The stand-in answers that no
// device exists and sends nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/control/device_popup.h"
#include "map/control/map_controls.h"

namespace vz {

// The movement commands of the controlled robot (the map's keys, demo buttons and robot
// window): stop, pause, continue, run the program from its start, zero the IMU.
enum class robot_movement : int { stop = 0, pause = 4, resume = 8, run_from_start = 9, zero_imu = 12 };

// What the map's robot controls read of a device they may drive.
struct robot_device_facts {
  bool record = false;           // a device record of the address exists
  bool controllable = false;     // a robot, or a mobile beacon under external control
  bool ext_control_off = false;  // a mobile beacon whose external control is off
  bool power_row = false;        // the record has the manual power row
  int32_t power = 100;           // its value
  bool device0_q58 = false;      // device 0 is a q58 robot: no robot caption on the map
};

// What the colour dialog's "Save and close" left: the colour now shown, and the addresses
// whose track dots take it.
struct stored_colour {
  uint32_t colour = 0;
  std::vector<uint8_t> dot_addresses;
};

class map_device_commands {
 public:
  virtual ~map_device_commands() = default;
  virtual bool device_list_exists() = 0;
  // False when the list holds no device of the address.
  virtual bool popup_facts(int32_t address, device_popup_facts& out) = 0;
  // The commands of the popup items that need nothing more than the device (the rest are
  // the window's dialogs, which end in the operations below).
  virtual void popup_command(int32_t address, popup_item item) = 0;
  // The device file read of the id, with its two transfer values; false when it could not
  // be started (a read of the device already waits).
  virtual bool start_file_read(int32_t address, uint16_t file) = 0;
  // The file id of a mobile beacon's accumulated log.
  static constexpr uint16_t kAccumulatedLogFile = 136;
  // A configuration image (file 4, 5 for an odometry board). The uploads answer why the
  // transfer was not started, empty when it was queued.
  virtual std::string upload_configuration(int32_t address, const std::vector<uint8_t>& image) = 0;
  // The prepared parts of a log to play or a mobile-beacon list.
  virtual std::string upload_parts(int32_t address, uint16_t file, const std::vector<struct filet_item>& parts) = 0;
  // A log to play goes to a device as the log player reads it: without a player there is
  // nothing to load it with.
  virtual bool log_player_exists() = 0;
  // The player loads the CSV log: its device-log records (262 bytes each) in file order;
  // false when the file could not be read.
  virtual bool load_log_to_play(const std::string& path, std::vector<uint8_t>& records) = 0;
  virtual bool is_tarnex(int32_t address) = 0;
  // The movement command to the controlled robot, else the selected device.
  virtual bool robot_movement_command(int32_t controlled, robot_movement mode, int32_t a, int32_t b) = 0;
  // The map's beacons and mobile beacons as the wake button looks at them.
  virtual std::vector<wake_device_facts> wake_devices() = 0;
  // Device 0 puts the network to sleep by broadcast; false when it was not sent.
  virtual bool sleep_map_broadcast() = 0;
  // A targeted wake of every map device (mobile beacons, and beacons of some submap);
  // answers how many were sent.
  virtual int wake_map_devices() = 0;
  // The beacon search of the modem (once).
  virtual bool search_beacons() = 0;
  // Into the events journal.
  virtual void journal(const std::string& text) = 0;
  // The system check raises the notification of beacons in and out of default settings
  // no more, and its line goes.
  virtual void lock_non_default_notification() = 0;
  // The addresses the system check found on more than one unit, with what the alarm
  // popup offers for each.
  virtual std::vector<duplicate_address_group> duplicate_address_groups() = 0;
  // The address change of group's answering unit (unit −1, the device's own dialog) or of
  // its unit 0..3 (through device 0 by its CPU id); nothing once the device is not awake.
  virtual void change_duplicate_address(int32_t group, int32_t unit) = 0;
  // The colour and its default of the device, or with `robot` of the robot record of the
  // robot address.
  virtual bool device_colour(int32_t address, bool robot, uint32_t& colour, uint32_t& default_colour) = 0;
  // Stores the colour (the default clears a device's own colour). A device's dots are its
  // own; a robot's are those of the beacon it carries and of that beacon's partner.
  virtual stored_colour set_device_colour(int32_t address, bool robot, uint32_t colour, bool use_default) = 0;
  virtual std::string device_name(int32_t address) = 0;
  virtual void set_device_name(int32_t address, const std::string& name) = 0;
  // Erases the map in the selected device, or in device 0 without a selection, after the
  // operator confirmed it.
  virtual bool erase_map() = 0;
  // Device 0 reports robot state 1 or 2: the demo buttons act.
  virtual bool robot_demo_ready() = 0;
  // The device becomes the selected one.
  virtual void select_device(int32_t address) = 0;
  // A robot record of the address exists.
  virtual bool robot_of(int32_t address) = 0;
  // Device 0 makes the map point (metres) the origin of the map, for the view plane the
  // map shows; false when it was not sent.
  virtual bool set_map_origin(int32_t view_plane, double x, double y, double z) = 0;

  // ---- the controlled robot ----
  virtual robot_device_facts robot_device(int32_t address) = 0;
  // The device becomes the map's current robot when it is one (or robot-mounted).
  virtual void make_current_robot(int32_t address) = 0;
  // The robot address of the first active (awake) robot record; -1 when none.
  virtual int32_t first_active_robot() = 0;
  // The manual power into the device's power row; a device with a robot payload handler
  // passes it to the robot record of the address, whose robot parameters are written.
  virtual void set_robot_power(int32_t address, int32_t power) = 0;
  // A robot reset: the manual power goes into the controlled device's row again (its robot
  // handler notes the reset time), then the map's current robot gets the reset command;
  // lidars: only the current robot's lidar reset.
  virtual void reset_robot(int32_t controlled, int32_t power, bool lidars) = 0;
  // The file becomes the device's distance correction table, which it is then told to
  // take; false when the file holds no table (nothing is sent).
  virtual bool upload_distance_correction(int32_t address, const std::string& path) = 0;

  // ---- a left press on a device of the map ----
  // Device 0 has a submap-parameter write under way or waiting: a pressed beacon is not
  // reported before it has gone out.
  virtual bool submap_write_waiting() = 0;
  // Device 0 is told of the pressed beacon (misc command 33 with the address) when the
  // submap list lets the press be reported; false when nothing was sent.
  virtual bool report_pressed_beacon(int32_t address) = 0;
  // A double click after the press: a sleeping device is used and woken, an awake one is
  // put to sleep.
  virtual void toggle_device_sleep(int32_t address) = 0;
};

class map_device_commands_stand_in : public map_device_commands, public stand_in {
 public:
  map_device_commands_stand_in() : stand_in("map window -> device commands of its popups and buttons") {}
  bool device_list_exists() override { return false; }
  bool popup_facts(int32_t, device_popup_facts&) override { return false; }
  void popup_command(int32_t, popup_item) override {}
  bool start_file_read(int32_t, uint16_t) override { return false; }
  std::string upload_configuration(int32_t, const std::vector<uint8_t>&) override { return "no device list"; }
  std::string upload_parts(int32_t, uint16_t, const std::vector<struct filet_item>&) override {
    return "no device list";
  }
  bool is_tarnex(int32_t) override { return false; }
  bool robot_movement_command(int32_t, robot_movement, int32_t, int32_t) override { return false; }
  std::vector<wake_device_facts> wake_devices() override { return {}; }
  bool sleep_map_broadcast() override { return false; }
  int wake_map_devices() override { return 0; }
  bool search_beacons() override { return false; }
  void journal(const std::string&) override {}
  void lock_non_default_notification() override {}
  std::vector<duplicate_address_group> duplicate_address_groups() override { return {}; }
  void change_duplicate_address(int32_t, int32_t) override {}
  bool robot_demo_ready() override { return false; }
  bool device_colour(int32_t, bool, uint32_t&, uint32_t&) override { return false; }
  stored_colour set_device_colour(int32_t, bool, uint32_t colour, bool) override { return {colour, {}}; }
  std::string device_name(int32_t) override { return {}; }
  void set_device_name(int32_t, const std::string&) override {}
  bool erase_map() override { return false; }
  void select_device(int32_t) override {}
  bool robot_of(int32_t) override { return false; }
  bool set_map_origin(int32_t, double, double, double) override { return false; }
  robot_device_facts robot_device(int32_t) override { return {}; }
  void make_current_robot(int32_t) override {}
  int32_t first_active_robot() override { return -1; }
  void set_robot_power(int32_t, int32_t) override {}
  void reset_robot(int32_t, int32_t, bool) override {}
  bool upload_distance_correction(int32_t, const std::string&) override { return false; }
  bool log_player_exists() override { return false; }
  bool load_log_to_play(const std::string&, std::vector<uint8_t>&) override { return false; }
  bool submap_write_waiting() override { return false; }
  bool report_pressed_beacon(int32_t) override { return false; }
  void toggle_device_sleep(int32_t) override {}
};

// The main port's stream, switched by the window's stream capture.
class map_stream_capture {
 public:
  virtual ~map_stream_capture() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  // The main port is closed and the version of the unit on it unknown: the capture has
  // nothing to read from.
  virtual bool port_lost() = 0;
  // One open attempt of the connection manager on the modem port.
  virtual void reopen_port() = 0;
};

class map_stream_capture_stand_in : public map_stream_capture, public stand_in {
 public:
  map_stream_capture_stand_in() : stand_in("map window -> main port's stream capture") {}
  void start() override {}
  void stop() override {}
  bool port_lost() override { return false; }
  void reopen_port() override {}
};

}  // namespace vz
