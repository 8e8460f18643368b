// Which device is the selected one, in stages: the previous device writes what was
// marked and lets go of its editors, the new one takes the panel, the multi-selection and
// the bars follow, and the snapshots the shell reads are published however it ends.
#include <algorithm>
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/mono_clock.h"
#include "base/util/switches.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_helpers.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/radio_register_rows.h"
#include "devices/params/specialised_rows.h"
#include "devices/params/text_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "wire/misc_commands.h"

namespace vz {

trobot_vodudoduz_parameters* trobots_list::selected_device() const {
  if (selected_) return selected_;
  trobot_vodudoduz_parameters* d0 = device0();
  return d0 && !d0->active ? d0 : nullptr;
}

trobot_vodudoduz_parameters* trobots_list::shown_device() const {
  trobot_vodudoduz_parameters* s = selected_device();
  return s ? s : device0();
}

bool trobots_list::selected_is_robot() const {
  return dynamic_cast<const trobot_vodudoduz_parameters_robot*>(selected_device()) != nullptr;
}

void trobots_list::set_current_mark(trobot_vodudoduz_parameters* device) {
  for_each_device([&](trobot_vodudoduz_parameters& d) { d.current_mark = &d == device; });
}

void trobots_list::start_selection_timing() {
  selection_stages.clear();
  selection_stage_log.clear();
  last_stage_time = mono_now();
}

void trobots_list::stage(const char* name) {
  selection_stages.emplace_back(name);
  const double now = mono_now();
  const long ms = std::lround((now - last_stage_time) * 1000);
  last_stage_time = now;
  if (ms >= 20) selection_stage_log += " " + std::string(name) + "=" + std::to_string(ms);
}

// A selected mobile beacon's item comes to the front, and with it the paired one that
// follows it in the pair (the pair's second beacon has the higher address).
void trobots_list::bring_to_front_with_pair(const trobot_vodudoduz_parameters& d) {
  map_view_link& view = *device_links().map_view;
  const tdevice_rows& r = d.rows;
  const int32_t own = r.device_address ? r.device_address->value() : d.radio_address;
  view.bring_device_to_front(own);
  if (r.pairing_mode && r.pairing_mode->value() != 0 && r.address_of_paired_rovik &&
      r.address_of_paired_rovik->value() > own)
    view.bring_device_to_front(r.address_of_paired_rovik->value());
}

void trobots_list::set_selected_device(trobot_vodudoduz_parameters* next, bool multi, bool follow) {
  if (!selection_timing) start_selection_timing();
  selection_stages.clear();
  // However the selection ends, the editor lock goes and the snapshot is published.
  struct finish {
    trobots_list& list;
    ~finish() { list.publish_selection_snapshot(); }
  } finally{*this};
  if (presenter) presenter->cancel_editing();
  stage("ssd_lock");
  // The panel shows the selected record's tree, whether or not a device ever answered.
  if (next) next->ensure_tree();

  // The main-port tarnex taken again ends the relay through a member modem.
  if (next && vz::device_type_is_tarnex(next->type_code)) leave_retranslator_mode();

  trobot_vodudoduz_parameters* prev = selected_;
  trobot_vodudoduz_parameters* remembered = nullptr;
  if (next && next != prev) device_links().map_data->select_first_zone();
  if (prev) {
    stage("ssd_pre");
    prev->write_changed_blocks();
    stage("ssd_prev_write_changed");
    clear_tree_user_edit(prev);
    stage("ssd_prev_not_selected");
    if (!next) remembered = prev;
  }

  if (multi && next && prev && next != prev) {
    auto at = std::find(multi_selection_.begin(), multi_selection_.end(), next);
    if (at != multi_selection_.end()) {
      multi_selection_.erase(at);
      refresh_multi_selection_buttons();
      return;
    }
  }

  bool changed = false;
  if (is_radio_device(next)) {
    changed = prev != next;
    selected_ = next;
    stage("ssd_multi");
    stage("ssd_as_selected");
    // The newly shown device's rows as its state stands now.
    if (next->is_awake()) next->update_row_read_only();
    next->update_tdma_pos_range();
    next->update_approach_control_row();
    stage("ssd_us_tdma");
    tvodudoduz_parameter_rssi* rssi = device0() ? device0()->rows.rssi : nullptr;
    if (changed && rssi) {
      int32_t raw = -1;
      if (device_type_is_modem(next->type_code)) raw = prev ? prev->raw_rssi : -1;
      else raw = next->raw_rssi;
      if (raw >= 0) {
        rssi->set_raw_rssi(uint8_t(raw));  // the byte as the radio chip gives it, shown in dBm
        rssi->clear_no_data();
      } else {
        rssi->set_no_data();
      }
    }
  } else {
    selected_ = next;
  }
  refresh_zero_imu_button(selected_device());
  stage("ssd_imu_buttons");
  stage("ssd_amplifier");
  if (next) bring_to_front_with_pair(*next);
  // The submaps follow a newly selected device (the submap selection may select a member
  // in turn; the device stays the one chosen here).
  if (changed && follow && next) {
    stage("ssd_map_move_payload");
    device_links().map_data->select_submap_of_device(*next);
    stage("ssd_reselect_submap");
    selected_ = next;
    if (device_type_is_uwb_beacon(next->type_code)) device_events().uwb_beacon_selected.notify(*next);
  }

  if (!multi) {
    multi_selection_.clear();
    if (selected_) multi_selection_.push_back(selected_);
  } else if (selected_ && std::find(multi_selection_.begin(), multi_selection_.end(), selected_) ==
                              multi_selection_.end()) {
    multi_selection_.push_back(selected_);
  }
  refresh_multi_selection_buttons();
  if (relayout_on_select && presenter) presenter->relayout();
  device_events().refresh_test_benches.notify(false);
  if (remembered) remembered->update_button();
  scroll_into_view(selected_);
  device_links().live->follow_selected_port_unit(selected_);
  // A selected robot becomes the map window's robot; its configuration read starts afresh.
  if (auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(selected_)) {
    robot->config_retries = 0;
    robot->update_current_robot();
  }
  device_links().payloads->device_selected(selected_);
  device_events().selected.notify(selected_device());

  // A member modem's record selected: the super-map's panel shows its modem and the
  // record takes device 0's place.
  if (selected_ && is_supermap_device(selected_)) {
    auto& m = supermap_modems_;
    const auto at = std::find_if(m.begin(), m.end(), [&](const auto& r) { return r.get() == selected_; });
    device_links().map_data->supermap_select_modem(int32_t(at - m.begin()));
    enter_retranslator_mode();
  }
  if (selected_ && ::device_type_is_rovik(selected_->type_code))
    device_events().mobile_beacon_selected.notify(*selected_);
  const bool normal_modem = selected_ && device_is_normal_modem(*selected_);
  // The rules decide, for the device now shown, which of the list's rows it shows (the
  // list's own real-time player group among them); the grid is laid out again with them,
  // or it would keep the rows of the device shown before.
  if (selected_) selected_->update_applicability(true);
  tlist_rows& r = list_rows_;
  bool map_rows_changed = false;
  for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(r.grid_visible), static_cast<tvodudoduz_parameter*>(r.axes_visible),
                                    static_cast<tvodudoduz_parameter*>(r.zones_visible), static_cast<tvodudoduz_parameter*>(r.zones_active),
                                    static_cast<tvodudoduz_parameter*>(r.beacons_visible),
                                    static_cast<tvodudoduz_parameter*>(r.pair_angle_visible),
                                    static_cast<tvodudoduz_parameter*>(r.beacons_view)})
    if (row) {
      map_rows_changed = map_rows_changed || row->visible != normal_modem;
      row->set_visible(normal_modem);
    }
  // The map-display rows go with a modem only: shown or hidden now, the grid takes them at
  // its next tick.
  if (map_rows_changed && presenter) presenter->relayout_on_refresh();
}

void trobots_list::refresh_zero_imu_button(const trobot_vodudoduz_parameters* device) {
  if (!presenter) return;
  const trobot_vodudoduz_parameters* s = selected_device();
  // Another device's rules running in the background leave the selected device's button
  // as it is.
  if (s && device != s) return;
  presenter->set_zero_imu_button(s && !selected_is_robot() && checks::is_beacon_or_rovik(*s) && s->imu_state_ok());
}

void trobots_list::publish_selection_snapshot() const {
  selected_device_snapshot s;
  const trobot_vodudoduz_parameters* d = selected_device();
  s.present = d != nullptr;
  s.not_robot = !selected_is_robot();
  if (d) {
    s.type_code = d->type_code;
    s.hw_variant = d->variant;
    s.selfcal_flag = d->selfcal_flag_set();
  }
  store_selected_device_snapshot(s);
}

void trobots_list::publish_modem_snapshot() const {
  modem_snapshot s = read_modem_snapshot();
  const trobot_vodudoduz_parameters* d0 = device0();
  s.present = d0 != nullptr;
  s.active = d0 && d0->active;
  if (d0) {
    s.address = uint8_t(d0->rows.device_address ? d0->rows.device_address->value() : 0);
    s.type_code = d0->type_code;
  }
  s.resiliency_mode = d0 && d0->rows.resiliency_mode ? d0->rows.resiliency_mode->value() : 0;
  // The sender finds device 0 when it is called: the snapshot outlives any one list.
  s.send_misc_55 = nullptr;
  if (d0 && ::device_type_is_modem(d0->type_code))
    s.send_misc_55 = [] {
      trobots_list* list = robots_list();
      if (trobot_vodudoduz_parameters* modem = list ? list->device0() : nullptr)
        send_misc_command(*modem, tessaro::protocol::misc::kBeaconSearch, nullptr, 0, 0);
    };
  store_modem_snapshot(s);
}

void trobots_list::set_main_unit_silent(bool silent) {
  if (main_unit_silent == silent) return;
  main_unit_silent = silent;
  refresh_all_buttons();
}

void trobots_list::refresh_all_buttons() {
  for_each_device([](trobot_vodudoduz_parameters& d) { d.update_button(); });
  for (auto& r : robots_) r->update_button();
}

void trobots_list::refresh_connection_flags() {
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    const bool flag = is_ext_unit(&d) ? d.radio_block.answered : d.no_connection_state();
    if (flag == d.connection_flag) return;
    d.connection_flag = flag;
    d.update_button();
    if (!is_ext_unit(&d) && is_selected(&d)) refresh_grid(false);
  });
}

void trobots_list::refresh_bars_and_selection() {
  layout_device_buttons(0, true);
  layout_robot_buttons(0, true);
  if (!selected_ && device0()) set_selected_device(device0(), false, true);
  publish_selection_snapshot();
  publish_modem_snapshot();
  interface_mode_changed();
}

bool trobots_list::log_player_active() const { return device_links().live->log_player_active(); }

bool trobots_list::excluded_from_group(const tvodudoduz_parameter& row) const {
  return &row == list_rows_.player_group;
}

bool trobots_list::parameter_hint(trobot_vodudoduz_parameters_basedev* device, tvodudoduz_parameter& row,
                                  std::string& text) {
  auto* d = dynamic_cast<trobot_vodudoduz_parameters*>(device);
  if (!d) return false;
  constexpr const char* kBreak = "\r\n";
  if (auto* e = dynamic_cast<tvodudoduz_parameter_enum*>(&row)) {
    const int32_t n = e->entry_count();
    std::string options;
    for (int32_t i = 0; i < n; ++i) {
      const bool allowed = size_t(i) >= e->allowed.size() || e->allowed[size_t(i)] != 0;
      if (!allowed && i != e->value()) continue;
      if (i >= 24) {
        options += std::string(kBreak) + "   ... +" + std::to_string(n - i) + " more";
        break;
      }
      const std::string caption = e->values->caption(i);
      if (i == e->value()) options += std::string(kBreak) + " > " + std::to_string(i + 1) + ") " + caption + "   (current)";
      else options += std::string(kBreak) + "    " + std::to_string(i + 1) + ") " + caption;
    }
    text = row.caption();
    if (!row.hint_text.empty()) text += kBreak + row.hint_text.str();
    text += std::string(kBreak) + "Click cycles the value:" + options;
    return true;
  }
  if (!row.hint_text.empty()) {
    text = row.caption() + kBreak + row.hint_text.str();
    return true;
  }
  return false;
}

}  // namespace vz
