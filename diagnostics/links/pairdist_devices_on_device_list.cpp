/*
 * Answers the pair window's questions from the device list, the main submaps and the program's
 * helpers. The two device lookups go through the list getter and cope with a missing list or an
 * unknown address by returning an empty answer, while the other methods need no list.
 */
#include "diagnostics/links/pairdist_devices_on_device_list.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "devices/params/text_rows.h"
#include "devices/records/acoustics.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"

namespace vz {

// A null getter is replaced here, so list_ can be called without a check; the list it returns may
// still be null.
pairdist_devices_on_device_list::pairdist_devices_on_device_list(list_getter list) : list_(list ? list : &robots_list) {}

pair_unit pairdist_devices_on_device_list::unit_at(int32_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  // A default pair_unit stands for both no list and no device at this address.
  if (!d) return {};
  return {true, d->active, d->sleeping, device_type_is_modem_or_tarnex(d->type_code),
          uint8_t(d->radio_address)};
}

float pairdist_devices_on_device_list::distance_range_factor() { return main_submaps().distance_range_factor(); }

float pairdist_devices_on_device_list::scale_by_speed_of_sound(float metres) {
  // The vz:: is needed: without it the name would find this method, which would call itself
  // without end.
  return vz::scale_by_speed_of_sound(metres);
}

std::string pairdist_devices_on_device_list::cpu_id_text(uint8_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  // The text is empty when the list, the device or its CPU-id row is absent.
  return d && d->rows.cpu_id ? d->rows.cpu_id->cpu_id_text() : std::string();
}

std::string pairdist_devices_on_device_list::distances_folder() { return vz::distances_folder(); }

std::string pairdist_devices_on_device_list::today_stamp() { return file_stamp_date(); }

}  // namespace vz
