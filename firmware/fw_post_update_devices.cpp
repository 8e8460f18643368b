/*
 * Lets the Default apply and the flash indicator work on the live device list. Each call looks the
 * device up again by its CPU id, so no device pointer is kept while a unit restarts and its record
 * may change. What the apply reads is copied into a plain snapshot, and what it orders goes back
 * to the record found. Messages reuse one list item for each of the two lists.
 */
#include "firmware/fw_post_update_devices.h"

#include <typeinfo>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/type_name.h"
#include "devices/checks/check_links.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "devices/requests/command_requests.h"
#include "firmware/fw_post_update_defaults.h"

namespace vz {

namespace {

constexpr double kDefaultMessageSeconds = 30;
constexpr uint32_t kRedMessage = 0x0000FF;  // 0x00BBGGRR
constexpr int32_t kDefaultLeftSlotKind = 3002;  // next to the flash indicator's slots
constexpr int32_t kDefaultInfoSlotKind = 3003;

}  // namespace

defaults_on_devices::defaults_on_devices(check_window& window, trobots_list* list)
    : window_(window), list_(list), left_(kDefaultLeftSlotKind, 0, false), info_(kDefaultInfoSlotKind, 0, false) {}

trobots_list* defaults_on_devices::list() const { return list_ ? list_ : robots_list(); }

// The device found by the first, stricter lookup wins; the second is asked only when that finds
// none. An empty id or a missing list gives null, which the callers test.
trobot_vodudoduz_parameters* defaults_on_devices::find(const std::string& cpu_id) const {
  trobots_list* l = list();
  if (!l || cpu_id.empty()) return nullptr;
  if (trobot_vodudoduz_parameters* d = l->find_device_by_name(cpu_id, true)) return d;
  return l->find_latest_device_by_name(cpu_id);
}

// When no device is found the snapshot keeps its defaults, so a reader must test present before
// trusting the other fields.
pud_device defaults_on_devices::device(const std::string& cpu_id) {
  pud_device out;
  trobot_vodudoduz_parameters* d = find(cpu_id);
  if (!d) return out;
  out.present = true;
  out.active = d->active;
  out.sleeping = d->sleeping;
  out.reads_pending = d->identification_reads_pending();
  // find_request may give null, which counts as not queued.
  const auto* misc = d->find_request<trobot_async_write_misc_commands>();
  out.misc_queued = misc && misc->is_queued();
  out.cpu_id = d->rows.cpu_id ? d->rows.cpu_id->cpu_id_text() : std::string();
  out.display_name = display_name_of(*d);
  out.device0 = d->is_device0();
  out.beacon = device_type_is_beacon(d->type_code) != 0;
  out.modem = device_type_is_modem(d->type_code) != 0;
  out.rovik = device_type_is_rovik(d->type_code) != 0;
  out.rhu = dynamic_cast<const trobot_vodudoduz_parameters_ext_rhr*>(d) != nullptr;
  out.class_name = short_type_name(typeid(*d));
  out.type_code = int32_t(d->type_code);
  out.usecase = d->variant;
  out.settings_default_state = d->settings_default_state();
  return out;
}

bool defaults_on_devices::device0_at_default() {
  trobots_list* l = list();
  trobot_vodudoduz_parameters* d0 = l ? l->device_by_address(0) : nullptr;
  return d0 && d0->settings_default_state() == 1;
}

void defaults_on_devices::default_action(const std::string& cpu_id) {
  if (trobot_vodudoduz_parameters* d = find(cpu_id)) run_default(*d);
}

// Unlike default_action this uses the first lookup alone, without falling back to the latest
// device of that id.
void defaults_on_devices::reread_radio(const std::string& cpu_id) {
  trobots_list* l = list();
  if (trobot_vodudoduz_parameters* d = l ? l->find_device_by_name(cpu_id, true) : nullptr)
    d->radio_block.mark_unanswered();
}

void defaults_on_devices::message(const std::string& text, uint32_t colour) {
  // The colour is compared exactly, so another shade of red goes to the information list.
  if (colour == kRedMessage) {
    window_.left().post_message(&left_, text, kDefaultMessageSeconds, colour);
  } else {
    window_.info().post_message(&info_, text, kDefaultMessageSeconds, colour);
  }
}

void defaults_on_devices::trace(const std::string& text) { def_trace(text); }

void defaults_by_action::run_default(trobot_vodudoduz_parameters& device) {
  if (!action_(device)) trace("apply_monitor: no parameter panel to run the Default");
}

bool defaults_watch_on_devices::apply_scheduled(const std::string& cpu_id) {
  return post_update_default_active_for(cpu_id);
}

bool defaults_watch_on_devices::default_confirmed(const std::string& cpu_id) {
  trobots_list* list = list_ ? list_ : robots_list();
  trobot_vodudoduz_parameters* d = list ? list->find_device_by_name(cpu_id, true) : nullptr;
  // State 0, unknown or asleep, does not count as confirmed; only 1 does.
  return d && d->settings_default_state() == 1;
}

}  // namespace vz
