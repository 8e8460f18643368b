// The map's popup on a point the right button pressed: a vertex of a zone (mode 1) or a
// waypoint of the robot's route (mode 2). The editor that took the press names itself and
// the point; the menu offers to clear that point or all points of the editor, and for a
// waypoint to make it a directed one, to type its coordinates or to save the robot's program. Plain data and functions; the window shows the menu.
#pragma once

#include <string>
#include <vector>

namespace vz {

class tdrawitem_polygon_points;
class tdrawitem_move_points;
struct tmove_program_item;

enum class point_popup_item : int { clear_point, clear_all_points, directed_waypoint, waypoint_coordinates, save_path };

// Which point the last right press opened the popup on; mode 0 when none did.
struct point_popup_context {
  int mode = 0;
  tdrawitem_polygon_points* zone = nullptr;
  tdrawitem_move_points* route = nullptr;
  int index = -1;
};

point_popup_context vertex_popup(tdrawitem_polygon_points& zone, int index);
point_popup_context waypoint_popup(tdrawitem_move_points& route, int index);
// The waypoint a waypoint popup was opened on; null for a vertex popup or a point gone.
tmove_program_item* point_popup_waypoint(const point_popup_context& c);

struct point_popup_entry {
  point_popup_item item;
  std::string caption;
  bool checkable = false;
  bool checked = false;
};

// The items of the popup, in menu order; none in mode 0 or for a point no longer there.
std::vector<point_popup_entry> point_popup_entries(const point_popup_context& c);

// Runs an item on the point; answers whether the map changed. The coordinates item needs
// the window's dialog and changes nothing here.
bool point_popup_run(const point_popup_context& c, point_popup_item item);

// The coordinates typed for the popup's waypoint, in metres; false when the waypoint is
// gone or a value is no usable number (the waypoint then keeps its place).
bool point_popup_set_coordinates(const point_popup_context& c, double x, double y, double z);

}  // namespace vz
