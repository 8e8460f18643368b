/*
 * Keeps one movement program for each robot address and carries its paths between memory and the
 * control window. Switching paths first saves what the window shows and then displays the chosen
 * path. Items read back from the robot go into the first path, and those bound to a button also go
 * into the button points, from which the indicators are refreshed.
 */
#include "robots/motion/movement_program.h"

#include <cstring>

#include "base/util/colors.h"
#include "robots/motion/motion_links.h"
#include "robots/motion/waypoint_language.h"

namespace vz {

namespace {

constexpr uint32_t kLightBlue = 0xFFE006, kLightGreen = 0x30FF30;

// Lowers the window's updating flag however the setting ends.
class updating_guard {
 public:
  explicit updating_guard(movement_window_link& w) : w_(w) { w_.set_updating(true); }
  ~updating_guard() { w_.set_updating(false); }
  updating_guard(const updating_guard&) = delete;
  updating_guard& operator=(const updating_guard&) = delete;

 private:
  movement_window_link& w_;
};

}  // namespace

void clear_movement_command(movement_control_command& command) { std::memset(&command, 0, sizeof command); }

// ---- Button indicators ----

uint32_t trobot_buttons::colour_of(size_t index, bool has_point) {
  // The indicator number is index + 1, so index 0 counts as odd and is blue, index 1 is green.
  const bool odd = (index + 1) % 2 == 1;
  if (odd) return has_point ? kLightBlue : kColourBlue;
  return has_point ? kLightGreen : kColourGreen;
}

void trobot_buttons::set_state(size_t index, bool has_point, int32_t x, int32_t y) {
  if (index >= entries.size()) return;
  trobot_button_entry& e = entries[index];
  e.has_point = has_point ? 1 : 0;
  e.x = x;
  e.y = y;
  e.colour = colour_of(index, has_point);
}

// Rebuilds each entry from the point list, so an entry whose point has gone falls back to none. A
// point whose button index has no entry is shown nowhere.
void trobot_buttons::refresh() {
  for (size_t i = 0; i < entries.size(); ++i) {
    const tmove_program_item* found = nullptr;
    for (const tmove_program_item& p : owner->move_points.points)
      if (button_index(p) == int32_t(i)) {
        found = &p;
        break;
      }
    if (found)
      set_state(i, true, value1(*found), value2(*found));
    else
      set_state(i, false, -1, -1);
  }
}

void trobot_buttons::clear_points() {
  for (trobot_button_entry& e : entries) e.has_point = 0;
}

// ---- Button points ----

void trobot_move_points::put_button_point(const tmove_program_item& item) {
  bool replaced = false;
  for (tmove_program_item& p : points)
    if (button_index(p) == button_index(item)) {
      // Replacing in place keeps the list at one point per button and leaves the order of the
      // others unchanged.
      p = item;
      replaced = true;
      break;
    }
  if (!replaced) points.push_back(item);
  if (owner) owner->buttons.refresh();
}

// The match is exact, without tolerance, and items of other kinds are passed over.
bool find_waypoint_at(const std::vector<tmove_program_item>& items, int32_t x, int32_t y, tmove_program_item& item) {
  for (const tmove_program_item& p : items)
    if (p.kind == kMovePoint && p.x == x && p.y == y) {
      item = p;
      return true;
    }
  item = tmove_program_item{};
  return false;
}

bool trobot_move_points::find_point_at(int32_t x, int32_t y, tmove_program_item& item) const {
  return find_waypoint_at(points, x, y, item);
}

// The old position is handed back through old_x and old_y, which stay untouched when the result is
// false. The indicators are not refreshed here.
bool trobot_move_points::move_button_point(int32_t new_x, int32_t new_y, int32_t button, int32_t& old_x,
                                           int32_t& old_y) {
  for (tmove_program_item& p : points)
    if (p.kind == kMovePoint && button_index(p) == button) {
      old_x = value1(p);
      old_y = value2(p);
      value1(p) = new_x;
      value2(p) = new_y;
      return true;
    }
  return false;
}

// ---- Paths ----

void tmovement_path::store_from_window() {
  movement_window_link& w = *motion_links().window;
  lines = w.memo_lines();
  run_forever = w.run_forever_checked() ? 1 : 0;
  items = w.waypoint_items();
}

void tmovement_path::show_in_window() const {
  movement_window_link& w = *motion_links().window;
  w.set_memo_lines(lines);
  // The guard covers only the box; it is lowered when the function returns, even by an exception.
  updating_guard quiet(w);
  w.set_run_forever_checked(run_forever != 0);
}

void tmovement_path::append_item(const tmove_program_item& item) {
  // Taken before the item is added, so the first item has index 0 and a point there reads "W01".
  const int32_t index = int32_t(items.size());
  items.push_back(item);
  std::string text;
  switch (item.kind) {
    case kMoveReturn:
      has_return = 1;
      text = "Return";
      break;
    case kMovePoint:
      text = waypoint_point_text(item, index);
      break;
    case kMoveG:
      if (value1(item) == 1) {
        run_forever = 1;
        text = "Run forever";
      }
      break;
    default:
      text = waypoint_item_text(item);
  }
  if (!text.empty()) lines.push_back(text);
}

tmovement_path* tmovement_path_list::current_path() { return selected < paths.size() ? &paths[selected] : nullptr; }

void tmovement_path_list::store_current() {
  if (tmovement_path* p = current_path()) p->store_from_window();
}

void tmovement_path_list::select(size_t index) {
  if (index == selected || index >= paths.size()) return;
  // Must run before selected changes: otherwise the window's text would be stored into the path
  // being opened.
  store_current();
  selected = uint8_t(index);
  paths[index].show_in_window();
}

// Only the stored paths are emptied; the window keeps its text until a path is shown in it.
void tmovement_path_list::reset() {
  for (tmovement_path& p : paths) {
    p.items.clear();
    p.lines.clear();
    p.has_return = 0;
    p.run_forever = 0;
  }
  selected = 0;
}

// ---- The program ----

void tmovement_program::bind_to_window() {
  buttons.entries.clear();
  buttons.refresh();
  if (tmovement_path* p = paths.current_path()) p->show_in_window();
}

void tmovement_program::append_robot_item(const tmove_program_item& item) {
  paths.paths[0].append_item(item);
  const int32_t b = button_index(item);
  // Items with button index 0 or below stay out of the button points, among them the closing
  // run-forever item that read_waypoint_program builds with index 0.
  if (b >= 1) {
    if (size_t(b) < buttons.entries.size()) buttons.entries[size_t(b)].has_point = 1;
    move_points.put_button_point(item);
  }
}

void tmovement_program::clear() {
  paths.reset();
  buttons.clear_points();
  move_points.clear();
}

namespace {
constexpr int32_t kRobotAddressCount = 255;
// The address itself is the index, which is why there is one slot more than addresses and slot 0
// stays empty.
std::array<std::unique_ptr<tmovement_program>, kRobotAddressCount + 1>& robot_programs() {
  static std::array<std::unique_ptr<tmovement_program>, kRobotAddressCount + 1> programs;
  return programs;
}
}  // namespace

tmovement_program* existing_movement_program(int32_t robot_address) {
  if (robot_address < 1 || robot_address > kRobotAddressCount) return nullptr;
  return robot_programs()[size_t(robot_address)].get();
}

tmovement_program* movement_program_of(int32_t robot_address) {
  if (robot_address < 1 || robot_address > kRobotAddressCount) return nullptr;
  auto& slot = robot_programs()[size_t(robot_address)];
  // The program lives on the heap and its slot is not emptied again, so the pointers handed out,
  // and the owner pointers inside the program, stay valid until exit.
  if (!slot) slot = std::make_unique<tmovement_program>();
  return slot.get();
}

}  // namespace vz
