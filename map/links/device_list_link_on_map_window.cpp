#include "map/links/device_list_link_on_map_window.h"

#include <array>
#include <cstring>

#include "devices/defaults/defaults_unit.h"
#include "devices/records/device_record.h"
#include "devices/records/imu_pack_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "map/files/map_load.h"
#include "map/view/polled_positions.h"

namespace vz {

// Device 0's version read is made when missing and moved up, or started.
void device_list_link_on_map_window::restart_modem_version_read() {
  trobots_list* list = list_();
  if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr)
    d0->request<trobot_async_getversion>().start();
}

bool device_list_link_on_map_window::device_is_lost(const trobot_vodudoduz_parameters* device) {
  return device && device->is_lost();
}

void device_list_link_on_map_window::coordinates_pack_imu_answer(const imu_via_modem& imu) {
  static_assert(sizeof(imu_via_modem) == kImuPackRecordSize);
  trobots_list* list = list_();
  if (!list) return;
  std::array<uint8_t, kImuPackRecordSize> bytes;
  std::memcpy(bytes.data(), &imu, bytes.size());
  list->take_pack_imu_record(bytes.data());
}

void device_list_link_on_map_window::cpu_gated_command_done(uint8_t address) {
  if (trobots_list* list = list_()) list->schedule_wake(address);
}

int32_t device_list_link_on_map_window::submap_countdown() { return coordinates_pack_state().hold; }

void device_list_link_on_map_window::set_submap_countdown(int32_t checks) { hold_coordinates_packs(checks); }

void device_list_link_on_map_window::lower_submap_countdown() { lower_coordinates_pack_hold(); }

bool device_list_link_on_map_window::keep_radio_option() { return keep_radio(); }

void device_list_link_on_map_window::run_system_check() {
  if (run_system_check_) run_system_check_();
}

// Everything the modem routed is forgotten with the map it belonged to: the devices come
// back active as the modem finds them again.
void device_list_link_on_map_window::reset_submap_state() {
  if (trobots_list* list = list_()) list->forget_radio_devices();
}

// The unit's caption and button follow its new radio settings, and the bar is laid out
// again for a button whose caption changed width.
void device_list_link_on_map_window::refresh_rhu_unit(trobot_vodudoduz_parameters& device) {
  device.update_button();
  if (trobots_list* list = list_()) list->layout_device_buttons(0, true);
}

// A map reload armed before the erase goes on once the erase has completed, whatever its
// mode: the system check then loads the stored file.
void device_list_link_on_map_window::map_erase_command_done(bool) { map_load().reload_erase_done(); }

}  // namespace vz
