// Three small items of the map view: the axes the operator is defining while choosing the
// beacons of the map's coordinate system, a bounded set of text labels at world points for
// diagnostics, and the round obstacles the obstacles window places on the map.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/state/stand_ins.h"
#include "map/engine/map_object.h"

namespace vz {

// The map window's choice of the coordinate system's beacons.
class axis_setup_source {
 public:
  virtual ~axis_setup_source() = default;
  // 0 idle, 1 waiting for the origin beacon, 2 for the X-axis beacon, 3 for the side of Y.
  virtual int state() = 0;
  virtual int origin_address() = 0;
  virtual int x_axis_address() = 0;
  // The map position of the device's item; false without one.
  virtual bool device_position(int address, tvector_3d& out) = 0;
};

class axis_setup_source_stand_in : public axis_setup_source, public stand_in {
 public:
  axis_setup_source_stand_in() : stand_in("axis set-up -> map window") {}
  int state() override { return 0; }
  int origin_address() override { return -1; }
  int x_axis_address() override { return -1; }
  bool device_position(int, tvector_3d&) override { return false; }
};

constexpr int kAxisSetupSide = 3;

class tdrawitem_axis_setup : public tdrawitem_map_object {
 public:
  tdrawitem_axis_setup(trobot_map_view* owner, axis_setup_source& source);
  // The mouse position in panel pixels; the map window writes it on every move in state 3.
  double pointer_x = 0, pointer_y = 0;
  void draw(map_canvas& canvas, int draw_mode) override;

 private:
  axis_setup_source& source_;
};

class tdrawitem_dbg_draw : public tdrawitem_map_object {
 public:
  static constexpr int kMaxLabels = 256;
  static constexpr size_t kMaxText = 255;
  explicit tdrawitem_dbg_draw(trobot_map_view* owner);
  void clear() { count_ = 0; }
  // False when all 256 places are taken; a longer text is cut to 255 characters.
  bool add_label(const std::string& text, const tvector_3d& position, color_t colour);
  int count() const { return count_; }
  void draw(map_canvas& canvas, int draw_mode) override;

 private:
  std::array<std::string, kMaxLabels> texts_;
  std::array<tvector_3d, kMaxLabels> positions_{};
  std::array<color_t, kMaxLabels> colours_{};
  int count_ = 0;
};

class tdrawitem_obstacle_round : public tdrawitem_map_object {
 public:
  tdrawitem_obstacle_round(trobot_map_view* owner, double x, double y, double radius);
  void draw(map_canvas& canvas, int draw_mode) override;
  double radius;
  color_t colour = 0;
};

// The obstacles window as the obstacles set reads it.
class obstacles_window {
 public:
  virtual ~obstacles_window() = default;
  virtual bool exists() = 0;
  virtual int selected_index() = 0;
};

class obstacles_window_stand_in : public obstacles_window, public stand_in {
 public:
  obstacles_window_stand_in() : stand_in("obstacles on the map -> obstacles window") {}
  bool exists() override { return false; }
  int selected_index() override { return -1; }
};

class tdrawitem_obstacles_round : public tdrawitem_map_object {
 public:
  tdrawitem_obstacles_round(trobot_map_view* owner, obstacles_window& window);
  void add_obstacle(double x, double y, double radius);
  void set_obstacle_radius(int index, double radius);
  void remove_obstacle(int index);
  void remove_all_obstacles() { obstacles_.clear(); }
  int count() const { return int(obstacles_.size()); }
  const tdrawitem_obstacle_round* obstacle(int index) const;
  // Only while the obstacles window exists; the window's selected obstacle in grey.
  void draw(map_canvas& canvas, int draw_mode) override;

 private:
  obstacles_window& window_;
  std::vector<std::unique_ptr<tdrawitem_obstacle_round>> obstacles_;
};

}  // namespace vz
