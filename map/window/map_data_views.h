// The map data as the map window and the map view read it: the distance table and its
// popup's commands, the submap button row with its notice, the submaps' service zones and
// the links drawn between the beacons of two-beacon submaps. Each view reads the submap
// list and the distance table it is given; what only the running program knows (the device
// list, settings, device 0's writes) is left to the subclasses in map/links/map_data_views_on_device_list.h.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "map/data/floors_model.h"
#include "map/data/frozen_ranges.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "map/editors/service_zones.h"
#include "map/engine/map_view_transform.h"
#include "map/files/supermap.h"
#include "map/view/map_view_links.h"
#include "map/window/map_rows_overlay.h"
#include "map/window/map_tables.h"

namespace vz {

// The distance table of the current submap. Devices are read through the list's links.
class map_tables_view : public map_tables_data {
 public:
  map_tables_view(tsubmaps_list& list, range_matrix& matrix, tdistance_popup_class& frozen)
      : list_(list), matrix_(matrix), frozen_(frozen) {}

  bool current_submap() override { return list_.current_submap() != nullptr; }
  bool current_submap_frozen() override;
  bool device_exists(int32_t address) override;
  bool is_mobile_beacon(int32_t address) override;
  distance_pair_state select_pair(int32_t row_address, int32_t column_address) override;
  void show_all() override { matrix_.show_all(); }
  std::vector<distance_table_row> distance_rows() override;
  distance_cell_info distance_cell(int32_t row_address, int32_t column_address) override;
  std::vector<int> submaps() override;
  void pair_operation(distance_op op) override;
  void set_pair_distance(double metres) override { frozen_.set_distance(metres); }

 protected:
  // Beacons of two submaps that are neither one nor neighbours have no distance to show.
  bool foreign_pair(uint8_t a, uint8_t b) const;

  tsubmaps_list& list_;
  range_matrix& matrix_;
  tdistance_popup_class& frozen_;
};

// All distances between the submap's members are there and the two directions agree.
bool submap_distances_good(const tsubmap& s, const range_matrix& matrix);

// The submap button row, the super-map's tiles beside it and the selected submap's notice.
class submap_rows_view : public map_rows_source {
 public:
  submap_rows_view(tsubmaps_list& list, range_matrix& matrix, tsupermap& supermap)
      : list_(list), matrix_(matrix), supermap_(supermap) {}

  // Over a tarnex the submaps not in the super-map's selected map are greyed.
  submap_bar_facts submaps() override;
  // Where the buttons landed: the list hit-tests its presses there.
  void submap_bar_drawn(const bar_layout& layout) override;
  supermap_bar_facts supermap() override;
  // Where the tiles landed: the super-map hit-tests its presses there.
  void map_bar_drawn(const bar_layout& layout) override;
  notice_facts notice() override;
  // "Click to add new submap" over the add button, "Submap 03. Click to select" over a tab.
  std::string bar_hint(int x, int y) override;
  // The add button asks the modem for the next submap, the Map button selects the modem, a
  // tab its submap (a right press opens its menu); a tab pressed over a tarnex brings the
  // map that holds it.
  bool bar_press(int x, int y, int kind) override;
  std::optional<tsubmap_menu> take_submap_menu() override { return std::exchange(menu_, std::nullopt); }
  void submap_menu_chosen(tsubmap_menu::item item) override { list_.submap_menu_chosen(item); }
  // A double click on a tab wakes a sleeping submap or puts an awake one to sleep.
  bool bar_double_click(int x, int y) override;
  // The wheel over the row's buttons pages the submaps.
  bool bar_wheel(int x, int y, int delta) override;
  void page_submaps(int step) override;
  void page_maps(int step) override { supermap_.turn_page(step); }
  // The rows end at the window's page controls; before the window, room for five buttons.
  int submap_page_left() override;
  int map_page_left() override;

 protected:
  bool distances_good(const tsubmap& s) const { return submap_distances_good(s, matrix_); }
  // The Map button: device 0 becomes the selected device.
  virtual void select_modem() = 0;
  // The left edge of the window's page controls of the submaps or of the maps, -1 while
  // the window is not there.
  virtual int window_page_left(bool maps) = 0;

  tsubmaps_list& list_;
  range_matrix& matrix_;
  tsupermap& supermap_;
  std::optional<tsubmap_menu> menu_;
};

// The service zones of the list's submaps, in the submaps' planes.
class service_zones_view : public service_zone_model {
 public:
  service_zones_view(tsubmaps_list& list, const tfloors& floors, const taffine_transform_map_view& view)
      : list_(list), floors_(floors), view_(view) {}

  int submap_count() override { return list_.count(); }
  int selected_index() override;
  void select(int index) override;
  int submap_id(int index) override;
  bool active(int index) override { return at(index) != nullptr; }
  // The height of the first member placed on the map is on a visible floor; with no member
  // placed, the submap's own height.
  bool on_visible_floor(int index) override;
  // The view looks along the submap's normal in its own plane, or from above on a submap
  // not turned out of the horizontal.
  bool plane_parallel_to_view(int index) override;
  tvector_3d_array& polygon(int index) override;
  tvector_3d to_plane(int index, const tvector_3d& world) override;
  tvector_3d vertex_world(int index, const tvector_3d& vertex) override;
  tvector_3d plane_to_world(int index, const tvector_3d& p) override;
  service_zone_look look(int index) override;
  service_zone_coverage coverage(int index) override;
  void mark_changed(int index) override;
  void set_owner_mouse(int index) override;
  bool zones_visible() override { return list_.get_service_areas_visible(); }
  void show_zones() override { list_.set_service_areas_visible(true); }

 protected:
  tsubmap* at(int index) const { return index >= 0 && index < list_.count() ? list_.at(index) : nullptr; }

  tsubmaps_list& list_;
  const tfloors& floors_;
  const taffine_transform_map_view& view_;
  tvector_3d_array empty_;
};

// The submaps as the map view's buttons, double click and device items read them.
class map_submaps_on_submaps_list final : public map_submaps {
 public:
  explicit map_submaps_on_submaps_list(tsubmaps_list& list) : list_(list) {}

  bool exists() override { return true; }
  int selected() override;
  int count() override { return list_.count(); }
  int first() override { return list_.count() > 0 ? list_.at(0)->id() : -1; }
  bool has(int number) override { return list_.find_submap(number) != nullptr; }
  bool frozen() override { return list_.map_frozen(); }
  bool locked(int number) override;
  bool mirror(int number) override;
  void set_mirror(int number, bool on) override;
  bool service_zone_mirror(int number) override;
  void set_service_zone_mirror(int number, bool on) override;
  // A submap that is not there keeps its beacons on top.
  bool beacons_on_top(int number) override;
  void set_beacons_on_top(int number, bool on) override;
  void fill_shown_pair() override { list_.fill_router_submaps(); }
  void select_submap(uint8_t number) override;
  bool submap_colour(int number, color_t& out) override;
  // The mobile beacon a beacon's submap is attached to, 0 for none.
  int32_t attached_rovik_of(int32_t beacon) override;
  // Addresses outside the radio range are never filtered out.
  bool beacon_passes_filter(int32_t address) override;

 private:
  tsubmaps_list& list_;
};

// The submaps of one or two beacons as links on the map.
class submap_links_view : public map_submap_links {
 public:
  explicit submap_links_view(tsubmaps_list& list) : list_(list) {}

  int32_t link_count() override { return list_.count(); }
  bool link(int32_t index, map_submap_link& out) override;
  void store_to_position(uint8_t number, const tvector_3d& p) override;
  tvector_3d to_position(uint8_t number) override;
  // The arrowheads the view keeps serve its double click; the anchor is not needed here.
  void set_label_anchor(uint8_t, float, float) override {}

 private:
  tsubmaps_list& list_;
  std::array<tvector_3d, 256> to_ends_{};
};

}  // namespace vz
