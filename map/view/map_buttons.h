// The right-hand column of on-map buttons that moves the view: centre on the devices, and
// the two zoom steps, which keep the scale within 1 .. 12800 pixels per metre and grey the
// button at the end of the range.
#pragma once

#include "map/view/drawitems_list.h"

namespace vz {

// A button of the right-hand column: its size, place and picture, and a hover hint shown
// while the pointer is in its last placed rectangle.
class right_column_button : public tdrawitem_sprite {
 public:
  right_column_button(trobot_map_view* owner, int height, int32_t anchor_y, map_picture picture, int hint_id,
                      const char* hint);
  void hover(int x, int y, uint32_t shift_state, bool& handled) override;

 private:
  int hint_id_;
  const char* hint_;
};

class tdrawitem_center_map : public right_column_button {
 public:
  explicit tdrawitem_center_map(trobot_map_view* owner);
  void click(bool& pressed, int x, int y) override;
};

constexpr double kMinScale = 1;
constexpr double kMaxScale = 12800;
constexpr double kZoomFactor = 1.15;
constexpr double kFineZoomFactor = 1.03;

class tdrawitem_plus_scale : public right_column_button {
 public:
  explicit tdrawitem_plus_scale(trobot_map_view* owner);
  void click(bool& pressed, int x, int y) override;
};

class tdrawitem_minus_scale : public right_column_button {
 public:
  explicit tdrawitem_minus_scale(trobot_map_view* owner);
  void click(bool& pressed, int x, int y) override;
};

}  // namespace vz
