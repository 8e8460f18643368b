/*
 * Turns device 0's air temperature and Parameter A rows into a speed of sound, a distance scale
 * and an offset. The free functions read through acoustic_rows_link(), whose default object looks
 * the list up again at each call, so no value is cached here. Without a list they use fixed
 * fallbacks and never ask for the rows.
 */
#include "devices/records/acoustics.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {
constexpr int32_t kDefaultAirTemperature = 23;
constexpr double kNominalSpeed = 343;
}  // namespace

const trobots_list* device_list_acoustic_rows::list() const { return list_ ? list_ : robots_list(); }

bool device_list_acoustic_rows::device_list_exists() { return list() != nullptr; }

int32_t device_list_acoustic_rows::air_temperature() {
  const trobots_list* l = list();
  const trobot_vodudoduz_parameters* d = l ? l->device0() : nullptr;
  return d && d->rows.air_temperature ? d->rows.air_temperature->value() : kDefaultAirTemperature;
}

double device_list_acoustic_rows::parameter_a() {
  const trobots_list* l = list();
  const trobot_vodudoduz_parameters* d = l ? l->device0() : nullptr;
  return d && d->rows.parameter_a ? d->rows.parameter_a->value() : 0;
}

modem_acoustic_rows*& acoustic_rows_link() {
  static device_list_acoustic_rows program_list;
  static modem_acoustic_rows* link = &program_list;
  return link;
}

float speed_of_sound() {
  modem_acoustic_rows& rows = *acoustic_rows_link();
  const int32_t t = rows.device_list_exists() ? rows.air_temperature() : kDefaultAirTemperature;
  return float(331.3 + 0.606 * t);
}

float scale_by_speed_of_sound(float x) {
  if (!acoustic_rows_link()->device_list_exists()) return x;
  // At 23 °C the speed is 331.3 + 0.606 · 23 = 345.238 m/s, so x = 10 becomes about 10.065.
  return speed_of_sound() / float(kNominalSpeed) * x;
}

float modem_parameter_a() {
  modem_acoustic_rows& rows = *acoustic_rows_link();
  return rows.device_list_exists() ? float(rows.parameter_a()) : 0.0f;
}

}  // namespace vz
