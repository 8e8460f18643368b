// Map items of a moving body: a robot's icon item, the main robot item the map view keeps
// at the origin, and the base of the items placed relative to a robot, which follow every
// change of its position and angle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "map/engine/map_object.h"

namespace vz {

class tdrawitem_robot : public tdrawitem_map_object {
 public:
  // A robot at (x, y, 0) with the angle; address -1: no robot record.
  tdrawitem_robot(trobot_map_view* owner, double x, double y, double angle, int32_t robot_address = -1);

  virtual color_t icon_colour() const { return 0x008000; }
  virtual bool is_main() const { return false; }
  // A pixel closer than this (metres) to the robot's position hits it.
  static constexpr double kHitReach = 0.15;
  bool hit(int x, int y) const;

  // Never takes the press; a press on the robot selects its record.
  void mouse_down(int x, int y, int button, bool& taken) override;
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;
  void draw(map_canvas& canvas, int draw_mode) override;

  int32_t robot_address;
};

class tdrawitem_robot_owned;

class tdrawitem_robot_main : public tdrawitem_robot {
 public:
  // The ultrasound sensor is made at (0.15, 0) from the robot and owned by it.
  tdrawitem_robot_main(trobot_map_view* owner, double x, double y, double angle, int32_t robot_address = -1);
  ~tdrawitem_robot_main() override;

  color_t icon_colour() const override { return 0; }
  bool is_main() const override { return true; }
  // The unit on the port: the press goes to the device items (all but the first).
  void mouse_down(int x, int y, int button, bool& taken) override;
  void double_click(int x, int y, bool& taken) override;
  void draw(map_canvas& canvas, int draw_mode) override;
  void set_angle(double angle) override;
  void set_position(const tvector_3d& position) override;

  // An item that follows the robot; it must not outlive the robot.
  void add_owned(tdrawitem_robot_owned* item) { owned_.push_back(item); }
  const std::vector<tdrawitem_robot_owned*>& owned() const { return owned_; }
  tdrawitem_robot_owned* sensor() const { return sensor_; }
  bool flag = false;

 private:
  void follow_all();
  std::vector<tdrawitem_robot_owned*> owned_;
  std::unique_ptr<tdrawitem_robot_owned> sensor_owner_;
  tdrawitem_robot_owned* sensor_ = nullptr;
};

class tdrawitem_robot_owned : public tdrawitem_map_object {
 public:
  tdrawitem_robot_owned(trobot_map_view* owner_view, tdrawitem_robot& owner_robot, const tvector_3d& offset,
                        double angle);

  void set_offset(const tvector_3d& offset);
  const tvector_3d& offset() const { return offset_; }
  tdrawitem_robot& owner_robot() const { return owner_robot_; }
  // Position = the robot's position + the offset; the map is drawn again.
  virtual void follow_owner();
  // What the item draws for its robot; nothing here.
  virtual void paint_for_owner(map_canvas&) {}
  void draw(map_canvas&, int) override {}

  bool follows_owner = true;

 private:
  tdrawitem_robot& owner_robot_;
  tvector_3d offset_;
};

// A range sensor on a robot; how it would show its beam is not settled, so it draws nothing.
class tdrawitem_ultrasound_sensor : public tdrawitem_robot_owned {
 public:
  using tdrawitem_robot_owned::tdrawitem_robot_owned;
  double direction_offset = 0;
  float range = 0;
};

}  // namespace vz
