/*
 * Works on the given list, or on the program's list fetched at each call. Calibration goes out
 * through device 0, whatever the address.
 */
#include "diagnostics/links/uwbcal_devices_on_device_list.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/uwbcal/distance_calibration.h"

namespace vz {

trobots_list* uwbcal_devices_on_device_list::list() const { return list_ ? list_ : robots_list(); }

bool uwbcal_devices_on_device_list::send_distance_calibration(int32_t address, int32_t reference, double metres) {
  trobots_list* l = list();
  trobot_vodudoduz_parameters* d0 = l ? l->device0() : nullptr;
  // False without device 0, and then nothing is sent. The vz:: reaches the free function, which
  // this method's name would otherwise hide.
  return d0 && vz::send_distance_calibration(*d0, address, reference, metres);
}

bool uwbcal_devices_on_device_list::device_active(int32_t address) {
  trobots_list* l = list();
  const trobot_vodudoduz_parameters* d = l ? l->device_by_address(address) : nullptr;
  return d && d->active;
}

}  // namespace vz
