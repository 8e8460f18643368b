/*
 * Turns the modem settings found on the device list into the speed of sound, a distance correction
 * and an offset. Each function fetches the row source from the shared links when called, so that
 * source must be set beforehand.
 */
#include "robots/motion/acoustics.h"

#include "devices/records/robots_list.h"
#include "robots/motion/motion_links.h"

namespace vz {

namespace {
constexpr int32_t kDefaultAirTemperature = 23;
constexpr double kNominalSpeed = 343;
}  // namespace

robot_motion_links& motion_links() {
  static robot_motion_links links;
  return links;
}

bool device_list_acoustic_rows::device_list_exists() { return list_ != nullptr; }

int32_t device_list_acoustic_rows::air_temperature() {
  const trobot_vodudoduz_parameters* d = list_ ? list_->device0() : nullptr;
  // A missing device 0 and a missing row both end at the default.
  return d && d->rows.air_temperature ? d->rows.air_temperature->value() : kDefaultAirTemperature;
}

double device_list_acoustic_rows::parameter_a() {
  const trobot_vodudoduz_parameters* d = list_ ? list_->device0() : nullptr;
  return d && d->rows.parameter_a ? d->rows.parameter_a->value() : 0;
}

float speed_of_sound() {
  modem_acoustic_rows& rows = *motion_links().acoustics;
  const int32_t t = rows.device_list_exists() ? rows.air_temperature() : kDefaultAirTemperature;
  return float(331.3 + 0.606 * t);
}

float scale_by_speed_of_sound(float x) {
  if (!motion_links().acoustics->device_list_exists()) return x;
  // At 23 °C the speed is 345.238, so a distance of 100 becomes about 100.65.
  return speed_of_sound() / float(kNominalSpeed) * x;
}

float modem_parameter_a() {
  modem_acoustic_rows& rows = *motion_links().acoustics;
  return rows.device_list_exists() ? float(rows.parameter_a()) : 0.0f;
}

}  // namespace vz
