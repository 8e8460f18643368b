// A speed button of the device bar or the robot bar as the device list sees it: where it
// stands, whether it is shown, its caption, hint and colours. The widgets that draw the
// bars read these and report clicks back; nothing here knows a toolkit.
#pragma once

#include <cstdint>
#include <string>

#include "base/util/colors.h"

namespace vz {

struct tbar_button {
  int32_t group = 0;  // the group number the list gave it (address + 1 on the device bar)
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 66;
  int32_t height = 18;
  bool visible = true;
  bool enabled = true;
  bool down = false;
  bool bound = true;  // its click, double click, hover and paint reach its record
  std::string caption;
  std::string hint;
  color_t face = 0xFCF7F4;
  color_t font_colour = 0;
  bool bold = false;

  int32_t right() const { return left + width; }
  int32_t bottom() const { return top + height; }
  // Strictly inside the bounds.
  bool contains(int32_t x, int32_t y) const { return x > left && x < right() && y > top && y < bottom(); }
  void place(int32_t x, int32_t y) {
    left = x;
    top = y;
  }
};

// The panel a bar lays its buttons on.
struct tbar_panel {
  int32_t width = 0;
  int32_t height = 0;
  bool visible = false;
  int32_t page_control_width = 0;   // device bar: the map window's page control beside it
  int32_t page_control_height = 0;  // robot bar: the control placed below the last robot
  int32_t page_control_top = 0;
  int32_t repaints = 0;
};

}  // namespace vz
