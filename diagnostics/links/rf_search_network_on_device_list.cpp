/*
 * Serves the device search from the device list and drives the modem, which is device 0 of that
 * list. Each method fetches the list through list(), so a missing list or modem gives an empty
 * answer or no command. A search can load a scan profile through apply_scan_profile(), which also
 * sends it to the modem, and then ask for addresses with send_rf_scan() and check them with
 * device_found().
 */
#include "diagnostics/links/rf_search_network_on_device_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/data_folders.h"
#include "devices/blocks/rf_search_commands.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/system_profiles.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

trobots_list* rf_search_network_on_device_list::list() const { return list_ ? list_ : robots_list(); }

bool rf_search_network_on_device_list::list_exists() { return list() != nullptr; }

search_modem rf_search_network_on_device_list::device0() {
  search_modem m;
  const trobots_list* l = list();
  const trobot_vodudoduz_parameters* d0 = l ? l->device0() : nullptr;
  // A default search_modem is returned here, as exists is set only below.
  if (!d0) return m;
  m.exists = true;
  m.type_code = d0->type_code;
  m.is_modem = device_type_is_modem(uint8_t(d0->type_code)) != 0;
  m.firmware_version = d0->firmware_version_number();
  return m;
}

bool rf_search_network_on_device_list::device_found(int32_t address) {
  trobots_list* l = list();
  // The range is checked before the cast to a byte: 256 would otherwise wrap to 0 and report on
  // the device at address 0.
  if (!l || address < 0 || address > 255) return false;
  const trobot_vodudoduz_parameters* d = l->find_device_by_address(uint8_t(address));
  return d && d->active;
}

std::string rf_search_network_on_device_list::apply_scan_profile(const std::string& path) {
  tsystem_profiles* profiles = system_profiles();
  if (!profiles) return {};
  // The slot is a reference to the shared general profile, so loading the file overwrites that
  // profile for its other users too.
  tsystem_profile& slot = profiles->general();
  slot.load_scan_profile(path, defaults_settings(), vz::profiles_folder());
  trobots_list* l = list();
  // Sent only after the load, so that the modem gets the new values. Without device 0 the profile
  // stays loaded and its name is still returned.
  if (trobot_vodudoduz_parameters* d0 = l ? l->device0() : nullptr) send_temporary_scan_profile(*d0);
  return slot.name;
}

void rf_search_network_on_device_list::send_rf_scan(uint8_t searched_address, int32_t offset, uint8_t flag, uint32_t dwell_ms) {
  trobots_list* l = list();
  if (trobot_vodudoduz_parameters* d0 = l ? l->device0() : nullptr)
    send_rf_scan_command(*d0, searched_address, offset, flag, dwell_ms);
}

std::string rf_search_network_on_device_list::profiles_folder() { return vz::profiles_folder(); }

}  // namespace vz
