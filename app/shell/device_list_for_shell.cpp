/*
 * Turns the state of the device list into plain flags, codes and captions for the main window.
 * Both classes hold a function that yields the list and call it anew whenever a method needs it,
 * so no list pointer is kept between calls. Without a list, the selection and device 0 queries
 * answer false or none, and the commands on the list do nothing. Port, settings and radio block
 * calls go to program-wide functions instead and do not need the list.
 */
#include "app/shell/device_list_for_shell.h"

#include "app/shell/port_connection.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/ports/port_units.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

void connection_view_on_device_list::fill_connection(connection_facts& facts) {
  facts.port_open = robot_port_opened() != 0;
  trobots_list* list = list_();
  // Without a list only port_open has been written; the other facts keep what the caller put
  // there.
  if (!list) return;
  facts.device_list = true;
  const trobot_vodudoduz_parameters* main_unit = list->device0();
  facts.device0 = true;
  facts.device0_caption = device_button_caption(*main_unit);
  facts.device0_type = main_unit->type_code;
  facts.modem_port_name = modem_port_name();
  facts.not_main_modem = !check_main_modem_changed();
  facts.main_modem_id = main_modem_guard().main_modem_cpu;
  for (const auto& unit : list->units()) {
    // The pointer form of the cast gives null for a unit of another kind, which is how units
    // without a port of their own drop out.
    const auto* usb = dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(unit.get());
    if (!usb) continue;
    connection_unit entry;
    entry.caption = device_button_caption(*usb);
    entry.port_name = usb->port_name;
    entry.is_rhu = device_is_rhu(usb);
    // Entries are appended and nothing is cleared first, so facts filled twice would name each
    // unit twice.
    facts.ext_units.push_back(std::move(entry));
  }
}

bool device_list_view_on_device_list::exists() { return list_() != nullptr; }

void device_list_view_on_device_list::update_selected_applicability() {
  trobots_list* list = list_();
  if (trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr) d->update_applicability();
}

// The qualifier reaches the free function, since the plain name would find this member. A null
// list is passed on as it is.
bool device_list_view_on_device_list::high_resolution_mode() { return vz::high_resolution_mode(list_()); }

bool device_list_view_on_device_list::beacons_autodetect() { return gparams().auto_detecting_beacons; }

void device_list_view_on_device_list::set_beacons_autodetect(bool on) {
  if (gparams().auto_detecting_beacons == on) return;
  // Assigned before the save, so that the save finds the new value.
  gparams().auto_detecting_beacons = on;
  save_global_params();
}

void device_list_view_on_device_list::relayout_device_buttons() {
  if (trobots_list* list = list_()) list->layout_device_buttons(0, true);
}

bool device_list_view_on_device_list::selected_is_robot() {
  trobots_list* list = list_();
  return list && list->selected_is_robot();
}

bool device_list_view_on_device_list::selected_is_device0() {
  trobots_list* list = list_();
  // The selection is tested first because no selection and no device 0 would otherwise compare
  // equal and answer true.
  return list && list->selected_device() && list->selected_device() == list->device0();
}

std::optional<uint8_t> device_list_view_on_device_list::selected_type_code() {
  trobots_list* list = list_();
  if (!list || !list->selected_device()) return std::nullopt;
  return list->selected_device()->type_code;
}

bool device_list_view_on_device_list::device0_active() {
  trobots_list* list = list_();
  return list && list->device0() && list->device0()->active;
}

// False also when there is no list or no device 0, so it does not prove a live link.
bool device_list_view_on_device_list::device0_link_stale() {
  trobots_list* list = list_();
  return list && list->device0() && list->device0()->is_link_stale();
}

bool device_list_view_on_device_list::port_opened() { return robot_port_opened() != 0; }

void device_list_view_on_device_list::deactivate_all() {
  if (trobots_list* list = list_()) list->deactivate_all();
}

bool device_list_view_on_device_list::usb_ports_list_changed() { return kv_ports_list_changed() != 0; }

void device_list_view_on_device_list::refresh_ext_usb_units() {
  if (tport_units* units = port_units()) units->refresh_ext_usb_units();
}

void device_list_view_on_device_list::set_tx_radio_block_policy(bool on, bool persist,
                                                                const std::string& source) {
  // Without the qualifier this member would call itself without end.
  vz::set_tx_radio_block_policy(on, persist, source);
}

}  // namespace vz
