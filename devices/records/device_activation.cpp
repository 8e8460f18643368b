// A device record's side of activation, the version answer, selection and the use box.
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "base/util/switches.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/links/radio_stats_link.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_state.h"
#include "devices/records/robots_list.h"
#include "devices/records/waiting_edits.h"
#include "devices/requests/modem_requests.h"

namespace vz {

namespace {

constexpr int kSleepingHintSeconds = 5;
constexpr uint32_t kSleepingHintColour = 0xFF0000;
constexpr int kSleepingHintFontSize = 12;

// Everything that waits in the queue for its start leaves it: no device answers while
// the unit on the main port is gone, and an item left behind as "started" with no start
// time would never time out, so its record could never send it again. Items that run
// finish as they would.
void drop_waiting_requests() {
  tasync_queue* q = get_async_queue();
  for (tasync_item* item : q->items())
    if (!item->started) q->remove(item);
}

}  // namespace

void trobot_vodudoduz_parameters::set_active(bool value) {
  // A device present at the address is what the record's tree waits for.
  if (value) ensure_tree();
  const bool changed = active != value;
  active = value;
  if (value && changed && !init_confirmed()) activation_time = mono_now();
  if (!value) activation_time = 0;

  if (!value) {
    // A screen frozen on the modem's picture would keep showing a network that is gone.
    if (changed && !dynamic_cast<const trobot_vodudoduz_parameters_robot*>(this) && ::device_type_is_modem(type_code))
      device_links().map_view->unfreeze_screen();
    if (is_radio_device() && rows.device_address) device_links().map_view->hide_device_item(radio_address);
    device_links().live->reset_player_streams(radio_address);
    set_init_confirmed(false);
    set_settings_default_state(0);
    version_known = false;
    identity_journal_line.clear();
    modem_lost_mark = modem_searching_mark = modem_duplicate_mark = false;
  }
  if (!value && is_device0()) {
    modem_snapshot snapshot = read_modem_snapshot();
    snapshot.present = false;
    store_modem_snapshot(snapshot);
    drop_waiting_requests();
  }
  if (value && changed && use_checkbox && !use_checkbox->checked && !use_box_kept) {
    const bool silent_tick = gparams().ext_tick_silent && is_ext_unit(this);
    use_checkbox->updating = true;
    use_silent = silent_tick;
    use_checkbox->checked = true;
    use_box_click(false);
    use_checkbox->updating = false;
    use_silent = false;
  }
  if (button) button->enabled = value;
  if (!value) {
    identification_pending = false;
    // A device that leaves (its link or the port lost, the port changed, a reset) takes
    // the writes still waiting for it along: the operator hears which edits went unwritten
    // rather than finding them gone when the device is back.
    if (std::string edits; waiting_block_edits(*this, edits))
      tell_edits_not_written(*this, edits,
                             "the device is no longer present (its link or the port was lost or changed): enter the "
                             "changes anew when it is back");
    // As told: kept, they would be written when it is back, and told again then.
    settle_waiting_edits(*this);
    ultrasound_write_pending = control_write_pending = routed_write_pending = imu_write_pending = false;
    radio_block.write_pending = radio_tx_block.write_pending = false;
    if (button) button->face = kButtonPlainFace;
    if (!is_ext_unit(this) && rows.device_address) rows.device_address->set_value(request_address());
    firmware_major = firmware_minor = 0;
    firmware_build = 0;
    hardware_code = 0;
    ia_flag = channel_mask_capable = false;
    embedded_major = embedded_minor = 0;
    embedded_build = 0;
    type_code = 255;
    variant = 0;
    update_button();
  }
  if (value && is_device0() && owner) {
    const trobot_vodudoduz_parameters* s = owner->explicit_selection();
    if (!owner->explicit_selection() || s == this) select(false, false);
  }
  if (!value && root) root->set_no_data();
  if (changed && is_device0() && owner) owner->publish_modem_snapshot();
  if (changed) radio_stats()->device_rows_changed();
}

void trobot_vodudoduz_parameters::select(bool from_bar, bool multi) {
  if (!owner) return;
  trobots_list& list = *owner;
  const double start = mono_now();
  list.start_selection_timing();
  list.selection_timing = true;
  struct timing_off {
    bool& on;
    ~timing_off() { on = false; }
  } off{list.selection_timing};
  list.set_selected_device(this, multi, true);
  list.selection_stage("set_selected_device_rest");
  if (list.selected_device() != this) {
    if (trobot_vodudoduz_parameters* other = list.selected_device()) other->update_button();
    return;
  }
  list.set_current_mark(this);
  update_button();
  list.selection_stage("button_map_state");
  if (from_bar && list.device0()) write_router_params(*list.device0(), false, false);
  list.selection_stage("router_write");
  const long total = std::lround((mono_now() - start) * 1000);
  if (total > 300)
    device_links().automation->journal_write("SELECT TIMING " + display_name + " total " + std::to_string(total) +
                                             " ms:" + list.selection_stage_log);
}

void trobot_vodudoduz_parameters::check_use_box() {
  if (!use_checkbox || use_checkbox->checked) return;
  use_checkbox->updating = true;
  use_checkbox->checked = true;
  use_box_click(false);
  use_checkbox->updating = false;
}

void trobot_vodudoduz_parameters::use_and_wake() {
  check_use_box();
  sleep_wake(2, false);
}

void trobot_vodudoduz_parameters::hover_hint() {
  if (!active || !sleeping || !::device_type_is_beacon_or_rovik(type_code)) return;
  device_links().map_view->show_notice(
      "Beacon n" + std::to_string(request_address()) + " is sleeping. Double click to wake up", kSleepingHintSeconds,
      kSleepingHintColour, kSleepingHintFontSize);
}

void trobot_vodudoduz_parameters::double_click() {
  check_use_box();
  if (is_awake()) sleep_wake(0, false);
  else if (sleeping && use_checkbox && use_checkbox->checked) sleep_wake(2, false);
}

void trobot_vodudoduz_parameters::use_box_click(bool ctrl_held) {
  if (use_silent || !use_checkbox || !owner) return;
  if (ctrl_held && !use_checkbox->updating) {
    copy_use_to_all();
    return;
  }
  trobot_vodudoduz_parameters* d0 = owner->device0();
  ++use_box_writes;
  write_router_params(*d0, false, false);
  write_devices_submaps_mask(*d0);
}

void trobot_vodudoduz_parameters::copy_use_to_all() {
  if (!use_checkbox || !owner) return;
  const bool state = use_checkbox->checked;
  owner->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (&d == this || &d == owner->device0() || !d.use_checkbox) return;
    d.use_silent = true;
    d.use_checkbox->checked = state;
    d.use_silent = false;
  });
  trobot_vodudoduz_parameters* d0 = owner->device0();
  ++use_box_writes;
  write_router_params(*d0, false, false);
  write_devices_submaps_mask(*d0);
}

void trobot_vodudoduz_parameters::write_all_blocks(bool with_radio) {
  ++write_all_requests;
  ::vz::write_all_blocks(*this, with_radio);
}

// The same gates and journal lines as every other sleep or wake; a wake of the whole
// network also gives every device its next exchange at once.
bool trobot_vodudoduz_parameters::sleep_wake(int32_t mode, bool all) {
  if (!force_sleep_wake(*this, uint8_t(mode), all)) return false;
  if (mode == 2 && all && owner) owner->reset_all_exchange_backoffs();
  return true;
}

void trobot_vodudoduz_parameters::time_sync_confirmed(bool all) { send_confirmed_time_sync(*this, all); }

}  // namespace vz
