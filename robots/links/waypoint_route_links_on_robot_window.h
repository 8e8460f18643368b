// The map's waypoint editor and the robot's dead-reckoned program as they reach the robot
// control window, the map window and the device list: whether the route may be edited,
// the freeze of zones and path, the window's program text, upload and selection, the
// routes of the other robots and the markers of the shown robot's path, the robot demo, and
// the odometry origin the preview is drawn from.
#pragma once

#include "map/editors/move_points.h"

namespace vz {

class Trobot_odo_form;
class Tvodudoduz_graph_form;
class robot_program_area;
class trobot_map_view;

class waypoint_route_links_on_robot_window final : public waypoint_route_links,
                                                   public odometry_preview_links {
 public:
  // The robot window and its program area are looked up at every call: the window is
  // made after the map's links are set and may be gone before them.
  waypoint_route_links_on_robot_window(Trobot_odo_form* (*window)(), robot_program_area* (*program)())
      : window_(window), program_(program) {}

  Tvodudoduz_graph_form* form = nullptr;
  trobot_map_view* view = nullptr;

  // ---- waypoint_route_links ----
  bool robot_window_exists() override;
  bool route_editable() override;
  bool frozen() override;
  bool shift_pressed() override;
  bool ctrl_pressed() override;
  bool snap_to_grid() override;
  void show_notice(const std::string& text, int seconds, color_t colour, int size) override;
  void deselect_submap() override;
  void open_waypoint_popup(int index) override;
  void refresh_robot_window() override;
  void select_waypoint(int index, double x, double y) override;
  waypoint_selection selection() override;
  void show_program(int flag) override;
  void schedule_path_upload() override;
  void upload_program() override;
  void record_path_snapshot() override;
  void delay_next_snapshot() override;
  bool path_loops() override;
  bool mouse_position(int& x, int& y) override;
  std::vector<std::vector<tvector_3d>> other_routes() override;
  bool path_marker_at(int x_cm, int y_cm, int& link) override;
  bool demo_shown(bool& stopped, bool& at_start) override;
  void save_path() override;

  // ---- odometry_preview_links ----
  bool any_robot_active() override;
  void odometry_origin(double& x_cm, double& y_cm, double& angle_deg) override;

 private:
  Trobot_odo_form* (*window_)();
  robot_program_area* (*program_)();
};

}  // namespace vz
