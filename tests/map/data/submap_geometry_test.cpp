// Moves and turns of submaps on the map: the turn arithmetic with its right-angle snap and
// wrap, the whole-map move and its way back, the service area following a move and a turn,
// chains of submaps that share beacons, the refusals of nailed beacons and a frozen map,
// the hold of the position packs, the frequencies heard in overlapping service areas and
// the colours a submap is drawn in.
#include "map/data/submap_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "map/data/beacon_drag.h"
#include "map/data/submap_model.h"
#include "map/view/polled_positions.h"
#include "support/fake_clock.h"
#include "tests/map/data/quiet_submaps_links.h"

using namespace vz;

namespace {

// A map of a few beacons at fixed places, a view of 10 pixels a metre with y up, and what
// the moves told the program.
struct fake_map : testsupport::quiet_submaps_links, submap_moves_links {
  std::map<uint8_t, device_facts> devices;
  std::map<uint8_t, tvector_3d> positions;
  // In nails, 1 stands for the floor plan and 2 for the ether, as the refusal texts below show.
  std::map<uint8_t, int32_t> nails, hz;
  double scale = 10;
  int writes = 0;
  bool ctrl = false, in_setup = false;
  std::vector<std::string> messages, notices;
  // Both ways of placing a single beacon record here: z is -1 when it went through the assistant
  // and 0 when it was placed directly.
  std::vector<std::pair<uint8_t, tvector_3d>> placed;

  // The count comes before the index because operator[] would add an empty entry for an unknown
  // address.
  device_facts device(uint8_t a) override { return devices.count(a) ? devices[a] : device_facts{}; }
  bool map_position(uint8_t a, tvector_3d& out) override {
    if (!positions.count(a)) return false;
    out = positions[a];
    return true;
  }
  // submap_moves_links
  bool view_exists() override { return true; }
  // Screen y grows downwards, so both conversions negate y and undo each other: 20 pixels right
  // and 10 up, (20, -10), is (2, 1) on the map.
  tvector_3d screen_to_map(double x, double y) override { return {x / scale, -y / scale, 0}; }
  tvector_3d map_to_screen(const tvector_3d& p) override { return {p.x * scale, -p.y * scale, 0}; }
  double view_scale() override { return scale; }
  void set_item_position(uint8_t a, const tvector_3d& p) override { positions[a] = p; }
  void shift_items(const std::array<bool, 256>& marked, float dx, float dy) override {
    for (auto& [a, p] : positions)
      if (marked[a]) p = {p.x + dx, p.y + dy, p.z};
  }
  bool all_floors_shown() override { return true; }
  bool z_visible(int32_t) override { return true; }
  void repaint() override {}
  int32_t nail_kinds(uint8_t a) override { return nails.count(a) ? nails[a] : 0; }
  int32_t frequency_hz(uint8_t a) override { return hz.count(a) ? hz[a] : -1; }
  // Only counted: nothing is packed here, so a test that needs the effect of the write on the
  // selected submap calls apply_pending_rotation itself.
  void write_submap_params() override { ++writes; }
  bool ctrl_held() override { return ctrl; }
  void show_notice(const std::string& t, int, color_t, int) override { notices.push_back(t); }
  void post_drag_message(const std::string& t, int, color_t) override { messages.push_back(t); }
  bool assistant_running() override { return false; }
  bool assistant_in_setup() override { return in_setup; }
  void assistant_set_beacon_position(uint8_t a, double x, double y) override { placed.push_back({a, {x, y, -1}}); }
  void place_beacon(uint8_t a, double x, double y) override { placed.push_back({a, {x, y, 0}}); }

  void beacon(uint8_t a, double x, double y) {
    devices[a] = {.present = true, .robot = false, .sleeping = false, .beacon = true, .channel_count = 1};
    positions[a] = {x, y, 0};
  }
};

class submap_geometry_test : public ::testing::Test {
 protected:
  // The list, the drag, the pack hold and the moves link outlive a test, so each is put back to
  // its start; a hold or a deferred move left by one test could change the next.
  void SetUp() override {
    list.clear(false);
    list.set_links(&map);
    list.pending_move = {};
    list.set_map_frozen_flag(false);
    saved_ = submap_moves_link();
    submap_moves_link() = &map;
    coordinates_pack_state() = {};
    beacon_drag().stop();
    beacon_drag().deferred_move = {};
  }
  // The drag and the list are cleared while the links still lead to the fake. The links are then
  // taken back because the fake dies with the fixture.
  void TearDown() override {
    beacon_drag().stop();
    list.clear(false);
    list.set_links(nullptr);
    submap_moves_link() = saved_;
    coordinates_pack_state() = {};
  }
  tsubmap* submap(int32_t id, std::initializer_list<uint8_t> members, float x_shift = 0, float y_shift = 0) {
    tsubmap* s = list.add_submap(id, false);
    for (uint8_t a : members) s->add_beacon(a);
    // A drop waits while a submap is being read, so with this flag left up the drags below would
    // be deferred instead of applied.
    s->read_pending = false;
    s->settings.x_shift = x_shift;
    s->settings.y_shift = y_shift;
    return s;
  }
  tvector_3d at(uint8_t a) { return map.positions[a]; }
  // A press on the beacon held past the hold time.
  static tdragging_beacon& hold(uint8_t address, testsupport::fake_clock& clock) {
    // The caller's fake clock must exist before the press, since the hold is measured on it from
    // the press to start_after_hold.
    tdragging_beacon& drag = beacon_drag();
    drag.press(address, 0, 0, 0, 0);
    clock.advance(tdragging_beacon::kHoldSeconds + 0.01);
    drag.start_after_hold();
    return drag;
  }

  tsubmaps_list& list = main_submaps();
  fake_map map;

 private:
  submap_moves_links* saved_ = nullptr;
};

void expect_near(const tvector_3d& p, double x, double y, const char* what) {
  EXPECT_NEAR(p.x, x, 1e-4) << what;
  EXPECT_NEAR(p.y, y, 1e-4) << what;
}

}  // namespace

TEST(submap_rotate_point, positive_angles_turn_clockwise_with_y_up) {
  struct row {
    double x, y, degrees, want_x, want_y;
  } rows[] = {
      {1, 0, 90, 0, -1}, {0, 1, 90, 1, 0}, {1, 1, 180, -1, -1}, {2, 3, 0, 2, 3}, {1, 0, -90, 0, 1},
  };
  for (const row& r : rows) {
    double x = r.x, y = r.y;
    tsubmap::rotate_point(x, y, r.degrees);
    EXPECT_NEAR(x, r.want_x, 1e-12) << r.x << "," << r.y << " by " << r.degrees;
    EXPECT_NEAR(y, r.want_y, 1e-12) << r.x << "," << r.y << " by " << r.degrees;
  }
}

TEST_F(submap_geometry_test, a_turn_steps_snaps_to_a_crossed_right_angle_and_wraps) {
  // All values are hundredths of a degree. A positive step lowers the rotation, and pending is the
  // part really turned: start minus result, before the wrap. From 8800 a step of -500 would reach
  // 9300, but it stops at 9000 and leaves -200. In the last row 27100 + 20000 = 47100 passes
  // 36000, stops there and is stored as 0, so pending is 27100 - 36000 = -8900.
  struct row {
    int32_t from, step, want, pending;
  } rows[] = {
      {8800, 500, 8300, 500},       // 88 degrees, a wheel notch back: 83
      {8800, -500, 9000, -200},     // crosses 90: stops on it
      {8800, -100, 8900, -100},     // a fine step never snaps
      {8800, -150, 8950, -150},     // not large either
      {100, 500, 0, 100},           // crosses 0
      {35950, -100, 50, -100},      // past a full turn comes back
      {-35950, 100, -50, 100},      // and the same below
      {27100, -20000, 36000 % 36000, -8900},  // crosses 360 (the first right angle tried in order)
  };
  for (const row& r : rows) {
    list.clear(false);
    list.pending_move = {};
    tsubmap* s = submap(1, {1, 2});
    list.select_submap(s);
    s->settings.rotation_centideg = r.from;
    list.rotate_current_submap(r.step);
    EXPECT_EQ(s->settings.rotation_centideg, r.want) << r.from << " by " << r.step;
    EXPECT_EQ(list.pending_move.rotation, r.pending) << r.from << " by " << r.step;
    EXPECT_EQ(list.pending_move.rotation_step, 0);
    EXPECT_TRUE(list.has_pending_map_move());
    EXPECT_TRUE(list.rotation_edited);
  }
}

TEST_F(submap_geometry_test, a_pending_turn_reaches_the_service_area_with_the_write) {
  tsubmap* s = submap(1, {1, 2}, 10, 0);
  // The corners are placed about the shift (10, 0): the first lies 1 m to its right and ends 1 m
  // above it, the second lies 2 m above and ends 2 m to its left.
  s->service_area = {{11, 0, 0}, {10, 2, 0}, {9, 0, 0}};
  list.select_submap(s);
  list.rotate_current_submap(-9000);  // -90 degrees: the rotation value grows by 90
  ASSERT_EQ(list.pending_move.rotation, -9000);
  s->service_area_changed = false;
  list.apply_pending_rotation();
  // Turned by -90 (counter-clockwise) about the submap's shift.
  expect_near(s->service_area[0], 10, 1, "first corner");
  expect_near(s->service_area[1], 8, 0, "second corner");
  expect_near(s->service_area[2], 10, -1, "third corner");
  EXPECT_TRUE(s->service_area_changed);
  EXPECT_FALSE(list.has_pending_map_move());
  EXPECT_FALSE(list.rotation_edited);
}

TEST_F(submap_geometry_test, a_dragged_submap_moves_its_chain_and_a_drag_back_restores_it) {
  map.beacon(1, 0, 0);
  map.beacon(2, 4, 0);
  map.beacon(3, 8, 0);
  map.beacon(9, 20, 20);
  // Beacon 2 links a to b, and nothing links c to either. The drag therefore has to carry a and b,
  // with beacon 3 through b, and leave c and beacon 9 alone.
  tsubmap* a = submap(1, {1, 2}, 1, 1);
  tsubmap* b = submap(2, {2, 3}, 5, 5);
  tsubmap* c = submap(3, {9}, 7, 7);
  a->service_area = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  b->service_area = {{4, 0, 0}, {5, 0, 0}, {5, 1, 0}};
  list.select_submap(a);

  // Here drag_y counts upwards, unlike the screen y of the fake: 20 pixels become +2 m, and
  // y_shift goes from 1 to 3.
  list.pending_move.drag_x = 30;  // pixels: 3 m right, 2 m up at 10 px/m
  list.pending_move.drag_y = 20;
  // The commit moves the shifts, the map items and the chained area at once, but leaves the
  // selected submap's own area to apply_pending_rotation. Shifting that area in both places would
  // move it twice.
  ASSERT_TRUE(list.commit_submap_drag());
  EXPECT_TRUE(list.has_pending_map_move());  // until the write takes it
  EXPECT_FLOAT_EQ(a->settings.x_shift, 4);
  EXPECT_FLOAT_EQ(a->settings.y_shift, 3);
  EXPECT_FLOAT_EQ(b->settings.x_shift, 8);
  EXPECT_FLOAT_EQ(b->settings.y_shift, 7);
  EXPECT_FLOAT_EQ(c->settings.x_shift, 7);
  expect_near(b->service_area[0], 7, 2, "chained area");
  expect_near(at(1), 3, 2, "own member");
  expect_near(at(2), 7, 2, "shared member, moved once");
  expect_near(at(3), 11, 2, "member of the chained submap");
  expect_near(at(9), 20, 20, "member of an unrelated submap");
  EXPECT_EQ(map.writes, 1);
  EXPECT_EQ(coordinates_pack_state().hold, kChainMoveHoldChecks);
  // The write packs the selected submap: its own area takes the shift then.
  list.apply_pending_rotation();
  expect_near(a->service_area[0], 3, 2, "own area after the write");
  EXPECT_FALSE(list.has_pending_map_move());

  list.pending_move.drag_x = -30;
  list.pending_move.drag_y = -20;
  ASSERT_TRUE(list.commit_submap_drag());
  list.apply_pending_rotation();
  EXPECT_FLOAT_EQ(a->settings.x_shift, 1);
  EXPECT_FLOAT_EQ(b->settings.y_shift, 5);
  expect_near(a->service_area[0], 0, 0, "own area back");
  expect_near(b->service_area[2], 5, 1, "chained area back");
  expect_near(at(1), 0, 0, "own member back");
  expect_near(at(3), 8, 0, "chained member back");
  EXPECT_FALSE(list.commit_submap_drag());  // nothing dragged: nothing written
  EXPECT_EQ(map.writes, 2);
}

TEST_F(submap_geometry_test, a_dragged_beacon_moves_every_submap_sharing_it_and_holds_the_packs) {
  testsupport::fake_clock clock;
  map.beacon(1, 0, 0);
  map.beacon(2, 4, 0);
  map.beacon(3, 8, 0);
  map.beacon(4, 0, 9);
  tsubmap* a = submap(1, {1, 2}, 0, 0);
  tsubmap* b = submap(2, {2, 3}, 4, 0);
  tsubmap* c = submap(3, {4}, 0, 9);
  tdragging_beacon& drag = beacon_drag();
  // Only b holds beacon 3; a joins the move through beacon 2, the member it shares with b.
  drag.press(3, 0, 0, 0, 0);
  ASSERT_EQ(drag.pressed, 3);
  EXPECT_DOUBLE_EQ(drag.press_x, 80);  // the item's own place on the screen
  clock.advance(0.31);
  drag.start_after_hold();
  ASSERT_TRUE(drag.is_dragging());
  // The drop is measured from the beacon's own screen place, (80, 0), not from the zeros passed to
  // the press: 100 - 80 = 20 pixels make 2 m, and -10 in screen y makes 1 m up.
  drag.drop(80 + 20, 0 - 10);  // 2 m right, 1 m up
  EXPECT_FALSE(drag.is_dragging());
  EXPECT_FLOAT_EQ(a->settings.x_shift, 2);
  EXPECT_FLOAT_EQ(a->settings.y_shift, 1);
  EXPECT_FLOAT_EQ(b->settings.x_shift, 6);
  EXPECT_FLOAT_EQ(c->settings.x_shift, 0);
  expect_near(at(1), 2, 1, "first submap's own member");
  expect_near(at(2), 6, 1, "shared member");
  expect_near(at(4), 0, 9, "member of the submap apart");
  EXPECT_EQ(map.writes, 1);
  EXPECT_EQ(coordinates_pack_state().hold, kChainMoveHoldChecks);
  // Each device-list check lowers the hold.
  lower_coordinates_pack_hold();
  EXPECT_EQ(coordinates_pack_state().hold, kChainMoveHoldChecks - 1);
}

TEST_F(submap_geometry_test, presses_that_start_no_drag) {
  testsupport::fake_clock clock;
  map.beacon(1, 0, 0);
  map.devices[7] = {.present = true, .rovik = true};
  map.positions[7] = {1, 1, 0};
  submap(1, {1});
  tdragging_beacon& drag = beacon_drag();
  // Released (and timed) before the hold passed.
  drag.press(1, 0, 0, 0, 0);
  // 0.2 s is short of the hold, while the 0.31 s of the test above is past it. Called too early,
  // start_after_hold starts nothing and the press stays remembered.
  clock.advance(0.2);
  drag.start_after_hold();
  EXPECT_FALSE(drag.is_dragging());
  EXPECT_EQ(drag.pressed, 1);
  // A mobile beacon is never dragged; its press is forgotten after the hold.
  drag.press(7, 0, 0, 0, 0);
  clock.advance(0.4);
  drag.start_after_hold();
  EXPECT_FALSE(drag.is_dragging());
  EXPECT_EQ(drag.pressed, -1);
  // No map item: no press.
  drag.press(40, 0, 0, 0, 0);
  EXPECT_EQ(drag.pressed, -1);
  // A frozen map says so.
  list.set_map_frozen_flag(true);
  drag.press(1, 0, 0, 0, 0);
  clock.advance(0.4);
  drag.start_after_hold();
  EXPECT_FALSE(drag.is_dragging());
  EXPECT_EQ(map.notices, (std::vector<std::string>{"Map is frozen"}));
}

TEST_F(submap_geometry_test, nailed_beacons_refuse_or_narrow_a_drag) {
  // Beacon 1 is dragged in a chain of 1, 2 and 3. An ether nail in the chain refuses the move
  // unless Ctrl was held. A floor plan nail refuses it on the dragged beacon; elsewhere in the
  // chain it narrows the move to the dragged beacon alone, even with beacon 2 on the ether.
  struct row {
    const char* name;
    uint8_t dragged;
    std::map<uint8_t, int32_t> nails;
    bool ctrl;
    std::string message;  // empty: no refusal
    bool chain_moves;
    bool placed_alone;
  } rows[] = {
      {"ether in the chain", 1, {{3, 2}}, false, "Can't move submap - beacon n3 is nailed to ether", false, false},
      {"two on the ether", 1, {{3, 2}, {2, 2}}, false, "Can't move submap - beacons n2,n3 are nailed to ether", false,
       false},
      {"the dragged one on the floor plan", 1, {{1, 1}}, false, "Can't move: beacon n1 is nailed to floorplan", false,
       false},
      {"floor plan elsewhere in the chain", 1, {{3, 1}, {2, 2}}, false, "", false, true},
      {"Ctrl held at the press", 1, {{3, 2}}, true, "", true, false},
      {"ether outside the chain", 1, {{9, 2}}, false, "", true, false},
  };
  for (const row& r : rows) {
    testsupport::fake_clock clock;
    list.clear(false);
    map.messages.clear();
    map.placed.clear();
    map.writes = 0;
    // The beacons are set again for each row, since a move in an earlier row has changed their
    // positions.
    map.beacon(1, 0, 0);
    map.beacon(2, 4, 0);
    map.beacon(3, 8, 0);
    map.beacon(9, 0, 9);
    map.nails = r.nails;
    // Set before hold(), because Ctrl counts as it is at the press.
    map.ctrl = r.ctrl;
    tsubmap* a = submap(1, {1, 2});
    submap(2, {2, 3});
    submap(3, {9});
    tdragging_beacon& drag = hold(r.dragged, clock);
    // Ten pixels to the right are 1 m, so an x_shift other than 0 shows that the chain moved.
    drag.drop(drag.press_x + 10, drag.press_y);
    EXPECT_EQ(map.messages.empty() ? "" : map.messages.back(), r.message) << r.name;
    EXPECT_EQ(a->settings.x_shift != 0, r.chain_moves) << r.name;
    EXPECT_EQ(map.writes, r.chain_moves ? 1 : 0) << r.name;
    EXPECT_EQ(map.placed.size(), r.placed_alone ? 1u : 0u) << r.name;
    EXPECT_FALSE(drag.is_dragging()) << r.name;
  }
  map.ctrl = false;
}

TEST_F(submap_geometry_test, a_drop_while_submaps_are_read_waits_for_their_answers) {
  testsupport::fake_clock clock;
  map.beacon(1, 0, 0);
  tsubmap* a = submap(1, {1});
  a->read_pending = true;
  tdragging_beacon& drag = hold(1, clock);
  // Taking a submap's block sets its shift from the modem, so a move applied while the read is
  // open could be overwritten by the answer. The drop is kept in deferred_move instead.
  drag.drop(10, 0);
  EXPECT_FLOAT_EQ(a->settings.x_shift, 0);
  EXPECT_TRUE(drag.deferred_move.pending);
  drag.apply_deferred_move();  // still reading
  EXPECT_FLOAT_EQ(a->settings.x_shift, 0);
  a->read_pending = false;
  drag.apply_deferred_move();
  EXPECT_FLOAT_EQ(a->settings.x_shift, 1);
  EXPECT_FALSE(drag.deferred_move.pending);
  // A second call must not add another metre: the first one lowered pending.
  drag.apply_deferred_move();  // applied once
  EXPECT_FLOAT_EQ(a->settings.x_shift, 1);
}

TEST_F(submap_geometry_test, a_submap_turn_is_refused_for_nailed_beacons_other_than_its_pivot) {
  struct row {
    const char* name;
    std::map<uint8_t, int32_t> nails;
    std::string message;
  } rows[] = {
      {"the pivot may be nailed", {{3, 2}}, ""},
      {"a member", {{1, 2}}, "Can't rotate submap - beacon n1 is nailed to ether"},
      {"floor plan first", {{1, 2}, {2, 1}}, "Can't rotate submap - beacon n2 is nailed to floorplan"},
      {"through a shared member", {{5, 2}, {6, 2}}, "Can't rotate submap - beacons n5,n6 are nailed to ether"},
  };
  for (const row& r : rows) {
    list.clear(false);
    map.messages.clear();
    map.nails = r.nails;
    tsubmap* s = submap(1, {1, 2, 3});
    s->starting_beacons[0] = 1;  // not shared: the pivot is the last shared member, 3
    // Submap 2 shares beacon 3 with the turned submap and submap 3 shares beacon 2, so the search
    // for nails reaches beacons 5 and 6, and nails on them refuse the turn as well.
    submap(2, {3, 4});
    submap(3, {2, 5, 6});
    list.select_submap(s);
    // The call returns true when it refuses and posts the reason. In the third row both kinds of
    // nail are present and only the floor plan one is named.
    EXPECT_EQ(beacon_drag().refuse_submap_rotation(), !r.message.empty()) << r.name;
    EXPECT_EQ(map.messages.empty() ? "" : map.messages.back(), r.message) << r.name;
  }
}

TEST_F(submap_geometry_test, frequencies_heard_where_service_areas_overlap) {
  // Beacons 1 and 4 share 31000, so the test tells distinct frequencies from beacons: in the strip
  // from x 3 to 4 all four beacons are heard, but they give 31000, 37000 and 43000, three and not
  // four.
  map.hz = {{1, 31000}, {2, 37000}, {3, 43000}, {4, 31000}};
  tsubmap* a = submap(1, {1, 2});
  tsubmap* b = submap(2, {3, 4});
  a->service_area = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  b->service_area = {{10, 0, 0}, {14, 0, 0}, {14, 4, 0}, {10, 4, 0}};
  EXPECT_EQ(list.max_frequencies_in_service_areas(), 2);  // apart: two in each
  b->service_area = {{3, 0, 0}, {7, 0, 0}, {7, 4, 0}, {3, 4, 0}};
  EXPECT_EQ(list.max_frequencies_in_service_areas(), 3);  // the overlap hears three
  // The count also leaves the common extent of the areas in bounds: 0 comes from a and 7 from b.
  EXPECT_DOUBLE_EQ(list.bounds.min_x, 0);
  EXPECT_DOUBLE_EQ(list.bounds.max_x, 7);
  list.clear(false);
  EXPECT_EQ(list.max_frequencies_in_service_areas(), 0);
  // A corrupt area kilometres out is still counted in bounded time.
  tsubmap* far = submap(3, {1});
  far->service_area = {{0, 0, 0}, {1e6, 0, 0}, {1e6, 1e6, 0}};
  // The single beacon allows at most one frequency; 0 is accepted too, as what matters is that the
  // call returns.
  EXPECT_LE(list.max_frequencies_in_service_areas(), 1);
}

TEST_F(submap_geometry_test, colours_of_a_submap) {
  // Blue is in the high byte and red in the low one. The result fits 60 added to each channel and
  // held at 255: 0x10 to 0x4C, 0xF0 to 0xFF, 0xA0 to 0xDC.
  EXPECT_EQ(submap_light_color(0x10F0A0), 0x4CFFDCu);
  EXPECT_EQ(submap_fill_colour(0xC0C0C0), 0xFFFFFFu);  // light already: white
  const color_t fill = submap_fill_colour(0xFF0000);    // blue stays blue, lighter
  EXPECT_EQ(blue_of(fill), 255);
  // Red and green must rise by the same amount, or the lighter blue would lean towards one of
  // them.
  EXPECT_EQ(red_of(fill), green_of(fill));
  EXPECT_GT(red_of(fill), 140);
  EXPECT_LT(red_of(fill), 180);
}
