// What a robot's movement program asks of the parts around it: the robot control window
// (its program text, its "Run forever" box, the map's waypoints it edits). It starts as a
// named stand-in with the neutral answer (no window) until the program plugs the real one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/device_helpers/move_program_item.h"
#include "base/state/stand_ins.h"

namespace vz {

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

struct robot_motion_links {
  movement_window_link* window = &shared_stand_in<movement_window_stand_in>();
};

// The one set of links of the run (GUI thread).
robot_motion_links& motion_links();

}  // namespace vz
