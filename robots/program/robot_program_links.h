// What the robot program editor and its upload need beyond the robot window's shared state
// (robot_window_frame): the window's check boxes, the map window and its waypoint editor,
// the robots' UDP script servers, and the operator's dialogs. Each starts as a named
// stand-in with the neutral answer; the wiring plugs the real ones.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class tdrawitem_move_points;
class tdrawitem_move_points_odo;

// The robot window's check boxes the program reads.
class robot_program_window_link {
 public:
  virtual ~robot_program_window_link() = default;
  virtual bool run_forever_checked() = 0;
  // Sets the box without its change handler acting.
  virtual void set_run_forever_checked(bool checked) = 0;
  virtual bool run_after_upload_checked() = 0;
  virtual bool clear_after_start_checked() = 0;
  // The 3 s run-state guard ends now, so that the window's own command sets the state.
  virtual void release_run_state_guard() = 0;
  // The caption over the program editor.
  virtual void set_program_caption(const std::string& text) = 0;
  // The left mouse button holds the run button down.
  virtual bool run_button_held() = 0;
  // The position update rate the main window shows, in Hz.
  virtual double position_rate_hz() = 0;
};

class robot_program_window_stand_in : public robot_program_window_link, public stand_in {
 public:
  robot_program_window_stand_in() : stand_in("robot program -> robot window's check boxes") {}
  bool run_forever_checked() override { return false; }
  void set_run_forever_checked(bool) override {}
  bool run_after_upload_checked() override { return false; }
  bool clear_after_start_checked() override { return false; }
  void release_run_state_guard() override {}
  void set_program_caption(const std::string&) override {}
  bool run_button_held() override { return false; }
  double position_rate_hz() override { return 0; }
};

// The map window and the map view as the program editor reaches them.
class robot_program_map_link {
 public:
  virtual ~robot_program_map_link() = default;
  // The map's waypoint editor and its odometry preview; nullptr while the map has none.
  virtual tdrawitem_move_points* waypoint_editor() = 0;
  virtual tdrawitem_move_points_odo* odometry_preview() = 0;
  // Zones and paths are frozen on the map.
  virtual bool zones_frozen() = 0;
  // The robot's last map position in metres and its age in seconds; false when the map
  // has none.
  virtual bool robot_position(int32_t robot_address, double& x, double& y, double& age_s) = 0;
  // The map's item of a device address: position in metres, heading in degrees.
  virtual bool map_item(int32_t address, double& x, double& y, double& heading) = 0;
  // The map window's movement commands to its robot; done hears whether the start went out.
  virtual void run_movement_from_start(int32_t argument, std::function<void(bool ok)> done) = 0;
  virtual void pause_movement() = 0;
  // mode 0: go on; mode 1: go on for value milliseconds (past the lidars' stop).
  virtual void continue_movement(int32_t mode, int32_t value) = 0;
  virtual void stop_movement() = 0;
  virtual void set_upload_progress(int32_t total, int32_t done) = 0;
  virtual void set_robot_demo_pending(double seconds) = 0;
  // The map window's information and left messages lists (colour 0xBBGGRR).
  virtual void info_message(const std::string& text, int32_t seconds, uint32_t colour) = 0;
  virtual void left_message(const std::string& text, int32_t seconds, uint32_t colour) = 0;
  // The robot path's snapshot in the map's state history.
  virtual void record_path_snapshot() = 0;
  // The robot test bench stops its test with the robot.
  virtual void stop_bench_test() = 0;
};

class robot_program_map_stand_in : public robot_program_map_link, public stand_in {
 public:
  robot_program_map_stand_in() : stand_in("robot program -> map window and waypoint editor") {}
  tdrawitem_move_points* waypoint_editor() override { return nullptr; }
  tdrawitem_move_points_odo* odometry_preview() override { return nullptr; }
  bool zones_frozen() override { return false; }
  bool robot_position(int32_t, double&, double&, double&) override { return false; }
  bool map_item(int32_t, double&, double&, double&) override { return false; }
  void run_movement_from_start(int32_t, std::function<void(bool)>) override {}
  void pause_movement() override {}
  void continue_movement(int32_t, int32_t) override {}
  void stop_movement() override {}
  void set_upload_progress(int32_t, int32_t) override {}
  void set_robot_demo_pending(double) override {}
  void info_message(const std::string&, int32_t, uint32_t) override {}
  void left_message(const std::string&, int32_t, uint32_t) override {}
  void record_path_snapshot() override {}
  void stop_bench_test() override {}
};

// The robots' UDP servers, by robot address.
class robot_script_servers {
 public:
  virtual ~robot_script_servers() = default;
  // Seconds since the robot's server last heard it; a large number without a server.
  virtual double heard_age_s(int32_t robot_address) = 0;
  virtual void start_upload(int32_t robot_address, std::span<const uint8_t> records,
                            const std::vector<std::string>& lines) = 0;
  virtual void start_download(int32_t robot_address) = 0;
  virtual bool download_asked(int32_t robot_address) = 0;
};

class robot_script_servers_stand_in : public robot_script_servers, public stand_in {
 public:
  robot_script_servers_stand_in() : stand_in("robot program -> UDP robot servers") {}
  double heard_age_s(int32_t) override { return 1e9; }
  void start_upload(int32_t, std::span<const uint8_t>, const std::vector<std::string>&) override {}
  void start_download(int32_t) override {}
  bool download_asked(int32_t) override { return true; }
};

enum class program_file_kind { waypoint_path, robot_script };

// The operator's dialogs. File dialogs answer the chosen path, empty when cancelled.
class robot_program_dialogs {
 public:
  virtual ~robot_program_dialogs() = default;
  virtual std::string ask_save_file(program_file_kind kind, const std::string& folder,
                                    const std::string& proposed) = 0;
  virtual std::string ask_open_file(program_file_kind kind, const std::string& folder) = 0;
  virtual bool confirm(const std::string& text) = 0;
  virtual void error(const std::string& text) = 0;
};

// No operator: every file dialog is cancelled, every question refused.
class robot_program_dialogs_stand_in : public robot_program_dialogs, public stand_in {
 public:
  robot_program_dialogs_stand_in() : stand_in("robot program -> dialogs") {}
  std::string ask_save_file(program_file_kind, const std::string&, const std::string&) override { return {}; }
  std::string ask_open_file(program_file_kind, const std::string&) override { return {}; }
  bool confirm(const std::string&) override { return false; }
  void error(const std::string&) override {}
};

struct robot_program_links {
  robot_program_window_link* window = &shared_stand_in<robot_program_window_stand_in>();
  robot_program_map_link* map = &shared_stand_in<robot_program_map_stand_in>();
  robot_script_servers* servers = &shared_stand_in<robot_script_servers_stand_in>();
  robot_program_dialogs* dialogs = &shared_stand_in<robot_program_dialogs_stand_in>();
};

// The one set of the run (GUI thread).
robot_program_links& program_links();

}  // namespace vz
