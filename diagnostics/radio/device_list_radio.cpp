/*
 * Answers the radio windows' questions from the live device list and passes their commands on.
 * Nothing is kept between calls: each one looks the list up again, so a changed selection counts
 * at once, and a missing list or device gives a neutral answer. Test emissions and scans go to the
 * selected unit; the activity, identification and profile calls concern device 0.
 */
#include "diagnostics/radio/device_list_radio.h"

#include "devices/blocks/control_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/system_profile.h"
#include "devices/defaults/system_profiles.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/radio/test_emission.h"
#include "tessaro.h"

namespace vz {

namespace {

trobot_vodudoduz_parameters* target() {
  trobots_list* list = robots_list();
  if (!list || !list->selected_is_not_robot()) return nullptr;
  return list->selected_device();
}

trobot_vodudoduz_parameters* device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

}  // namespace

bool device_list_radio::list_exists() { return robots_list() != nullptr; }

bool device_list_radio::has_target() { return target() != nullptr; }

// Gives 0 without a target, which the value alone does not mark as missing; has_target() does.
uint8_t device_list_radio::target_address() {
  const trobot_vodudoduz_parameters* d = target();
  return d ? d->request_address() : 0;
}

// Without a band, frequency_guard::check() accepts whatever frequency is entered.
std::optional<radio_band> device_list_radio::target_band() {
  const trobot_vodudoduz_parameters* d = target();
  const tsystem_profile* p = d ? selected_system_profile(*d) : nullptr;
  if (!p) return std::nullopt;
  return radio_band{p->freq_min, p->freq_max};
}

bool device_list_radio::device0_active() {
  const trobot_vodudoduz_parameters* d = device0();
  return d && d->active;
}

bool device_list_radio::device0_is_hubrex() {
  const trobot_vodudoduz_parameters* d = device0();
  return d && device_type_is_hubrex(d->type_code) != 0;
}

// A missing device 0 counts as pending, so nobody takes its identification for finished.
bool device_list_radio::device0_identification_pending() {
  const trobot_vodudoduz_parameters* d = device0();
  return !d || d->identification_reads_pending();
}

bool device_list_radio::send_test_emission(const test_emission& emission) {
  trobot_vodudoduz_parameters* d = target();
  // The qualification is needed: inside the class the plain name finds this member and hides the
  // free function.
  return d && vz::send_test_emission(*d, emission);
}

bool device_list_radio::send_radio_scan(float frequency_mhz, uint8_t mode) {
  trobot_vodudoduz_parameters* d = target();
  return d && vz::send_radio_scan(*d, frequency_mhz, mode);
}

std::vector<std::string> device_list_radio::device0_profile_captions() {
  std::vector<std::string> out;
  const trobot_vodudoduz_parameters* d = device0();
  const tvodudoduz_parameter_enum* row = d ? d->rows.radio_profile : nullptr;
  // A caption's position in the result is the entry number that choose_device0_profile() takes.
  if (!row || !row->values) return out;
  for (int32_t i = 0; i < row->entry_count(); ++i) out.push_back(row->values->caption(i));
  return out;
}

void device_list_radio::choose_device0_profile(int32_t entry) {
  trobot_vodudoduz_parameters* d = device0();
  tvodudoduz_parameter_enum* row = d ? d->rows.radio_profile : nullptr;
  if (!row) return;
  row->set_value(entry);
  // As the operator's choice in the panel: its write countdown starts.
  row->set_modified_as(true, true);
  // The row must hold the new entry by now; the control block goes out before the command that
  // applies the profile.
  write_control_params(*d);
  send_misc_37(*d, false);
}

bool device_list_radio::device0_default_settings() {
  trobot_vodudoduz_parameters* d = device0();
  return d && radio_links().program->default_settings(*d);
}

}  // namespace vz
