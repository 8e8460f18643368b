// The large buttons at the top of the map, chosen anew at every paint: in the robot edition
// the start-up assistant that walks the operator through a first robot test (and writes the
// robot a small waypoint program once the robot is ready), or the button that opens the
// robot control window; otherwise the offer to build a service zone for the selected
// submap from its beacons; and, apart from both, the two buttons of the robot
// demonstration. Plain rules and geometry; the window paints and hands presses in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/util/vector_3d.h"
#include "map/control/robot_demo.h"

namespace vz {

// 0 finished, 1 connect the modem, 2 build the map, 3 freeze the map, 4 turn on the robot,
// 5 start the robot.
enum robot_wizard_step : int32_t { kWizardDone = 0, kWizardModem, kWizardMap, kWizardFreeze, kWizardRobotOn, kWizardStart };

struct robot_wizard_facts {
  bool modem_active = false;  // device 0 is a modem and active
  bool has_submap = false;    // the first submap of the system
  int members = 0;
  // The members' map positions; none for a member without a placed map item.
  std::optional<tvector_2d> member0, member1;
  bool map_frozen = false;
  bool awake_robot = false;
  bool robot_identified = false;  // its CPU id was read
};
robot_wizard_step robot_wizard_next_step(const robot_wizard_facts& f);

// The robot's test program: a rectangle beside the line of the two beacons, from a quarter to
// three quarters along it and from half its length to its length away. P1 is the starting
// beacon's position; `mirror` exchanges the two.
std::vector<std::string> robot_test_program(tvector_2d starting_beacon, tvector_2d other, bool mirror);

// The service zone offered for the selected submap.
struct auto_zone_facts {
  bool submaps_exist = false, submap_selected = false, map_frozen = false;
  bool has_service_points = false, distances_good = false, no_auto_zone = false;
  bool mirror = false;
  bool first_is_starting_beacon = false;
  // The first four members' map positions (none: not placed); the list's size is the
  // submap's member count, or 4 when it has more.
  std::vector<std::optional<tvector_2d>> members;
};
// Four corners (z = 0) kept in single precision; none when the offer is not made.
std::optional<std::vector<tvector_3d>> auto_service_zone(const auto_zone_facts& f);

// The panel buttons; `panel_mode`: 0 none, 1 robot control, 2 skip the test, 3 start the
// robot, 4 the service zone offer.
struct panel_rect {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool empty() const { return left < 0; }
  bool contains(int x, int y) const { return !empty() && x >= left && x < right && y >= top && y < bottom; }
};
struct panel_button {
  panel_rect rect;
  std::string text;
  uint32_t fill = 0x00FF00;  // #RRGGBB
  int text_size = 24;
  bool bold = true;
};
struct panel_text {
  std::string text;
  int x = 0, y = 0, size = 24;
};

// The measure of a text at a size (bold or not) on the map canvas.
class panel_text_measure {
 public:
  virtual ~panel_text_measure() = default;
  virtual int width(const std::string& text, int size, bool bold) = 0;
  virtual int height(const std::string& text, int size, bool bold) = 0;
};

struct robot_panels_layout {
  int mode = 0;
  panel_button button1;
  std::optional<panel_button> button2;
  std::optional<panel_text> instruction;  // orange on the map background
};
robot_panels_layout wizard_panel(robot_wizard_step step, int width, panel_text_measure& m);
robot_panels_layout robot_control_panel(int width);
// `below`: the clock block's height when the clock is shown, else 0.
robot_panels_layout auto_zone_offer(int width, int below);

// The robot demonstration's two buttons on the right of the map.
struct demo_panel {
  panel_button start, stop;
};
// Every paint: the context is active only while device 0 is a modem in robot mode 1 or 2;
// then its rectangles and stop flag are set and the buttons returned.
std::optional<demo_panel> robot_demo_panel(tdemo_robot_context& demo, int width, bool robot_mode);

}  // namespace vz
