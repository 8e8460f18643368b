// A robot's route drawn on the map as a list of waypoints: Shift+click adds one (on the
// segment under the mouse when there is one), a press picks one up and the release puts it
// down (with Ctrl the whole route moves with it), Shift+click on a waypoint deletes it, a
// right press opens the waypoint menu, Ctrl+wheel turns a directed waypoint. The list is the
// robot window's waypoint program; every edit tells the robot window, which rebuilds the
// program text and uploads the route.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/device_helpers/move_program_item.h"
#include "base/state/stand_ins.h"
#include "map/engine/map_object.h"
#include "map/engine/map_view_transform.h"

namespace vz {

// The robot window's selection as the map draws it.
struct waypoint_selection {
  int index = -1;
  double x = 0, y = 0;  // metres
  bool blink_on = false;
};

// What the waypoint editor needs of the robot window, the map window and the device list.
class waypoint_route_links {
 public:
  virtual ~waypoint_route_links() = default;
  virtual bool robot_window_exists() = 0;
  // Waypoints are shown, device 0 is an active modem and robots are not hidden.
  virtual bool route_editable() = 0;
  // The global freeze of zones and path.
  virtual bool frozen() = 0;
  virtual bool shift_pressed() = 0;
  virtual bool ctrl_pressed() = 0;
  // The robot window's snap box.
  virtual bool snap_to_grid() = 0;
  virtual void show_notice(const std::string& text, int seconds, color_t colour, int size) = 0;
  // The submap and the solid-map item are deselected.
  virtual void deselect_submap() = 0;
  // The map window's popup mode 2: the waypoint menu for the index.
  virtual void open_waypoint_popup(int index) = 0;
  virtual void refresh_robot_window() = 0;
  // The robot window's selection takes the waypoint, blinking, marked as chosen on the map.
  virtual void select_waypoint(int index, double x, double y) = 0;
  virtual waypoint_selection selection() = 0;
  // The robot window rebuilds the program text of its robot.
  virtual void show_program(int flag) = 0;
  // The route goes to the robot 3 s after the last edit, or at once.
  virtual void schedule_path_upload() = 0;
  virtual void upload_program() = 0;
  // The state history: a snapshot now, or the next one held back a second.
  virtual void record_path_snapshot() = 0;
  virtual void delay_next_snapshot() = 0;
  // The robot window's current path runs in a loop.
  virtual bool path_loops() = 0;
  // The mouse in panel pixels.
  virtual bool mouse_position(int& x, int& y) = 0;
  // The waypoints of the routes of the other awake robots (not the robot window's, not the
  // selected device), each in program order.
  virtual std::vector<std::vector<tvector_3d>> other_routes() = 0;
  // The robot window's current path holds a point at this centimetre position with a
  // marker number of 0 or more.
  virtual bool path_marker_at(int x_cm, int y_cm, int& link) = 0;
  // The robot demo is shown; stopped, and whether its robot stands at the start point.
  virtual bool demo_shown(bool& stopped, bool& at_start) = 0;
  // The robot window saves its current program to a file the operator chooses.
  virtual void save_path() = 0;
};

class waypoint_route_links_stand_in : public waypoint_route_links, public stand_in {
 public:
  waypoint_route_links_stand_in() : stand_in("waypoint editor -> robot window") {}
  // For links that answer a part themselves and name what still stands in.
  explicit waypoint_route_links_stand_in(std::string name) : stand_in(std::move(name)) {}
  bool robot_window_exists() override { return false; }
  bool route_editable() override { return false; }
  bool frozen() override { return false; }
  bool shift_pressed() override { return false; }
  bool ctrl_pressed() override { return false; }
  bool snap_to_grid() override { return false; }
  void show_notice(const std::string&, int, color_t, int) override {}
  void deselect_submap() override {}
  void open_waypoint_popup(int) override {}
  void refresh_robot_window() override {}
  void select_waypoint(int, double, double) override {}
  waypoint_selection selection() override { return {}; }
  void show_program(int) override {}
  void schedule_path_upload() override {}
  void upload_program() override {}
  void record_path_snapshot() override {}
  void delay_next_snapshot() override {}
  bool path_loops() override { return false; }
  bool mouse_position(int&, int&) override { return false; }
  std::vector<std::vector<tvector_3d>> other_routes() override { return {}; }
  bool path_marker_at(int, int, int&) override { return false; }
  bool demo_shown(bool&, bool&) override { return false; }
  void save_path() override {}
};

// The codes a robot read at a waypoint: whether it read them correctly, and the texts.
struct waypoint_qr_result {
  bool read_ok = false;
  std::vector<std::string> texts;
};

class tdrawitem_move_points : public tdrawitem_map_object {
 public:
  // Variant 1 draws the route in grey.
  tdrawitem_move_points(trobot_map_view* owner, const taffine_transform_map_view& view, waypoint_route_links& links,
                        int variant = 0);

  // None when the index is out of range.
  tmove_program_item* point_at(int index);
  void append_record(const tmove_program_item& item, bool notify);
  void clear_points(bool notify);
  void delete_point(int index);
  void insert_waypoint(double x, double y, double z);
  void drag_selected(const tvector_3d& p);
  void start_from_next();
  void start_from_last();
  void reverse();
  // 1 when a waypoint lies within 9 pixels of the screen point, else -1.
  int waypoint_near(int x, int y) const;
  // A press at a map point: 0 left, 1 right. The map view's dispatch gives panel pixels; the
  // editor never takes the press.
  void mouse_down_at(const tvector_3d& p, int button);
  void mouse_down(int x, int y, int button, bool& taken) override;
  // Ctrl+wheel turns the chosen directed waypoint by 2 degrees a step.
  bool wheel(int delta) override;
  void draw(map_canvas& canvas, int draw_mode) override;
  // Waypoint edit mode is on.
  bool editing() const;
  waypoint_route_links& links() { return links_; }

  std::vector<tmove_program_item> points;
  int current_index = -1;
  bool current_matched = false;
  int dragged_index = -1;
  int insert_after_a = -1, insert_after_b = -1;
  int variant;
  // One entry per record; the robot payloads fill them.
  std::vector<waypoint_qr_result> qr_results;

 private:
  int index_near(const tvector_3d& p) const;
  tvector_3d position_of(const tmove_program_item& item) const;
  void select(int index);
  bool refuse_frozen();
  void rotate_to_first(int index);

  const taffine_transform_map_view& view_;
  waypoint_route_links& links_;
};

// A robot's path segment as the robot reports it, in metres.
struct odometry_segment {
  tvector_3d start, end;
};

// The robot window's dead-reckoning frame and whether any robot is on the air.
class odometry_preview_links {
 public:
  virtual ~odometry_preview_links() = default;
  virtual bool any_robot_active() = 0;
  // The odometry origin: x and y in centimetres, the angle in degrees.
  virtual void odometry_origin(double& x_cm, double& y_cm, double& angle_deg) = 0;
};

class odometry_preview_links_stand_in : public odometry_preview_links, public stand_in {
 public:
  odometry_preview_links_stand_in() : stand_in("odometry preview -> robot window") {}
  bool any_robot_active() override { return false; }
  void odometry_origin(double& x, double& y, double& a) override { x = y = a = 0; }
};

// The robot window's program as dead-reckoned by it (the moves of kinds 11 and 13) and the
// path segments a robot reports.
class tdrawitem_move_points_odo : public tdrawitem_map_object {
 public:
  tdrawitem_move_points_odo(trobot_map_view* owner, odometry_preview_links& links);
  void clear_program();
  void append_program_record(const tmove_program_item& item) { program_points.push_back(item); }
  // A robot payload's segments; taken only while the last ones were drawn. Answers whether
  // they were taken.
  bool offer_segments(const std::vector<odometry_segment>& segments);
  // A program run from its start: the segments drawn so far are dropped at the next frame.
  void program_started();
  void draw(map_canvas& canvas, int draw_mode) override;

  std::vector<tmove_program_item> program_points;
  std::vector<odometry_segment> segments, incoming_segments;
  bool incoming_ready = false;

 private:
  odometry_preview_links& links_;
};

}  // namespace vz
