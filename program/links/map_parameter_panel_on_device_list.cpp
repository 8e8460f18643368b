/*
 * Connects the map window to the parameter panel, turning a device address into its record where
 * the panel needs one.
 */
#include "program/links/map_parameter_panel_on_device_list.h"

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "program/wiring/wiring.h"

namespace vz {

void map_parameter_panel_on_device_list::hold_commit_countdown(int32_t ticks) { vz::hold_commit_countdown(ticks); }

void map_parameter_panel_on_device_list::default_settings(int32_t address) {
  trobots_list* list = robots_list();
  // A null list skips the search, and an address without a record also gives null; either way no
  // action runs.
  if (trobot_vodudoduz_parameters* d = list ? list->find_device_by_address(address) : nullptr) panel_default_action(*d);
}

}  // namespace vz
