// With a modem on the main port the modem knows which devices are alive: its routed
// devices list makes a listed device present, with the version, flags and sleeping state
// the modem reports, and takes out a device it no longer lists.
#include <array>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/date_time.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr int kMaxRoutedEntries = 254;
constexpr double kAutoSelectPause = 5.0 / 86400.0;

const char* bool_text(bool b) { return b ? "True" : "False"; }

}  // namespace

void trobots_list::modem_verdict(const routed_devices_list2& list) {
  if (!last_routed_list_) last_routed_list_ = std::make_unique<routed_devices_list2>();
  *last_routed_list_ = list;
  ++verdict_count;
  if (stream_or_playback_active()) return;
  // Submap writes under way would be undone by devices coming and going.
  if (map_data->height_writes_pending()) return;
  if (const trobot_vodudoduz_parameters* d0 = device0(); d0 && d0->submap_write_state != 0) return;

  const int n = list.count > kMaxRoutedEntries ? kMaxRoutedEntries : list.count;
  // The first entry of each address, as a search of the entries in order would find it.
  std::array<int16_t, 256> entry_of;
  entry_of.fill(-1);
  for (int i = n - 1; i >= 0; --i) entry_of[list.entries[i].byte0] = int16_t(i);

  bool map_touched = false;
  trobot_vodudoduz_parameters* candidate = nullptr;
  const double now = now_local_days();
  for (size_t index = 1; index < devices_.size(); ++index) {
    trobot_vodudoduz_parameters& d = *devices_[index];
    if (is_ext_unit(&d)) continue;
    const int found = entry_of[d.request_address()];
    if (found >= 0) {
      const routed_device_entry2& e = list.entries[found];
      const bool was_active = d.active;
      const bool was_waking = d.wake_countdown > 0;
      const bool routed = e.byte3_bit6 != 0;
      const bool routed_changed = d.routed_flag != routed;
      d.routed_flag = routed;
      trobot_vodudoduz_parameters::version_answer answer;
      answer.fw_major = e.byte1;
      answer.fw_minor = e.byte2;
      answer.fw_build = e.byte4;
      answer.hw_code = e.byte5;
      answer.type_code = e.byte3_low;
      answer.hw_variant = uint8_t(e.byte6 >> 3);
      d.apply_version_answer(answer, e.byte3_bit7 != 0, false);
      d.set_init_confirmed(e.byte6 & 0x01);
      d.last_seen_in_list = now;
      const bool lost = e.byte6 & 0x02, searching = e.byte6 & 0x04;
      if (lost != d.modem_lost_mark || searching != d.modem_searching_mark) {
        d.modem_lost_mark = lost;
        d.modem_searching_mark = searching;
        device_links().automation->journal_write("DEV n" + std::to_string(d.request_address()) +
                                                 " MODEM VERDICT (routed flags): lost=" + bool_text(lost) +
                                                 " searching=" + bool_text(searching));
        d.update_button();
      }
      if (routed_changed) d.update_button();
      if (d.active != was_active) {
        map_touched = true;
        if (was_waking && d.active) candidate = &d;
      }
    } else if (!d.from_log) {
      if (d.active) {
        map_data->remove_beacon_everywhere(d.request_address());
        d.set_active(false);
        map_touched = true;
      }
      if (selected_ == &d && last_clicked != &d) set_selected_device(device0(), false, true);
    }
  }
  (void)map_touched;  // applying unapplied map changes waits for the map's changed flag
  auto_select_device0();
  std::vector<list_map_data::listed_device> listed;
  listed.reserve(size_t(n));
  for (int i = 0; i < n; ++i)
    listed.push_back({list.entries[i].byte0, ::device_type_is_robot(list.entries[i].byte3_low) != 0});
  map_data->devices_listed(listed);
  if (candidate && now - last_auto_selection > kAutoSelectPause) {
    last_auto_selection = now;
    set_selected_device(candidate, false, true);
  }
}

void trobots_list::auto_select_device0() {
  if (last_clicked && last_clicked == selected_) return;
  if (device_links().map_view->submap_selected()) return;
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || (d0->button && d0->button->down)) return;
  for (size_t i = 1; i < devices_.size(); ++i)
    if (devices_[i]->active && devices_[i]->button && devices_[i]->button->down) return;
  for (const auto& r : robots_)
    if (r->active && r->button && r->button->down) return;
  for (const auto& m : supermap_modems_)
    if (m->active && m->button && m->button->visible && m->button->down) return;
  if (retranslator_mode_active()) return;
  // A tarnex with member modems leaves the choice to the operator.
  if (vz::device_type_is_tarnex(d0->type_code) && device_links().map_data->supermap_has_modems()) return;
  if (d0->active) set_selected_device(d0, false, true);
}

}  // namespace vz
