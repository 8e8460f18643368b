// What a robot's movement program and the acoustic constants ask of the parts around them:
// the robot control window (its program text, its "Run forever" box, the map's waypoints
// it edits) and device 0's acoustic rows. Both start as named stand-ins with the neutral
// answer (no window, no device list) until the program plugs the real ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/device_helpers/move_program_item.h"
#include "base/state/stand_ins.h"

namespace vz {

class trobots_list;

class movement_window_link {
 public:
  virtual ~movement_window_link() = default;
  virtual std::vector<std::string> memo_lines() = 0;
  virtual void set_memo_lines(const std::vector<std::string>& lines) = 0;
  virtual bool run_forever_checked() = 0;
  virtual void set_run_forever_checked(bool checked) = 0;
  // Raised while the program sets the box, so that the box's change handler stays quiet.
  virtual void set_updating(bool updating) = 0;
  // The items of the map's first waypoint editor, in order.
  virtual std::vector<tmove_program_item> waypoint_items() = 0;
};

class movement_window_stand_in : public movement_window_link, public stand_in {
 public:
  movement_window_stand_in() : stand_in("robot motion -> robot control window") {}
  std::vector<std::string> memo_lines() override { return {}; }
  void set_memo_lines(const std::vector<std::string>&) override {}
  bool run_forever_checked() override { return false; }
  void set_run_forever_checked(bool) override {}
  void set_updating(bool) override {}
  std::vector<tmove_program_item> waypoint_items() override { return {}; }
};

// Device 0's "Temperature of air, °C" and "Parameter A" rows.
class modem_acoustic_rows {
 public:
  virtual ~modem_acoustic_rows() = default;
  virtual bool device_list_exists() = 0;
  virtual int32_t air_temperature() = 0;
  virtual double parameter_a() = 0;
};

class modem_acoustic_rows_stand_in : public modem_acoustic_rows, public stand_in {
 public:
  modem_acoustic_rows_stand_in() : stand_in("robot motion -> device 0's acoustic rows") {}
  bool device_list_exists() override { return false; }
  int32_t air_temperature() override { return 23; }
  double parameter_a() override { return 0; }
};

// The rows of device 0 of a device list; no list (nullptr) answers as the stand-in does.
class device_list_acoustic_rows : public modem_acoustic_rows {
 public:
  explicit device_list_acoustic_rows(const trobots_list* list = nullptr) : list_(list) {}
  void set_list(const trobots_list* list) { list_ = list; }
  bool device_list_exists() override;
  int32_t air_temperature() override;
  double parameter_a() override;

 private:
  const trobots_list* list_;
};

struct robot_motion_links {
  movement_window_link* window = &shared_stand_in<movement_window_stand_in>();
  modem_acoustic_rows* acoustics = &shared_stand_in<modem_acoustic_rows_stand_in>();
};

// The one set of links of the run (GUI thread).
robot_motion_links& motion_links();

}  // namespace vz
