// What the UDP robot servers need of the rest of the program: a way onto the GUI thread,
// the robot control window (reached only from there), the motors log of a Kubrel-2
// payload handler, and the Wi-Fi rows of a robot record. The program's wiring plugs the
// implementations; until it does, and in tests, each link is a named stand-in.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"

namespace vz {

class tmotors_log;
class tuser_payload;
class trobot_vodudoduz_parameters;

// Queues a call onto the GUI thread; any thread may post. The call must own what it
// uses: the poster may be gone when it runs.
class udp_robot_gui_thread {
 public:
  virtual ~udp_robot_gui_thread() = default;
  virtual void post(std::function<void()> call) = 0;
};

// The robot control window. GUI thread only: the servers reach it through post().
class udp_robot_window {
 public:
  virtual ~udp_robot_window() = default;
  // The robot the map window controls is this one.
  virtual bool is_controlled_robot(int32_t robot_address) = 0;
  // The window shows this log on its next tick.
  virtual void queue_motor_log(tmotors_log& log) = 0;
  // A script upload over UDP ended.
  virtual void script_upload_done(bool ok) = 0;
  // The script lines read back from the robot replace the editor's.
  virtual void set_script_lines(const std::vector<std::string>& lines) = 0;
};

// The motors log of a payload handler that takes the robot's text lines (the Kubrel-2
// handler's), or nullptr for any other handler. Called on a server thread: the log must
// take texts from there (tmotors_log does).
class udp_robot_motors_logs {
 public:
  virtual ~udp_robot_motors_logs() = default;
  virtual tmotors_log* motors_log_of(tuser_payload& payload) = 0;
};

// A robot record's Wi-Fi state as its rows show it. GUI thread.
struct robot_wifi_state {
  bool network_settings = false;   // the record's network settings object exists
  bool group_shown = false;        // the "Wi-Fi/UDP settings" group row is shown
  bool wifi_on = false;            // the "Wi-Fi" row is on
  bool own_ip_applicable = false;  // the "Own IP address" row applies
  std::string own_ip_address;      // that row's text
};

class robot_wifi_rows {
 public:
  virtual ~robot_wifi_rows() = default;
  virtual robot_wifi_state wifi_state(trobot_vodudoduz_parameters& robot) = 0;
};

class udp_robot_gui_thread_stand_in : public udp_robot_gui_thread, public stand_in {
 public:
  udp_robot_gui_thread_stand_in() : stand_in("UDP robot servers -> GUI thread") {}
  void post(std::function<void()>) override {}
};

class udp_robot_window_stand_in : public udp_robot_window, public stand_in {
 public:
  udp_robot_window_stand_in() : stand_in("UDP robot servers -> robot control window") {}
  bool is_controlled_robot(int32_t) override { return false; }
  void queue_motor_log(tmotors_log&) override {}
  void script_upload_done(bool) override {}
  void set_script_lines(const std::vector<std::string>&) override {}
};

class udp_robot_motors_logs_stand_in : public udp_robot_motors_logs, public stand_in {
 public:
  udp_robot_motors_logs_stand_in() : stand_in("UDP robot servers -> Kubrel-2 handler's motors log") {}
  tmotors_log* motors_log_of(tuser_payload&) override { return nullptr; }
};

class robot_wifi_rows_stand_in : public robot_wifi_rows, public stand_in {
 public:
  robot_wifi_rows_stand_in() : stand_in("UDP robot servers -> robot Wi-Fi rows") {}
  robot_wifi_state wifi_state(trobot_vodudoduz_parameters&) override { return {}; }
};

struct udp_robot_link_set {
  udp_robot_gui_thread* gui;
  udp_robot_window* window;
  udp_robot_motors_logs* motors_logs;
  robot_wifi_rows* wifi_rows;
};

// The program's links; a server keeps the set it was made with.
udp_robot_link_set& udp_robot_links();
// Every link back to its stand-in.
void reset_udp_robot_links();

}  // namespace vz
