/*
 * Turns a device record into the facts the distance table needs, and lends the table the shared
 * pair filters and the local clock.
 */
#include "map/links/range_matrix_devices_on_device_list.h"

#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/date_time.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/pair_distance_filters.h"

namespace vz {

// The transmitter flag is ignored, so an address gets the same answer in either role.
range_device_info range_matrix_devices_on_device_list::device_info(uint8_t address, bool) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device(address) : nullptr;
  if (!d) return {};
  const tdevice_rows& r = d->rows;
  // The table only tells 45 kHz from the rest: the nearest whole kilohertz will do.
  const int32_t hz = r.ultrasound_frequency ? r.ultrasound_frequency->value() : 0;
  // Missing rows fall back to filter off, a window of 1 and 0 Hz. The frequency is rounded to
  // whole kilohertz: 45200 gives 45.2, then 45, then 45000, and 44600 also ends at 45000.
  return {.found = true,
          .active = d->active,
          .sleeping = d->sleeping,
          .is_rovik = device_type_is_rovik(d->type_code) != 0,
          .is_lumetor = device_type_is_gravik_lumetor(d->type_code),
          .filter_on = r.abs_calibration_on && r.abs_calibration_on->value() != 0,
          .filter_window = r.distance_sliding_window ? r.distance_sliding_window->value() : 1,
          .frequency_hz = int32_t(std::lround(hz / 1000.0)) * 1000};
}

// The filters are one shared set, so a result can depend on distances passed in earlier.
float range_matrix_devices_on_device_list::filter_distance(float d, uint8_t tx, uint8_t rx, int32_t window) {
  return main_pair_distance_filters().add(d, tx, rx, window);
}

double range_matrix_devices_on_device_list::now_days() { return now_local_days(); }

}  // namespace vz
