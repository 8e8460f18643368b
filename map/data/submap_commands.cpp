// The submap tab strip's hit tests and paging, and the commands the operator gives a
// submap from the map: add one, assign a router slot, use or leave it for tracking, send its
// beacons to sleep or wake them, start its self-calibration, delete it. GUI thread only.
#include <algorithm>

#include "map/data/submap_model.h"

namespace vz {

namespace {

constexpr int32_t kMaxTabsPerRow = 101;
constexpr uint8_t kAddCommand = 0, kDeleteCommand = 1, kSelfCalibrationCommand = 5;
constexpr uint8_t kSleep = 0, kWake = 2;

// The edges do not count as inside, so a rectangle with no width or height is never hit.
bool inside(const tsubmap_rect& r, int32_t x, int32_t y) { return x > r.left && x < r.right && y > r.top && y < r.bottom; }

}  // namespace

int32_t tsubmaps_list::tabs_per_row(int32_t panel_width) {
  if (panel_width < 0) return 5;
  // At least one tab fits however narrow the panel is, which also keeps tab_rows from dividing by
  // zero.
  return std::clamp((panel_width - 2 - kTabLeft) / kTabWidth, 1, kMaxTabsPerRow);
}

int32_t tsubmaps_list::tab_rows(int32_t panel_width) const {
  const int32_t per = tabs_per_row(panel_width);
  // The strip needs one tab more than there are submaps, and a part-filled row counts as a row. At
  // five per row, four submaps give (4 + 1 + 4) / 5 = 1 row and five give 10 / 5 = 2.
  return (count() + 1 + per - 1) / per;
}

bool tsubmaps_list::in_tab_strip(int32_t x, int32_t y, int32_t panel_width) const {
  // Unlike the tab hit test, the strip's edges count as inside.
  return tab_strip_shown && x >= kTabLeft && x <= kTabLeft + kTabWidth * tabs_per_row(panel_width) &&
         y >= tab_strip_top && y <= tab_strip_top + kTabStripHeight;
}

bool tsubmaps_list::in_add_button(int32_t x, int32_t y) const { return tab_strip_shown && inside(head_tabs[0], x, y); }

bool tsubmaps_list::in_map_button(int32_t x, int32_t y) const { return tab_strip_shown && inside(head_tabs[1], x, y); }

tsubmap* tsubmaps_list::submap_at(int32_t x, int32_t y) const {
  if (!tab_strip_shown) return nullptr;
  for (const auto& s : submaps_)
    if (inside(s->tab, x, y)) return s.get();
  return nullptr;
}

bool tsubmaps_list::wheel_over_tabs(int32_t x, int32_t y, int32_t delta, int32_t panel_width, bool map_button_shown) {
  if (!in_tab_strip(x, y, panel_width)) return false;
  // Zero or negative delta moves the range forward, positive moves it back. The answer is true
  // even if the range did not move, so the wheel counts as used anywhere over the strip.
  if (scroll_tab_range(delta <= 0 ? 1 : -1, tabs_per_row(panel_width), map_button_shown)) links_->scroll_tabs(0);
  return true;
}

bool tsubmaps_list::send_add_submap() {
  const int32_t n = next_submap_number();
  // A negative number means there is none to give. It is tested before the cast to a byte, and
  // nothing is marked unless the command was accepted.
  if (n < 0 || !devices().send_submap_command(kAddCommand, uint8_t(n))) return false;
  // The submap comes with the next mask read, which takes a snapshot and selects it.
  snapshot_due = true;
  add_command_time = links_->now_days();
  add_command_sent = true;
  return true;
}

void tsubmaps_list::assign_router_submap(int32_t id) {
  // The id is stored in one byte, so values outside 0 to 254 are ignored before the cast.
  if (id < 0 || id > 254) return;
  if (router_submaps[0] == kNoSubmap) {
    router_submaps[0] = uint8_t(id);
  } else if (router_submaps[1] == kNoSubmap) {
    router_submaps[1] = uint8_t(id);
  } else {
    // Once both slots are taken they are replaced in turn. With slots 3 and 4 and router_slot 0,
    // assigning 7 gives 7 and 4, then assigning 8 gives 7 and 8. The clamp keeps a stray
    // router_slot from indexing outside the pair.
    const int32_t slot = std::clamp(router_slot, 0, 1);
    router_submaps[size_t(slot)] = uint8_t(id);
    router_slot = (slot + 1) % 2;
  }
  devices().write_router_params();
}

tsubmap_menu tsubmaps_list::show_submap_menu(tsubmap* s) {
  tsubmap_menu menu;
  // Remembered for submap_menu_chosen, which acts on this pointer; the submap must still exist
  // when an item is chosen. A null submap is stored too and makes the choice do nothing.
  menu_submap = s;
  if (!s) return menu;
  using m = tsubmap_menu;
  auto& it = menu.items;
  const bool hw27 = devices().modem_hw27();
  it[m::remove].visible = !(s->id() == 0 && hw27);
  it[m::wake].visible = s->sleeping;
  it[m::sleep].visible = !s->sleeping;
  it[m::self_calibration].enabled = s->measure_temperature;

  const bool used = !s->not_used_for_tracking;
  // Four states are told apart by comparing this submap with the rest, so that one item is
  // checked. If it is used and the others are mixed, "use this" is checked; if it is used and no
  // other is, "use only this". The unused cases mirror these.
  bool others = false, other_used = false, other_unused = false;
  for (const auto& o : submaps_) {
    if (o.get() == s) continue;
    others = true;
    (o->not_used_for_tracking ? other_unused : other_used) = true;
  }
  // With no other submap, "only this" and "all except this" would mean the same as the plain pair,
  // so they get no check mark.
  if (!others) {
    it[m::use_this].checked = used;
    it[m::not_use_this].checked = !used;
  } else {
    it[m::use_this].checked = used && other_used;
    it[m::not_use_this].checked = !used && other_unused;
    it[m::track_single].checked = used && !other_used;
    it[m::track_all_except].checked = !used && !other_unused;
  }
  it[m::use_this].caption = "Use this for tracking";
  it[m::not_use_this].caption = "Not use this for tracking";
  it[m::track_single].caption = "Use only this for tracking";
  it[m::track_all_except].caption = "Not use only this for tracking";
  it[m::sleep].caption = "Send submap to sleep";
  it[m::wake].caption = "Wake submap";
  it[m::self_calibration].caption = "Execute self calibration";
  // Tracking use cannot be changed from this menu while the submap sleeps.
  for (auto i : {m::use_this, m::not_use_this, m::track_single, m::track_all_except}) it[i].enabled = !s->sleeping;
  // A 2.7 modem keeps no sleeping state of its own per submap.
  it[m::sleep].enabled = it[m::wake].enabled = !hw27;
  return menu;
}

void tsubmaps_list::submap_menu_chosen(tsubmap_menu::item item) {
  tsubmap* s = menu_submap;
  if (!s) return;
  const int32_t id = s->id();
  switch (item) {
    case tsubmap_menu::use_this: set_tracking_use(id, false, false); break;
    case tsubmap_menu::not_use_this: set_tracking_use(id, true, false); break;
    case tsubmap_menu::track_single: set_tracking_use(id, false, true); break;
    case tsubmap_menu::track_all_except: set_tracking_use(id, true, true); break;
    case tsubmap_menu::sleep:
    // Both items lead to the same toggle, which takes its direction from the submap's sleeping
    // flag and not from the item.
    case tsubmap_menu::wake: toggle_sleep(s); break;
    case tsubmap_menu::self_calibration:
      // The result comes with the modem's next answer; its message is then shown once.
      if (devices().send_submap_command(kSelfCalibrationCommand, uint8_t(id))) s->calibration_message_pending = true;
      break;
    case tsubmap_menu::remove:
      // The submap stays listed for now; the snapshot is requested only if the command was
      // accepted.
      if (devices().send_submap_command(kDeleteCommand, uint8_t(id))) snapshot_due = true;
      break;
    case tsubmap_menu::count: break;
  }
}

void tsubmaps_list::set_tracking_use(int32_t id, bool not_used, bool others_opposite) {
  // With kNoSubmap no submap is singled out, and others_opposite then reaches those whose id
  // differs from it. For "use only this" the arguments are false and true: the named submap is
  // used and the rest become unused.
  if (id != kNoSubmap)
    if (tsubmap* s = find_submap(id)) s->not_used_for_tracking = not_used;
  if (others_opposite)
    for (const auto& o : submaps_)
      if (o->id() != id) o->not_used_for_tracking = !not_used;
  // Written once after all flags are set, so the mask describes the finished choice.
  devices().write_devices_submaps_mask();
}

void tsubmaps_list::send_submap_to_sleep(int32_t id) {
  tsubmap* s = find_submap(id);
  if (!s) return;
  for (const tsubmap_member& m : s->members()) {
    const submaps_links::device_facts d = links_->device(m.address);
    // Absent and already sleeping beacons get no command.
    if (!d.present || d.sleeping) continue;
    // A beacon that a tracking submap still needs stays awake while that submap has
    // another member awake.
    bool needed = false;
    // Take a beacon 5 shared with a tracking submap that holds 5 and 6. While 6 is awake, 5 stays
    // awake; if 6 sleeps or is absent, that submap no longer holds 5 back.
    for (const auto& o : submaps_) {
      if (o.get() == s || !o->is_tracking() || !o->has_beacon(m.address)) continue;
      for (const tsubmap_member& om : o->members()) {
        if (om.address == m.address) continue;
        const submaps_links::device_facts od = links_->device(om.address);
        if (od.present && !od.sleeping) needed = true;
      }
    }
    if (!needed) devices().set_power_state(m.address, kSleep);
  }
}

// Waking has no test for sharing: each present, sleeping member is woken, whatever other submaps
// hold it.
void tsubmaps_list::wake_submap(int32_t id) {
  tsubmap* s = find_submap(id);
  if (!s) return;
  for (const tsubmap_member& m : s->members()) {
    const submaps_links::device_facts d = links_->device(m.address);
    if (d.present && d.sleeping) devices().set_power_state(m.address, kWake);
  }
}

bool tsubmaps_list::toggle_sleep(tsubmap* s) {
  if (!s) return false;
  // The beacons are commanded before the flag flips, because the flag still tells the old state
  // here.
  if (s->sleeping)
    wake_submap(s->id());
  else
    send_submap_to_sleep(s->id());
  // False here means that no sleeping state was stored, not that nothing happened: the beacons
  // have already been commanded.
  if (devices().modem_hw27()) return false;
  s->sleeping = !s->sleeping;
  devices().write_devices_submaps_mask();
  return true;
}

}  // namespace vz
