// The settings of one submap that the modem tree's rows show and edit: the submap model
// keeps them in each submap, the rows read and write those of the selected submap.
#pragma once

#include <cstdint>

namespace vz {

struct tsubmap_settings {
  int32_t trilat_start = 0;
  int32_t max_range = 10;
  float x_shift = 0;
  float y_shift = 0;
  float z_shift = 0;
  int32_t rotation_centideg = 0;  // 1/100 degree
  double roll = 0;                // the plane orientation, radians
  double pitch = 0;
  double yaw = 0;
  float zone_top = 0;
  float zone_bottom = 0;
  float roviks_height = 1.85f;
  int32_t helper_beacon = 0;
  float helper_deviation = 0.4f;
  int32_t attach_rovik = 0;
  int32_t measure_interval = 5;
  int32_t temperature_source_submap = 0;
};

}  // namespace vz
