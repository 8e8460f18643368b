// The super-map's member modems in the device list, and the retranslator mode in which
// one of them stands in for the unit on the main port: the library then relays every
// request through that unit, so the member modem answers as device 0.
#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_settings.h"
#include "devices/links/device_links.h"
#include "devices/params/number_rows.h"
#include "devices/params/specialised_rows.h"
#include "devices/params/text_rows.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr uint8_t kHubrexTypeCode = 46;
constexpr int32_t kSupermapButtonGroup = 1000;

}  // namespace

trobot_vodudoduz_parameters& trobots_list::add_supermap_device(uint32_t cpu_id) {
  const int32_t index = supermap_device_count();
  auto record = std::make_shared<trobot_vodudoduz_parameters>(index + 1, this);
  tbar_button* b = new_bar_button(kSupermapButtonGroup + index);
  b->visible = false;
  set_button_owner(*record, b);
  supermap_modems_.push_back(record);
  record->set_active(true);
  trobot_vodudoduz_parameters::version_answer answer;
  answer.type_code = kHubrexTypeCode;
  record->apply_version_answer(answer, false, false, true);
  // The member's CPU id is all the list knows of it: bytes 0, 2 and 4, low byte first.
  if (tvodudoduz_parameters_cpu_id* row = record->rows.cpu_id) {
    row->cpu_id.fill(0);
    row->cpu_id[0] = uint8_t(cpu_id);
    row->cpu_id[2] = uint8_t(cpu_id >> 8);
    row->cpu_id[4] = uint8_t(cpu_id >> 16);
    row->clear_no_data();
  }
  record->cpu_id = record->rows.cpu_id ? record->rows.cpu_id->cpu_id : record->cpu_id;
  record->update_button();
  return *record;
}

trobot_vodudoduz_parameters* trobots_list::supermap_device(int32_t index) const {
  return index >= 0 && index < supermap_device_count() ? supermap_modems_[size_t(index)].get() : nullptr;
}

bool trobots_list::is_supermap_device(const trobot_vodudoduz_parameters* d) const {
  return d && std::any_of(supermap_modems_.begin(), supermap_modems_.end(),
                          [&](const auto& m) { return m.get() == d; });
}

void trobots_list::supermap_device_telemetry(int32_t index, double volts, uint32_t device_time) {
  trobot_vodudoduz_parameters* d = supermap_device(index);
  if (!d) return;
  if (d->rows.supply_voltage) {
    d->rows.supply_voltage->set_value(volts);
    d->rows.supply_voltage->clear_no_data();
  }
  if (d->rows.time_from_reset) {
    d->rows.time_from_reset->set_device_time(int32_t(device_time));
    d->rows.time_from_reset->clear_no_data();
  }
}

void trobots_list::enter_retranslator_mode() {
  if (saved_main_unit_ || devices_.empty()) return;
  auto at = std::find_if(supermap_modems_.begin(), supermap_modems_.end(),
                         [&](const auto& m) { return m.get() == selected_; });
  if (at == supermap_modems_.end()) return;
  saved_main_unit_ = devices_[0];
  devices_[0] = *at;
  trobot_vodudoduz_parameters& relay = *devices_[0];
  retranslator_saved_address = relay.radio_address;
  relay.radio_address = 0;
  relay.retranslator_mode = true;
  for (auto& d : devices_) d->mark_identification_unread();
  tessaro_force_retranslator_mode(1);
  // The main-port unit is told which member to relay to (its entry in the modem list).
  device_links().map_data->supermap_relay_through_modem(retranslator_saved_address - 1);
}

void trobots_list::leave_retranslator_mode() {
  tessaro_force_retranslator_mode(0);
  if (!saved_main_unit_) return;
  trobot_vodudoduz_parameters& relay = *devices_[0];
  relay.radio_address = retranslator_saved_address;
  relay.retranslator_mode = false;
  devices_[0] = std::move(saved_main_unit_);
  saved_main_unit_.reset();
  devices_[0]->ensure_network_settings().request_supermap_read();
}

}  // namespace vz
