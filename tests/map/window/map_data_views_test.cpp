// The map data as the map window and view read it: which beacons' distances the table
// shows and which it leaves white, the popup's freeze reaching the pair, the submap
// buttons' notice and rectangles, the links of two-beacon submaps and the service zones'
// heights; presses on the submap row and the super-map's tiles beside it; which zones
// show on the visible floors and which lie in the view's plane.
#include "map/window/map_data_views.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/map/data/submaps_fixture.h"

using namespace vz;

namespace {

// Answers both the submap list and the range matrix from one table of facts, so a device cannot
// look awake to one and asleep to the other. An address without an entry reads as an absent
// device.
struct fake_devices : submaps_links, range_matrix_devices {
  std::map<uint8_t, device_facts> facts;
  int32_t selected = -1;

  void selection_changed(tsubmap*) override {}
  void lock_submap_rows() override {}
  void members_changed() override {}
  void save_state_snapshot() override {}
  void scroll_tabs(int32_t) override {}
  bool devices_exist() override { return true; }
  device_facts device(uint8_t a) override { return facts.count(a) ? facts[a] : device_facts{}; }
  int32_t selected_device() override { return selected; }
  bool selected_is_rovik() override { return false; }
  int32_t selected_rovik_submap() override { return -1; }
  int32_t interface_mode() override { return 0; }
  bool device_shown(uint8_t) override { return true; }
  double now_days() override { return 500; }
  std::map<uint8_t, tvector_3d> placed;
  bool map_position(uint8_t a, tvector_3d& out) override {
    if (!placed.count(a)) return false;
    out = placed[a];
    return true;
  }
  void heights_message(const std::string&) override {}

  range_device_info device_info(uint8_t a, bool) override {
    const device_facts f = device(a);
    return {.found = f.present, .active = f.present, .sleeping = f.sleeping, .is_rovik = f.rovik};
  }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }

  // Replaces the whole record, so calling it again with sleeping set is how a test puts a beacon
  // to sleep.
  void beacon(uint8_t a, bool sleeping = false) {
    facts[a] = {.present = true, .sleeping = sleeping, .beacon = true, .channel_count = 1};
  }
  void rovik(uint8_t a) { facts[a] = {.present = true, .rovik = true}; }
};

class tables : public map_tables_view {
 public:
  using map_tables_view::map_tables_view;
  bool distance_table_enabled() override { return true; }
  bool compact_table() override { return false; }
  bool device0_streams_positions() override { return false; }
  bool busy() override { return false; }
  // No mobile beacon keeps a set of submaps without service here.
  bool noservice_enabled() override { return false; }
  std::vector<int32_t> noservice_devices() override { return {}; }
  noservice_cell_info noservice_cell(int32_t, int) override { return {}; }
  bool toggle_no_service(int32_t, int) override { return false; }
};

// The submap commands the list sends to the modem.
using fake_modem = testsupport::recording_submap_devices;

struct tarnex_links : supermap_links_stand_in {
  bool tarnex = false;
  bool main_is_tarnex() override { return tarnex; }
};

class rows : public submap_rows_view {
 public:
  using submap_rows_view::submap_rows_view;
  // This tarnex flag answers the row, while the one in tarnex_links answers the super-map, so a
  // test has to switch both for a consistent setup.
  bool shown = true, tarnex = false;
  int modem_selections = 0;
  bool submap_bar_shown() override { return shown; }
  bool tarnex_modem() override { return tarnex; }
  void post_submap_message(const std::string&) override {}

 protected:
  void select_modem() override { ++modem_selections; }
  int window_page_left(bool) override { return 600; }
};

class zones : public service_zones_view {
 public:
  using service_zones_view::service_zones_view;
  void write_submap_params() override {}
  bool zones_active() override { return true; }
  void journal(const std::string&) override {}
  bool assistant_visible() override { return false; }
};

// Provides submap a with beacons 1 and 2, b with 3 and 4, c with 5 alone, and rovik 9 outside the
// submaps. No distances are stored and no submap is selected at the start, so a test adds what it
// needs.
class map_data_views_test : public ::testing::Test {
 protected:
  void SetUp() override {
    list.set_links(&dev);
    list.set_devices(&modem);
    supermap.set_links(&tarnex);
    matrix.set_devices(&dev);
    for (uint8_t a : {1, 2, 3, 4, 5}) dev.beacon(a);
    dev.rovik(9);
    // The order gives the row indexes: beacons 1 to 5 take rows 0 to 4 and device 9 takes row 5.
    // Distances can be stored from here on, since store_both looks the rows up.
    matrix.sync_devices({{1}, {2}, {3}, {4}, {5}, {9}});
    a = list.add_submap(0, false);
    b = list.add_submap(1, false);
    c = list.add_submap(2, false);
    for (uint8_t m : {1, 2}) a->add_beacon(m);
    for (uint8_t m : {3, 4}) b->add_beacon(m);
    c->add_beacon(5);
  }
  // The matrix keeps a distance per direction, so both are stored. Both addresses must already
  // have rows from sync_devices.
  void store_both(uint8_t x, uint8_t y, double mm) {
    matrix.store_range(matrix.find_row(x, 0), matrix.find_row(y, 0), mm, false, false);
    matrix.store_range(matrix.find_row(y, 0), matrix.find_row(x, 0), mm, false, false);
  }

  // The row as the window draws it: the Map button, the three tabs, the add button.
  void draw_row(rows& r) {
    // Hand-made places 84 apart from x 90 give presses known targets without running the layout: x
    // 264 lies in the tab that starts at 258, and x 560 lies beyond the add button.
    bar_layout l;
    l.buttons = {{.index = kMapButton, .x = 90, .y = 300}, {.index = 0, .x = 174, .y = 300},
                 {.index = 1, .x = 258, .y = 300}, {.index = 2, .x = 342, .y = 300},
                 {.index = kAddButton, .x = 426, .y = 300}};
    l.last_visible = 2;
    r.submap_bar_drawn(l);
  }

  fake_devices dev;
  fake_modem modem;
  tarnex_links tarnex;
  tsubmaps_list list;
  // Members are built in declaration order, so list must stay above supermap, and matrix above
  // frozen, which are constructed from them.
  tsupermap supermap{list};
  tfloors floors;
  taffine_transform_map_view view;
  range_matrix matrix;
  tdistance_popup_class frozen{matrix};
  tsubmap *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(map_data_views_test, the_distance_table_shows_members_and_whites_out_foreign_pairs) {
  tables t(list, matrix, frozen);
  list.select_submap(a);
  const std::vector<distance_table_row> r = t.distance_rows();
  // There is a row for each device in the matrix, not just for members of the selected submap.
  ASSERT_EQ(r.size(), 6u);
  EXPECT_TRUE(r[0].member && r[1].member && !r[2].member);
  EXPECT_TRUE(r[5].mobile);
  EXPECT_EQ(matrix.row(5).is_rovik, true);

  // Beacons 1 and 3 are in different submaps, so their distance is foreign although it is stored.
  // The rovik belongs to no submap, yet its distance to a member is not foreign.
  store_both(1, 3, 6000);
  store_both(1, 2, 5000);
  store_both(1, 9, 2000);
  struct {
    uint8_t row, column;
    bool foreign;
  } cases[] = {{1, 2, false}, {1, 3, true}, {1, 9, false}};
  for (const auto& k : cases) EXPECT_EQ(t.distance_cell(k.row, k.column).foreign, k.foreign) << int(k.column);
  // Neighbouring submaps share their distances.
  list.link_nearby(0, 1);
  EXPECT_FALSE(t.distance_cell(1, 3).foreign);
  EXPECT_EQ(t.distance_cell(1, 2).text, "5.000");
  EXPECT_EQ(t.distance_cell(1, 99).text, "");

  // The popup's freeze-all takes the current submap's rows only.
  t.select_pair(1, 2);
  t.pair_operation(distance_op::freeze_all);
  // The freeze is applied by repeated calls until one returns false, so the loop must finish
  // before the pairs are read back.
  while (frozen.apply_next_frozen_range()) {
  }
  EXPECT_TRUE(t.select_pair(1, 2).frozen);
  EXPECT_TRUE(t.select_pair(2, 1).frozen);
  EXPECT_FALSE(t.select_pair(3, 4).frozen);
  // select_pair also moves the selection, and the reads above left it on 3 and 4, so the pair is
  // selected again before the toggle. The use switch is kept per direction: 2 to 1 becomes
  // excluded, 1 to 2 does not.
  t.select_pair(2, 1);
  t.pair_operation(distance_op::toggle_use);
  EXPECT_TRUE(t.select_pair(2, 1).excluded);
  EXPECT_FALSE(t.select_pair(1, 2).excluded);
}

TEST_F(map_data_views_test, the_notice_follows_the_selected_submaps_members_and_distances) {
  rows r(list, matrix, supermap);
  EXPECT_FALSE(r.notice().selected_unfrozen);
  list.select_submap(a);
  EXPECT_EQ(r.notice().state, submap_notice_state::bad_distances);
  store_both(1, 2, 5000);
  EXPECT_EQ(r.notice().state, submap_notice_state::complete);
  // The distances are good at this point, so the result shows that a sleeping member takes
  // precedence over the complete state.
  dev.beacon(2, true);
  const auto n = r.notice();
  EXPECT_EQ(n.state, submap_notice_state::sleeping);
  EXPECT_EQ(n.sleeping_members, "2");
  list.select_submap(c);
  EXPECT_EQ(r.notice().state, submap_notice_state::one_member);
  c->remove_beacon(5);
  EXPECT_EQ(r.notice().state, submap_notice_state::no_members);
  c->set_frozen(true);
  EXPECT_FALSE(r.notice().selected_unfrozen);
}

TEST_F(map_data_views_test, drawn_buttons_become_the_lists_tab_rectangles) {
  rows r(list, matrix, supermap);
  list.select_submap(b);
  dev.selected = 3;
  const submap_bar_facts f = r.submaps();
  ASSERT_EQ(f.submaps.size(), 3u);
  EXPECT_TRUE(f.submaps[1].selected && f.submaps[1].has_selected_device);
  EXPECT_FALSE(f.submaps[0].distances_good);

  bar_layout l;
  l.buttons = {{.index = kMapButton, .x = 90, .y = 300}, {.index = 1, .x = 174, .y = 300},
               {.index = kAddButton, .x = 258, .y = 300}};
  l.last_visible = 1;
  // A stale rectangle on a submap that the new layout leaves out. It must be cleared, or presses
  // could still hit a tab that is no longer drawn.
  a->tab = {1, 1, 2, 2};
  r.submap_bar_drawn(l);
  EXPECT_EQ(a->tab.right, 0);  // not drawn this time
  EXPECT_EQ(b->tab.left, 174);
  EXPECT_EQ(b->tab.bottom, 324);
  // head_tabs keeps the add button at 0 and the Map button at 1, the reverse of their order in the
  // row.
  EXPECT_EQ(list.head_tabs[0].left, 258);
  EXPECT_EQ(list.head_tabs[1].left, 90);
  EXPECT_EQ(list.last_visible_tab, 1);
}

TEST_F(map_data_views_test, the_submap_row_hints_its_add_button_and_its_tabs) {
  rows r(list, matrix, supermap);
  bar_layout l;
  l.buttons = {{.index = 1, .x = 174, .y = 300}, {.index = kAddButton, .x = 258, .y = 300}};
  l.last_visible = 1;
  r.submap_bar_drawn(l);
  // Hints use the rectangles of the last drawn row: x 180 is in the tab starting at 174, and a
  // point off the row gives an empty hint.
  EXPECT_EQ(r.bar_hint(180, 310), "Submap 01. Click to select");
  EXPECT_EQ(r.bar_hint(264, 310), "Click to add new submap");
  EXPECT_EQ(r.bar_hint(100, 100), "");
}

TEST_F(map_data_views_test, links_count_present_beacons_and_zones_sit_at_their_heights) {
  submap_links_view links(list);
  // A sleeping beacon still counts among the link's two beacons but not among the awake ones.
  dev.beacon(4, true);
  map_submap_link l;
  ASSERT_TRUE(links.link(1, l));
  EXPECT_EQ(l.number, 1);
  EXPECT_EQ(l.from, 3);
  EXPECT_EQ(l.to, 4);
  EXPECT_EQ(l.beacon_units, 2);
  EXPECT_EQ(l.awake_beacons, 1);
  EXPECT_FALSE(links.link(3, l));
  links.store_to_position(1, {1, 2, 3});
  EXPECT_EQ(links.to_position(1).y, 2);

  zones z(list, floors, view);
  b->settings.z_shift = 2;
  b->settings.zone_bottom = 0.5f;
  EXPECT_DOUBLE_EQ(z.vertex_world(1, {4, 5, 0}).z, 2.5);
  service_zone_look look = z.look(1);
  EXPECT_DOUBLE_EQ(look.z_low, 2.5);
  EXPECT_DOUBLE_EQ(look.z_high, 2);
  // A zone bottom of 0 means no limit of its own: the zone then reaches 60 either side of the
  // shift, 2 - 60 = -58 and 2 + 60 = 62.
  b->settings.zone_bottom = 0;
  look = z.look(1);
  EXPECT_DOUBLE_EQ(look.z_low, -58);
  EXPECT_DOUBLE_EQ(look.z_high, 62);
  EXPECT_EQ(z.polygon(7).size(), 0u);
  z.set_owner_mouse(1);
  EXPECT_TRUE(b->service_area_owner_user);
  EXPECT_DOUBLE_EQ(b->owner_time, 500);
}

TEST_F(map_data_views_test, presses_on_the_submap_row_add_select_and_open_the_menu) {
  rows r(list, matrix, supermap);
  // Presses are matched against the rectangles of the last drawn row, so the row has to be drawn
  // before the first press.
  draw_row(r);
  list.set_map_frozen_flag(true);
  struct press {
    const char* what;
    int x, kind;
    bool taken;
    tsubmap* selected;
    bool menu;
    int modem_selections;
    size_t commands;
  };
  // Presses land inside the buttons; each case starts from the state the last one left.
  const press presses[] = {
      {"left on a tab", 264, 0, true, b, false, 0, 0},
      {"right on a tab opens its menu", 348, 1, true, c, true, 0, 0},
      {"the Map button selects the modem", 96, 0, true, c, false, 1, 0},
      {"right on the add button does nothing", 432, 1, false, c, false, 1, 0},
      {"left on the add button", 432, 0, true, c, false, 1, 1},
      {"beside the row", 560, 0, false, c, false, 1, 1},
  };
  for (const press& p : presses) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(r.bar_press(p.x, 310, p.kind), p.taken);
    EXPECT_EQ(list.selected(), p.selected);
    EXPECT_EQ(r.take_submap_menu().has_value(), p.menu);
    // Both counts run on over the cases, so a case that adds nothing repeats the number before it.
    EXPECT_EQ(r.modem_selections, p.modem_selections);
    EXPECT_EQ(modem.commands.size(), p.commands);
  }
  // The add command asks for the number after the last submap; the map thaws for it.
  EXPECT_EQ(modem.commands[0], std::make_pair(0, 3));
  EXPECT_FALSE(list.map_frozen());

  // A row the window does not show takes no press, double click or wheel.
  r.shown = false;
  // x 264 is over b's tab while c is selected, so a press let through would change the selection,
  // and a double click would put b to sleep, as it does below once the row is shown.
  EXPECT_FALSE(r.bar_press(264, 310, 0));
  EXPECT_FALSE(r.bar_double_click(264, 310));
  EXPECT_FALSE(r.bar_wheel(264, 310, -120));
  EXPECT_EQ(list.selected(), c);
  EXPECT_FALSE(b->sleeping);
  r.shown = true;
  EXPECT_TRUE(r.bar_double_click(264, 310));
  EXPECT_TRUE(b->sleeping);
  EXPECT_FALSE(r.bar_double_click(560, 310));
  EXPECT_TRUE(r.bar_wheel(432, 310, -120));
  EXPECT_FALSE(r.bar_wheel(560, 310, -120));
}

TEST_F(map_data_views_test, over_a_tarnex_the_row_follows_the_super_maps_maps) {
  rows r(list, matrix, supermap);
  // Map 0 holds submap 0, map 4 holds submap 1, and submap 2 is in no map. Map number 4 gets tile
  // index 1, so mixing up number and index would fail the checks below.
  supermap.get_or_add_submap(0, 0);
  supermap.get_or_add_submap(4, 1);
  draw_row(r);
  const submap_bar_facts plain = r.submaps();
  EXPECT_FALSE(plain.submaps[1].outside_current_map);

  tarnex.tarnex = r.tarnex = true;
  // A tab pressed with no map selected brings the map that holds its submap.
  ASSERT_TRUE(r.bar_press(264, 310, 0));
  ASSERT_NE(supermap.selected_map, nullptr);
  EXPECT_EQ(supermap.selected_map->number, 4);
  EXPECT_EQ(list.selected(), b);
  const submap_bar_facts greyed = r.submaps();
  EXPECT_TRUE(greyed.submaps[0].outside_current_map);
  EXPECT_FALSE(greyed.submaps[1].outside_current_map);
  EXPECT_TRUE(greyed.submaps[2].outside_current_map);

  // The tiles: the maps, the selected one marked; where they are drawn they take presses
  // before the submap row.
  const supermap_bar_facts tiles = r.supermap();
  ASSERT_EQ(tiles.maps.size(), 2u);
  EXPECT_FALSE(tiles.maps[0].current);
  EXPECT_TRUE(tiles.maps[1].current);
  bar_layout l;
  // The tile covers the place where tab 0 was drawn, so the press at x 180 hits both and shows
  // that the tile wins.
  l.buttons = {{.index = 0, .x = 174, .y = 300}};
  r.map_bar_drawn(l);
  EXPECT_EQ(supermap.per_page, bar_buttons_per_row(600));
  ASSERT_TRUE(r.bar_press(180, 310, 0));
  EXPECT_EQ(supermap.selected_map->number, 0);
  EXPECT_EQ(list.selected(), nullptr);  // a map's tile takes the submap selection away
}

TEST_F(map_data_views_test, zones_show_on_the_visible_floors_and_lie_in_the_views_plane) {
  zones z(list, floors, view);
  // Floor 2 is the one visible floor, so a zone shows when its deciding height lies on it: 4 and 5
  // do, 1 does not.
  floors.set_all_visible(false);
  floors.floor(2)->set_visible(true);  // 3.5 m to 7 m
  struct row {
    const char* what;
    std::map<uint8_t, tvector_3d> placed;
    float z_shift;
    bool visible;
  };
  const row rows_[] = {
      {"a placed member on the floor", {{3, {0, 0, 4}}}, 1, true},
      {"the first placed member decides", {{3, {0, 0, 1}}, {4, {0, 0, 4}}}, 5, false},
      {"the second member when the first is not placed", {{4, {0, 0, 4}}}, 1, true},
      {"no member placed: the submap's height", {}, 5, true},
      {"no member placed, the submap below the floor", {}, 1, false},
  };
  // In the second case the other member at 4 and the shift of 5 would both pass, so the false
  // result shows that the first placed member's height of 1 decides alone.
  for (const row& k : rows_) {
    SCOPED_TRACE(k.what);
    dev.placed = k.placed;
    b->settings.z_shift = k.z_shift;
    EXPECT_EQ(z.on_visible_floor(1), k.visible);
  }
  // The last case left the zone hidden, so it now passes because of show_all; a missing submap
  // still fails.
  floors.set_show_all(true);
  EXPECT_TRUE(z.on_visible_floor(1));
  EXPECT_FALSE(z.on_visible_floor(7));

  list.select_submap(a);
  c->settings.roll = 20;  // turned out of the horizontal
  struct plane_row {
    int32_t plane;
    bool a, b, c;
  };
  // Both a and b pass in the XY plane, yet in the submap plane just the selected a does, so having
  // the same orientation is not enough there.
  const plane_row planes[] = {
      {kViewPlaneXY, true, true, false},
      {kViewPlaneYZ, false, false, false},
      {kViewPlaneSubmap, true, false, false},
  };
  for (const plane_row& k : planes) {
    SCOPED_TRACE(k.plane);
    view.set_view_plane(k.plane);
    EXPECT_EQ(z.plane_parallel_to_view(0), k.a);
    EXPECT_EQ(z.plane_parallel_to_view(1), k.b);
    EXPECT_EQ(z.plane_parallel_to_view(2), k.c);
  }
  EXPECT_FALSE(z.plane_parallel_to_view(7));
}

TEST_F(map_data_views_test, the_view_finds_submaps_by_number_and_lets_addresses_outside_the_radio_range_through) {
  map_submaps_on_submaps_list v(list);
  EXPECT_EQ(v.first(), 0);
  EXPECT_EQ(v.count(), 3);
  EXPECT_EQ(v.selected(), -1);
  v.select_submap(2);
  v.select_submap(9);  // no such submap: the selection stays
  EXPECT_EQ(list.selected(), c);
  EXPECT_EQ(v.selected(), 2);

  // A submap that is not there is neither mirrored nor coloured and keeps beacons on top.
  b->beacons_on_top = false;
  v.set_mirror(1, true);
  v.set_mirror(9, true);
  EXPECT_TRUE(b->mirror);
  EXPECT_TRUE(v.mirror(1));
  EXPECT_FALSE(v.mirror(9));
  EXPECT_FALSE(v.beacons_on_top(1));
  EXPECT_TRUE(v.beacons_on_top(9));
  color_t colour = 0;
  EXPECT_TRUE(v.submap_colour(1, colour));
  EXPECT_FALSE(v.submap_colour(9, colour));

  // Beacons of b report its rovik, while beacon 1 in another submap reports 0. 300 and -1 do not
  // fit a uint8_t; narrowing 300 would give 44, so such values must not be looked up as addresses.
  b->settings.attach_rovik = 9;
  const struct {
    int32_t beacon, rovik;
  } attached[] = {{3, 9}, {4, 9}, {1, 0}, {300, 0}, {-1, 0}};
  for (const auto& k : attached) EXPECT_EQ(v.attached_rovik_of(k.beacon), k.rovik) << k.beacon;

  // With a submap selected only the beacons of submaps whose beacons show pass.
  a->stat_beacons_visible = false;
  b->stat_beacons_visible = c->stat_beacons_visible = true;
  const struct {
    int32_t address;
    bool passes;
  } filter[] = {{1, false}, {3, true}, {5, true}, {-1, true}, {256, true}};
  for (const auto& k : filter) EXPECT_EQ(v.beacon_passes_filter(k.address), k.passes) << k.address;
}

}  // namespace
