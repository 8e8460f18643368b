// A robot's simple movement program as the robot control window keeps it: ten alternative
// paths (each its text, its items and two flags), the points bound to the robot's buttons,
// and the button indicators. One per robot record, from its first use until exit. The
// window is reached through motion_links().window. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/device_helpers/move_program_item.h"
#include "devices/requests/control_requests.h"

namespace vz {

class tmovement_program;

// Every sender of a movement command starts from a cleared record.
void clear_movement_command(movement_control_command& command);

// The first waypoint of the items standing at (x, y) centimetres; a zeroed item and false
// when none does.
bool find_waypoint_at(const std::vector<tmove_program_item>& items, int32_t x, int32_t y, tmove_program_item& item);

struct trobot_button_entry {
  void* control = nullptr;  // the indicator the window shows
  uint8_t has_point = 0;
  int32_t x = -1, y = -1;   // whole centimetres
  uint32_t colour = 0;      // 0xBBGGRR
};

class trobot_buttons {
 public:
  explicit trobot_buttons(tmovement_program* owner) : owner(owner) {}
  // Each entry takes the button point of its position, or none (x = y = -1).
  void refresh();
  void set_state(size_t index, bool has_point, int32_t x, int32_t y);
  void clear_points();
  // Odd indicator numbers are blue, even ones green; light when the button has a point.
  static uint32_t colour_of(size_t index, bool has_point);

  tmovement_program* owner;
  std::vector<trobot_button_entry> entries;
};

class trobot_move_points {
 public:
  explicit trobot_move_points(tmovement_program* owner) : owner(owner) {}
  // Replaces the point of the same button index, or appends it; then the indicators follow.
  void put_button_point(const tmove_program_item& item);
  // The first point at (x, y); a zeroed item and false when none stands there.
  bool find_point_at(int32_t x, int32_t y, tmove_program_item& item) const;
  // Moves the first point of the button; false (and nothing changed) when there is none.
  bool move_button_point(int32_t new_x, int32_t new_y, int32_t button, int32_t& old_x, int32_t& old_y);
  void clear() { points.clear(); }

  tmovement_program* owner;
  std::vector<tmove_program_item> points;  // kind 6, at most one per button index
};

class tmovement_path {
 public:
  void store_from_window();
  void show_in_window() const;
  // Appends a copy and its line: "Return" for kind 5, the point text for kind 6, "Run
  // forever" for kind 10 with value 1, the item text otherwise; an empty text adds no line.
  void append_item(const tmove_program_item& item);

  std::vector<std::string> lines;
  uint8_t has_return = 0;
  uint8_t run_forever = 0;
  std::vector<tmove_program_item> items;
};

class tmovement_path_list {
 public:
  static constexpr size_t kPathCount = 10;

  tmovement_path* current_path();
  void store_current();
  // Stores the shown path and shows the chosen one; the current index or one beyond the
  // list changes nothing.
  void select(size_t index);
  void reset();

  uint8_t selected = 0;
  std::array<tmovement_path, kPathCount> paths;
};

class tmovement_program {
 public:
  tmovement_program() : buttons(this), move_points(this) {}
  tmovement_program(const tmovement_program&) = delete;
  tmovement_program& operator=(const tmovement_program&) = delete;

  void bind_to_window();
  // A program read back from the robot fills the first path, whichever is selected.
  void append_robot_item(const tmove_program_item& item);
  void clear();

  trobot_buttons buttons;
  trobot_move_points move_points;
  tmovement_path_list paths;
};

// The program of a robot address 1..255, created on its first use and kept until exit;
// nullptr outside that range. `existing_movement_program` creates nothing.
tmovement_program* movement_program_of(int32_t robot_address);
tmovement_program* existing_movement_program(int32_t robot_address);

}  // namespace vz
