/*
 * Keeps the decisions behind the map's side windows free of Qt. State lives in small classes and
 * moves on through outside calls: timer ticks, button reports, found beacons and presses. The
 * panel model reaches the program through its links and asks for a redraw after a page change or
 * an opened menu.
 */
#include "map/window/map_side_rules.h"

#include <algorithm>
#include <cstdio>

namespace vz {

// Counting from 5, the fifth call returns true; at zero it stays idle and returns false.
bool popup_close_countdown::tick() {
  if (count_ <= 0) return false;
  return --count_ == 0;
}

std::string obstacle_line(double x, double y, double radius) {
  char text[96];
  std::snprintf(text, sizeof text, "X= %.2f; Y= %.2f; R= %.2f", x, y, radius);
  return text;
}

bool rovik_button1_edge::report(bool newly_pressed) {
  const bool act = newly_pressed && !previous_;
  previous_ = newly_pressed;
  return act;
}

beacons_autodetect_step beacons_autodetect_tick(const beacons_autodetect_facts& f, int coin) {
  beacons_autodetect_step step;
  if (!f.profile_allows || !f.setting_on || !f.modem_active || !f.is_modem || f.is_modem_hw27 || !f.resiliency_mode)
    return step;
  step.running = true;
  step.send_search = coin == 0;
  return step;
}

// A known address keeps its tick, so repeated answers do not undo the user's choice. upper_bound
// finds the place of a new one, which keeps the addresses sorted and unique.
bool beacon_search_list::add(int32_t address, int32_t rssi, bool connected) {
  for (found_beacon& b : beacons_) {
    if (b.address == address) {
      b.rssi = rssi;
      b.connected = connected;
      return false;
    }
  }
  const auto at = std::upper_bound(beacons_.begin(), beacons_.end(), address,
                                   [](int32_t a, const found_beacon& b) { return a < b.address; });
  beacons_.insert(at, found_beacon{address, rssi, true, connected});
  return true;
}

// An index past the end is ignored, including a row of -1 cast to size_t.
void beacon_search_list::set_selected(size_t index, bool on) {
  if (index < beacons_.size()) beacons_[index].selected = on;
}

std::string beacon_search_list::line(const found_beacon& b) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", int(b.address));
  std::string text = "Beacon n" + std::string(digits) + "   RSSI:" + std::to_string(b.rssi) + " dBm";
  if (b.connected) text += "  Already connected";
  return text;
}

// The reference holds only until the next add_item, which may move the vector's storage.
tsolid_map::item& tsolid_map::add_item(int32_t zone) {
  items_.push_back(item{zone, {}});
  return items_.back();
}

void tsolid_map::clear() {
  add_button = {};
  items_.clear();
}

// A left edge of 600 gives 598 >= 90 + 84 * 6 = 594, so 6 places.
int tsolid_map::capacity(int panel_left, bool window_exists) {
  if (!window_exists) return 5;
  int k = 0;
  while (k < 100 && panel_left - 2 >= 90 + 84 * (k + 1)) ++k;
  return std::max(k, 1);
}

int tsolid_map::page_count(int items, int capacity) {
  capacity = std::max(capacity, 1);
  // The add button takes a place too: 5 items at capacity 5 need 2 pages.
  return (items + 1 + capacity - 1) / capacity;
}

void tsolid_map::scroll(int kind, int c, bool map_button_shown) {
  const int n = int(items_.size());
  if (first >= n) first = n - 1;
  if (last >= n) last = n - 1;
  const int v = last + 1 - first;
  const int d = map_button_shown ? c - 1 : c;
  const int over = std::max(v - std::min(v, d), 0);
  bool changed = false;
  switch (kind) {
    case 1:
      if (over >= c - 1 && last < n - 1) first += d, last = first + v - 1, changed = true;
      break;
    case 2:
      if (over >= c - 1 && last < n - 1) first = last + 1, last = first + v - 1, changed = true;
      break;
    case 100:
      if (over >= c - 1) last = n - 1, first = last - d - c + 2, changed = true;
      break;
    case -2:
      if (first > 0) last = first - 1, first = last - d - c + 2, changed = true;
      break;
    case -1:
      if (first > 0) last = over > 0 ? last - over : last - d, first = last - d - c + 2, changed = true;
      break;
    default: break;
  }
  if (!changed) return;
  // Shifts the window right by the shortfall: -6..2 becomes 0..8.
  if (first < 0) last -= first, first = 0;
  links_->redraw();
}

bool tsolid_map::mouse_down(int x, int y, int button) {
  if (!links_->devices_exist() || !links_->modem_present()) return false;
  if (add_button.strictly_inside(x, y)) {
    if (button == 0) links_->add_service_zone();
    return true;
  }
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].rect.strictly_inside(x, y)) continue;
    // Selected first, so the zone is already chosen when the menu opens.
    select_item(items_[i].zone);
    if (button == 1) {
      menu_item = int(i);
      links_->open_zone_menu();
      links_->redraw();
    }
    return true;
  }
  return false;
}

void tsolid_map::select_item(int32_t zone) {
  if (!links_->devices_exist()) return;
  selected = zone;
  links_->select_zone(zone);
  if (zone >= 0) links_->clear_device_selection();
}

}  // namespace vz
