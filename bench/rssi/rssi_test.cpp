/*
 * Steps a link-strength test and picks the device it follows. start() notes the device's time from
 * reset, tick() samples device 0's RSSI once that time has grown, and passed() judges the lowest
 * sample. The list-backed source keeps the device it took, but looks the list up again for each
 * RSSI read. start() has to succeed before the ticks mean anything.
 */
#include "bench/rssi/rssi_test.h"

#include <algorithm>

#include "devices/checks/check_helpers.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

bool trssi_test::start() {
  if (!devices_.take_test_device()) return false;
  start_time = latest_time = devices_.time_from_reset();
  take_value();
  ticks = 0;
  // Zero is where the running minimum begins, not a reading: samples of -60, -80 and -70 leave
  // -80. With nothing counted it stays 0, which is above the pass limit, so passed() also asks
  // counted().
  worst_rssi = 0;
  ran_to_end = false;
  return true;
}

void trssi_test::take_value() { current_rssi = devices_.device0_rssi(); }

bool trssi_test::tick() {
  ++ticks;
  // The 51st tick ends the run without sampling, so at most 50 values are taken.
  if (ticks > kRssiTestTicks) {
    ran_to_end = true;
    return true;
  }
  latest_time = devices_.time_from_reset();
  // Only what the modem reports after the device answered counts.
  if (counted()) {
    take_value();
    worst_rssi = std::min(worst_rssi, current_rssi);
  }
  return false;
}

bool trssi_test::passed() const {
  // counted() is asked again here: if the device restarted and its time fell from 120 to 3, the
  // run fails despite earlier good samples.
  return ran_to_end && worst_rssi >= kRssiTestPassDbm && counted();
}

namespace {

bool suits(const trobot_vodudoduz_parameters& d) {
  return d.active && !d.sleeping && !dynamic_cast<const trobot_vodudoduz_parameters_robot*>(&d) &&
         checks::is_beacon_or_rovik(d);
}

}  // namespace

trobot_vodudoduz_parameters* rssi_test_device(trobots_list& list) {
  if (list.selected_is_not_robot())
    if (trobot_vodudoduz_parameters* s = list.selected_device(); s && suits(*s)) return s;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) {
    trobot_vodudoduz_parameters* d = list.device_record(a);
    // The lowest suitable address wins. The check for a unit on its own port applies only to this
    // search, not to the selected device above.
    if (d && !is_ext_unit(d) && suits(*d)) return d;
  }
  return nullptr;
}

trobots_list* rssi_list_devices::list() const { return list_ ? list_ : robots_list(); }

bool rssi_list_devices::take_test_device() {
  trobots_list* l = list();
  device_ = l ? rssi_test_device(*l) : nullptr;
  return device_ != nullptr;
}

int32_t rssi_list_devices::time_from_reset() {
  return device_ && device_->rows.time_from_reset ? device_->rows.time_from_reset->device_seconds : 0;
}

int32_t rssi_list_devices::device0_rssi() {
  trobots_list* l = list();
  trobot_vodudoduz_parameters* d0 = l ? l->device0() : nullptr;
  return d0 && d0->rows.rssi ? d0->rows.rssi->value() : 0;
}

}  // namespace vz
