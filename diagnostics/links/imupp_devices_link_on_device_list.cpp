/*
 * Builds the log's view of the devices from two sources: the device record, which may be absent,
 * and a flag table held here and indexed by the low byte of the address. The flags do not depend
 * on a record, so they can be set before a device is listed and remain after it leaves the list.
 */
#include "diagnostics/links/imupp_devices_link_on_device_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "devices/records/device_record.h"

namespace vz {

tvector_3d imupp_devices_link_on_device_list::gyro_zero(int32_t address) {
  const trobot_vodudoduz_parameters* d = record(address);
  return d ? tvector_3d{d->gyro_zero[0], d->gyro_zero[1], d->gyro_zero[2]} : tvector_3d{};
}

// Returns the state before the call: false for the first sample after a clear, true for those that
// follow.
bool imupp_devices_link_on_device_list::set_has_samples(int32_t address) {
  flags& f = flags_of(address);
  const bool before = f.has_samples;
  f.has_samples = true;
  return before;
}

std::vector<imupp_device_view> imupp_devices_link_on_device_list::devices() {
  std::vector<imupp_device_view> out;
  if (trobots_list* list = list_())
    list->for_each_device([&](const trobot_vodudoduz_parameters& d) {
      const flags& f = flags_of(d.radio_address);
      const uint32_t code = d.type_code, variant = d.variant;
      // For a lumetor only the low byte of the variant counts: 0x0115 matches, as 0x15 is 21. The
      // view entry below also requires the rovik type.
      const bool imu_build =
          device_is_imu_variant(code, variant) || (device_type_is_lumetor(code) && (variant & 0xFF) == 21);
      // The values are matched by position, so their order must follow the fields of
      // imupp_device_view.
      out.push_back({d.radio_address, is_ext_unit(&d), device_type_is_rovik(code) != 0 && imu_build,
                     f.has_samples, f.sends_imu_data, d.rovik_list_flag, f.search_included});
    });
  return out;
}

bool imupp_devices_link_on_device_list::note_imu_data(int32_t address) {
  flags& f = flags_of(address);
  // Nothing sets this flag back, so an address is news only once in the lifetime of this object.
  const bool news = !f.sends_imu_data;
  f.sends_imu_data = true;
  return news;
}

trobot_vodudoduz_parameters* imupp_devices_link_on_device_list::record(int32_t address) const {
  trobots_list* list = list_();
  return list && address >= 0 && address <= 254 ? list->device_by_address(address) : nullptr;
}

}  // namespace vz
