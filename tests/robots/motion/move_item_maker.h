// A movement item with its kind and values, as the tests of the robot's program build them.
#pragma once

#include "robots/motion/waypoint_language.h"

namespace motion_test {

inline vz::tmove_program_item item_of(uint8_t kind, int32_t v1, int32_t v2 = 0, int32_t v3 = 0,
                                      int32_t button = -1) {
  vz::tmove_program_item i{};
  i.kind = kind;
  vz::value1(i) = v1;
  vz::value2(i) = v2;
  vz::value3(i) = v3;
  vz::button_index(i) = button;
  return i;
}

}  // namespace motion_test
