// The super-map's strip of tiles on the map window: which tile is selected and how that
// follows the pseudo devices of the member modems, where a press lands, the two popup
// menus and the paging of the strip. The window paints the tiles and stores their
// rectangles here; everything below works on those rectangles.
#include <algorithm>

#include "map/data/submap_model.h"
#include "map/files/supermap.h"

namespace vz {

namespace {

// Clears the guard however select_by_modem_index leaves.
struct selecting_guard {
  // The flag ends up false whatever it held before, so a caller has to test it before building a
  // guard on it.
  bool& flag;
  explicit selecting_guard(bool& f) : flag(f) { flag = true; }
  ~selecting_guard() { flag = false; }
};

}  // namespace

// Selecting a map drops the modem selection, so at most one of the two pointers is set afterwards.
// With relayout false only these pointers change, which lets select_by_modem_index follow an index
// without writing it back or laying out the buttons again.
void tsupermap::select_map(tsupermap_map* map, bool relayout) {
  selected_map = map;
  selected_modem = nullptr;
  if (!relayout) return;
  // A map without a modem leaves selected_modem_index at its previous value.
  if (map)
    if (const tsupermap_modem* m = find_modem(map->number)) selected_modem_index = modem_index(m);
  submaps_.select_submap(nullptr);
  links_->layout_device_buttons();
}

void tsupermap::select_modem(tsupermap_modem* modem, bool relayout) {
  selected_modem = modem;
  selected_map = nullptr;
  if (!relayout) return;
  selected_modem_index = modem_index(modem);
  submaps_.select_submap(nullptr);
  links_->layout_device_buttons();
}

// A modem that belongs to a map is shown through the tile of that map, a free one through its own
// tile: with map 3 the tile of map 3 is selected, with map 255 the modem itself. An index out of
// range, or a map number that is not found, leaves the selection as it was.
void tsupermap::select_by_modem_index(int32_t index) {
  // This test comes before the guard is built; a guard made by a nested call would clear the flag
  // while the outer call is still running.
  if (selecting) return;
  const selecting_guard guard(selecting);
  if (index < 0 || index >= int32_t(modems.size())) return;
  tsupermap_modem* m = modems[size_t(index)].get();
  if (m->map == kSupermapNoMap) {
    select_modem(m, false);
    return;
  }
  if (tsupermap_map* map = find_map(m->map)) select_map(map, false);
}

// True means the press was used up here. The first rectangle hit wins, in the order add tile,
// maps, modems; button 1 also opens the menu of the tile it has just selected.
bool tsupermap::mouse_down(int32_t x, int32_t y, int button) {
  if (!links_->main_is_tarnex()) return false;
  // A press on the add tile is consumed with any button, but only button 0 adds a map, and the
  // maps are stored only if add_map succeeds.
  if (add_tile_rect.hit(x, y)) {
    if (button == 0 && add_map()) store_maps();
    return true;
  }
  for (const auto& m : maps) {
    if (!m->tile_rect.hit(x, y)) continue;
    select_map(m.get(), true);
    if (button == 1) {
      links_->show_menu(popup_map_menu(m.get()));
      links_->repaint();
    }
    return true;
  }
  for (const auto& m : modems) {
    if (!m->tile_rect.hit(x, y)) continue;
    select_modem(m.get(), true);
    if (button == 1) {
      links_->show_menu(popup_modem_menu(m.get()));
      links_->repaint();
    }
    return true;
  }
  return false;
}

// A tile that the next paint leaves out would otherwise keep its last rectangle and go on taking
// presses there.
void tsupermap::clear_hit_rects() {
  add_tile_rect = pager_rect = {};
  for (const auto& m : maps) m->tile_rect = {};
  for (const auto& m : modems) m->tile_rect = {};
}

// The list has a fixed length and entries are switched by visibility. The tag of an assign entry
// is an index into modems, not a CPU id, so it holds only while that vector keeps its order.
std::vector<supermap_menu_item> tsupermap::popup_map_menu(tsupermap_map* map) {
  using a = supermap_menu_action;
  std::vector<supermap_menu_item> items{{a::delete_map, "Delete map"},
                                        {a::separator, ""},
                                        {a::upload, "Upload super-map to the modem"},
                                        {a::download, "Download map from the modem"},
                                        {a::unassign, "Unassign modem"}};
  const size_t first_assign = items.size();
  for (int i = 0; i < kSupermapMenuSlots; ++i) items.push_back({a::assign, "", 0, false});
  const bool assigned = map && find_modem(map->number) != nullptr;
  // Entries 2 to 4 (upload, download, unassign) need a modem behind the map.
  for (size_t k = 2; k < first_assign; ++k) items[k].visible = assigned;
  if (!assigned) {
    size_t slot = first_assign;
    for (size_t i = 0; i < modems.size() && slot < items.size(); ++i) {
      const tsupermap_modem& m = *modems[i];
      // Hidden modems and those already on a map are not offered, and free modems beyond the last
      // slot are left out.
      if (m.hidden || m.map != kSupermapNoMap) continue;
      items[slot++] = {a::assign, "Assign modem " + supermap_cpu_text(m.cpu_id), int32_t(i), true};
    }
    items[1].visible = slot > first_assign;
  }
  // menu_action works on whichever of the two pointers is set, so each menu sets its own and
  // clears the other.
  popup_map = map;
  popup_modem = nullptr;
  return items;
}

std::vector<supermap_menu_item> tsupermap::popup_modem_menu(tsupermap_modem* modem) {
  using a = supermap_menu_action;
  std::vector<supermap_menu_item> items{{a::remove_modem, "Remove modem"},
                                        {a::upload, "Upload super-map to the modem"}};
  for (int i = 0; i < kSupermapMenuSlots; ++i) {
    supermap_menu_item item{a::download_to_map, "", 0, false};
    if (size_t(i) < maps.size()) {
      // Here the tag is the map number, not its index: map 7 gets the text "map 07" and the tag 7.
      const uint8_t n = maps[size_t(i)]->number;
      item = {a::download_to_map, "Download map from modem to map " + std::string(n < 10 ? "0" : "") + std::to_string(n),
              n, true};
    }
    items.push_back(item);
  }
  popup_modem = modem;
  popup_map = nullptr;
  return items;
}

void tsupermap::menu_action(supermap_menu_action action, int32_t tag) {
  // This runs before popup_map is dereferenced, since the pointers date from the moment the menu
  // was built.
  forget_stale_pointers();
  tsupermap_modem* map_modem = popup_map ? find_modem(popup_map->number) : nullptr;
  switch (action) {
    case supermap_menu_action::delete_map:
      if (popup_map && delete_map(popup_map)) popup_map = nullptr;
      links_->repaint();
      break;
    // After a modem menu popup_modem is set and wins; after a map menu it is null and the modem of
    // the map is used.
    case supermap_menu_action::upload: upload_to_modem(popup_modem ? popup_modem : map_modem); break;
    case supermap_menu_action::download: download_map_from_modem(map_modem, popup_map); break;
    // The strip shows which modems are free: it is painted again.
    case supermap_menu_action::unassign:
      unassign_map(popup_map);
      links_->repaint();
      break;
    case supermap_menu_action::assign:
      assign_modem(popup_map, tag);
      links_->repaint();
      break;
    case supermap_menu_action::remove_modem: remove_modem(popup_modem); break;
    case supermap_menu_action::download_to_map:
      // The range test precedes the narrowing to a byte: 256 would become map 0, and 255 is the
      // mark for no map.
      if (popup_modem && tag >= 0 && tag < kSupermapNoMap) download_map_from_modem(popup_modem, find_map(uint8_t(tag)));
      break;
    case supermap_menu_action::separator: break;
  }
}

// Rounds up: 7 tiles at 3 per page give (7 + 2) / 3 = 3 pages.
int32_t tsupermap::page_count() const {
  const int32_t per = tiles_per_page();
  return (tile_count() + per - 1) / per;
}

void tsupermap::turn_page(int32_t direction) {
  const int32_t total = tile_count();
  const int32_t per = tiles_per_page();
  if (first_tile >= total) first_tile = total - 1;
  if (last_tile >= total) last_tile = total - 1;
  const int32_t visible = last_tile + 1 - first_tile;
  // Counts how many tiles of the inclusive range first_tile to last_tile go beyond one page: with
  // 4 per page, tiles 0 to 6 are 7 visible and 3 over.
  const int32_t over = std::max(visible - std::min(visible, per), 0);
  bool moved = false;
  if (direction > 0) {
    if (over >= per - 1 && last_tile < total - 1) {
      first_tile += per;
      // The width of the range is kept, so 0 to 6 becomes 4 to 10. This may pass the last tile;
      // the next call clamps it.
      last_tile = first_tile + visible - 1;
      moved = true;
    }
  } else if (direction < 0 && first_tile > 0) {
    last_tile -= over > 0 ? over : per;
    first_tile = last_tile - 2 * per + 2;
    moved = true;
  }
  if (!moved) return;
  // A range that starts before tile 0 is slid right at full width: -2 to 4 becomes 0 to 6.
  if (first_tile < 0) {
    last_tile -= first_tile;
    first_tile = 0;
  }
  links_->repaint();
}

}  // namespace vz
