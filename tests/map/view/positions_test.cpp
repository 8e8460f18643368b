// Positions reaching the device items: live fixes, submap positions, polled coordinate
// packs and the live stream's positions, with their track dots and outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "live/live_links.h"
#include "map/files/abs_calibration.h"
#include "map/view/live_positions.h"
#include "map/view/polled_positions.h"
#include "map_view_fixture.h"

namespace {

using vz::tdrawitem_ultrasound_beacon_calc;

struct fake_rules : vz::map_position_rules {
  int32_t threshold = 0, show_mode = 0;
  bool inertial_ok = true, outputs_modem = true, submap_mode = false, blocked = false, assistant = false;
  bool sand = true, in_submap = true;
  int32_t hold_address = -1;
  std::vector<int32_t> rows;
  bool position_hold(int32_t a) override { return a == hold_address; }
  void write_coordinates_row(int32_t a, int32_t x, int32_t y) override { rows.insert(rows.end(), {a, x, y}); }
  int32_t quality_threshold() override { return threshold; }
  int32_t track_show_mode() override { return show_mode; }
  bool inertial_fixes_accepted() override { return inertial_ok; }
  bool position_outputs_modem() override { return outputs_modem; }
  bool submap_mode_on() override { return submap_mode; }
  bool coordinates_pack_blocked() override { return blocked; }
  bool map_build_assistant_visible() override { return assistant; }
  bool ultrasound_sand() override { return sand; }
  bool position_usable(int32_t) override { return true; }
  bool beacon_in_any_submap(int32_t) override { return in_submap; }
  bool modem_clock_ms(int64_t&) override { return false; }
  int32_t track_mode() override { return 0; }
  vz::color_t smooth_track_colour() override { return 0x123456; }
  bool by_profile = false;
  bool track_colour_by_profile() override { return by_profile; }
  bool ai_blocks = false;
  bool ai_track_window_blocks() override { return ai_blocks; }
};

struct output_line {
  char kind;  // 'r' mobile beacon, 'q' quality, 'b' beacon
  int32_t address;
  float x, y;
  uint32_t value;
};

struct fake_outputs : vz::map_position_outputs {
  std::vector<output_line> lines;
  std::vector<std::vector<uint8_t>> payloads;
  void rovik_position(int32_t a, float x, float y, float, uint32_t s, uint32_t) override {
    lines.push_back({'r', a, x, y, s});
  }
  void quality(uint16_t w) override { lines.push_back({'q', w & 0xFF, 0, 0, uint32_t(w >> 8)}); }
  void beacon_position(int32_t a, float x, float y, float, uint32_t s) override { lines.push_back({'b', a, x, y, s}); }
  void user_payload(const uint8_t* d, int32_t n) override { payloads.emplace_back(d, d + n); }
};

// The live tracks as the dots see them: a log player that may play, no fixes.
struct fake_track_facts : vz::map_track_facts_stand_in {
  bool player = false;
  bool log_player_active() override { return player; }
};

class Positions : public maptest::map_view_test {
 protected:
  Positions() {
    links.positions = &rules;
    links.outputs = &outputs;
    links.track_facts = &facts;
    make_view();
    vz::coordinates_pack_state() = {};
    vz::take_map_repaint_request();
  }
  void add_rovik(int32_t a) {
    devices.states[a] = {};
    devices.states[a].active = devices.states[a].rovik = true;
    devices.states[a].marker_colour = 0xFF0000;
  }
  tdrawitem_ultrasound_beacon_calc* item(int32_t a) { return view->get_or_create_device_item(a, 0); }
  const vz::track_dot* newest_dot() { return view->track_path()->newest_dot(); }
  static void put_record(devices_coordinates_pack& p, int i, uint8_t address, int32_t x_mm, int32_t y_mm,
                         uint8_t status = 0, uint8_t quality = 100) {
    device_coordinates& c = p.devices[i];
    c.address = address;
    c.x = x_mm;
    c.y = y_mm;
    c.byte13 = status;
    c.byte15 = quality;
  }
  fake_rules rules;
  fake_outputs outputs;
  fake_track_facts facts;
};

// ---- Live fixes ----

TEST_F(Positions, InertialFixHoldsUltrasoundFixesForOneSecond) {
  add_rovik(7);
  auto* it = item(7);
  it->update_device_position(1, 1, 0, 0, 100, vz::kFixInertial, false);
  EXPECT_EQ(it->map_position().x, 1);
  clock.advance(0.5);
  it->update_device_position(2, 2, 0, 0, 55, vz::kFixStream, true);
  EXPECT_EQ(it->map_position().x, 1);
  // Bookkeeping still runs.
  EXPECT_EQ(it->last_fix.x, 2);
  EXPECT_EQ(it->quality, 55);
  EXPECT_TRUE(it->position_hidden);
  // A special colour makes the fix a stream fix: the hold applies to it too.
  it->update_device_position(3, 3, 0, 0, 100, 0x12, false);
  EXPECT_EQ(it->map_position().x, 1);
  EXPECT_EQ(newest_dot()->flags & vz::kDotUltrasoundLayer, vz::kDotUltrasoundLayer);
  EXPECT_EQ(newest_dot()->colour, vz::color_ensure_contrast(0x123456, 0xFFFFFF, 3));
  it->update_device_position(4, 4, 0, 0, 100, vz::kFixInertial, false);
  EXPECT_EQ(it->map_position().x, 4);
  clock.advance(1.1);
  it->update_device_position(5, 5, 0, 0, 100, vz::kFixStream, false);
  EXPECT_EQ(it->map_position().x, 5);
  EXPECT_FALSE(it->position_hidden);
  // An inertial fix at the origin moves nothing.
  it->update_device_position(0, 0, 0, 0, 100, vz::kFixInertial, false);
  EXPECT_EQ(it->map_position().x, 5);
}

TEST_F(Positions, LowQualityFollowsTheTrackShowMode) {
  struct row {
    int32_t mode;
    bool dot;
    bool hidden;
  } rows[] = {{0, true, false}, {1, false, true}};
  for (const row& r : rows) {
    view->track_path()->clear();
    rules.threshold = 10;
    rules.show_mode = r.mode;
    add_rovik(9);
    auto* it = item(9);
    it->update_device_position(1, 2, 0, 0, 9, vz::kFixStream, false);
    EXPECT_EQ(it->map_position().y, 2) << r.mode;  // the position moves either way
    EXPECT_EQ(it->position_hidden, r.hidden) << r.mode;
    ASSERT_EQ(newest_dot() != nullptr, r.dot) << r.mode;
    if (r.dot) {
      EXPECT_EQ(newest_dot()->colour, vz::color_ensure_contrast(0x0158DC, 0xFFFFFF, 3));
    }
  }
}

TEST_F(Positions, PinnedBeaconKeepsItsPlaceAndReportsEveryTenSeconds) {
  devices.add_beacon(20);
  auto* it = item(20);
  it->set_map_position({3, 4, 0});
  it->pinned = true;
  for (double step : {0.0, 5.0, 5.5, 1.0}) {
    clock.advance(step);
    it->update_device_position(float(8 + step), 1, 0, 0, 100, vz::kFixStream, false);
    EXPECT_EQ(it->map_position().x, 3);
  }
  // Outputs at 0 s and 10.5 s, with the fix's coordinates.
  ASSERT_EQ(outputs.lines.size(), 2u);
  EXPECT_EQ(outputs.lines[0].kind, 'b');
  EXPECT_EQ(outputs.lines[0].x, 8);
  EXPECT_EQ(outputs.lines[1].x, 13.5f);
  EXPECT_EQ(newest_dot(), nullptr);  // stationary beacons leave no track
}

TEST_F(Positions, MobileBeaconOutputsAndWhatStopsThem) {
  add_rovik(5);
  item(5)->update_device_position(1, 2, 0, 0, 80, vz::kFixStream, false);
  ASSERT_EQ(outputs.lines.size(), 2u);
  EXPECT_EQ(outputs.lines[0].kind, 'r');
  EXPECT_EQ(outputs.lines[1].kind, 'q');
  EXPECT_EQ(outputs.lines[1].value, 80u);
  EXPECT_EQ(rules.rows, (std::vector<int32_t>{5, 1000, 2000}));

  // A robot's item gets neither dots nor outputs; a device in its hold time stops early.
  outputs.lines.clear();
  view->track_path()->clear();
  add_rovik(6);
  devices.states[6].robot = true;
  item(6)->update_device_position(1, 2, 0, 0, 100, vz::kFixStream, false);
  rules.hold_address = 5;
  item(5)->update_device_position(7, 7, 0, 0, 100, vz::kFixStream, false);
  EXPECT_TRUE(outputs.lines.empty());
  EXPECT_EQ(newest_dot(), nullptr);
  EXPECT_EQ(item(5)->map_position().x, 1);
}

TEST_F(Positions, SubmapSlots) {
  add_rovik(4);
  auto* it = item(4);
  for (int s = 1; s <= 9; ++s) it->update_submap_position(float(s), 0, 0, uint8_t(s), 0, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(it->submap_slots[size_t(i)].submap, i + 1);
  // A tenth submap overwrites the caller's default slot.
  it->update_submap_position(10, 0, 0, 10, 3, 0);
  EXPECT_EQ(it->submap_slots[3].submap, 10);
  // Exactly the origin frees the slot.
  it->update_submap_position(0, 0, 0, 10, 3, 0);
  EXPECT_EQ(it->submap_slots[3].submap, 0);
  // A slot with a lifetime is freed after twice that, at the first update after a pack.
  it->update_submap_position(1, 1, 0, 12, 5, 1000);
  clock.advance(2.5);
  it->submap_slots_dirty = true;
  EXPECT_EQ(it->submap_slots[3].submap, 12);
  it->update_submap_position(1, 1, 0, 1, 0, 0);
  EXPECT_EQ(it->submap_slots[3].submap, 0);
  EXPECT_EQ(it->submap_slots[0].submap, 1);
}

TEST_F(Positions, InertialDotsTakeTheProfileColour) {
  rules.by_profile = true;
  struct row {
    int32_t profile;
    vz::color_t colour;
  } rows[] = {{0, 0xA0209A}, {16, 0xA0209A}, {1, vz::profile_colour(0)}, {17, vz::profile_colour(16)}};
  add_rovik(12);
  for (const row& r : rows) {
    auto* it = item(12);
    it->profile_index = r.profile;
    it->update_device_position(1, 1, 0, 0, 100, vz::kFixInertial, false);
    ASSERT_NE(newest_dot(), nullptr);
    EXPECT_EQ(newest_dot()->colour, vz::color_ensure_contrast(r.colour, 0xFFFFFF, 3)) << r.profile;
  }
  // The anchors: blue at 0, the second anchor at 3, the third at 12, a 5-bit mix above 999.
  EXPECT_EQ(vz::profile_colour(0), 0xFF0000u);
  EXPECT_EQ(vz::profile_colour(3), 0xF064B4u);
  EXPECT_EQ(vz::profile_colour(12), 0x5A1E6Eu);
  EXPECT_EQ(vz::profile_colour(999 + 31 * 32), 0xF064B4u);
}

TEST_F(Positions, PlayerUpdatesMoveWithoutTheLiveRules) {
  rules.threshold = 100;  // would hide every live fix
  rules.inertial_ok = false;
  add_rovik(14);
  auto* it = item(14);
  it->update_device_position(1, 0, 0, 0, 100, vz::kFixInertial, false);
  clock.advance(0.2);
  it->update_from_player(2, 0, 0, vz::kFixStream, false, 2, true);
  EXPECT_EQ(it->map_position().x, 2);  // no 1 s rule
  EXPECT_EQ(it->quality, 100);
  EXPECT_FALSE(it->position_hidden);
  ASSERT_NE(newest_dot(), nullptr);
  EXPECT_EQ(newest_dot()->colour, vz::color_ensure_contrast(0x00FF00, 0xFFFFFF, 3));
  EXPECT_EQ(newest_dot()->flags, vz::kDotNeverAges);
  const vz::track_dot* before = newest_dot();
  it->update_from_player(3, 0, 0, vz::kFixStream, true, 0, false);
  EXPECT_TRUE(it->position_hidden);
  EXPECT_EQ(newest_dot(), before);  // no dot for a fix that is not current
  EXPECT_TRUE(outputs.lines.empty());
}

// While the log player holds the map the replay owns the device items: a live fix arriving
// between two replayed samples once pulled the item back to the live place and drew live
// dots among the replayed track. Once the player lets go, live fixes move the items again.
TEST_F(Positions, LiveFixesYieldToTheLogPlayerWhileItHoldsTheMap) {
  add_rovik(16);
  add_rovik(17);
  auto* it = item(16);
  it->update_device_position(9, 9, 0, 0, 100, vz::kFixStream, false);
  facts.player = true;
  EXPECT_EQ(view->live_device_item(16), nullptr);
  EXPECT_EQ(view->live_device_item(17), nullptr);
  EXPECT_EQ(view->find_device_item(17), nullptr);  // no item made for a live-only device
  for (int i = 0; i < 3; ++i) {
    clock.advance(0.1);
    it->update_from_player(float(i), 1, 0, vz::kFixStream, false, 0, true);
    const vz::track_dot* replayed = newest_dot();
    clock.advance(0.05);
    it->update_device_position(9, 9, 0, 0, 100, vz::kFixStream, false);
    EXPECT_EQ(it->map_position().x, float(i));
    EXPECT_EQ(it->map_position().y, 1);
    EXPECT_EQ(newest_dot(), replayed);
  }
  facts.player = false;
  ASSERT_EQ(view->live_device_item(16), it);
  clock.advance(1.1);
  it->update_device_position(8, 8, 0, 0, 100, vz::kFixStream, false);
  EXPECT_EQ(it->map_position().x, 8);
  EXPECT_EQ(newest_dot()->position.x, 8);
  EXPECT_NE(view->live_device_item(17), nullptr);
}

// Clearing the device tracks empties the live ultrasound tracks and the odometry track; the
// third ultrasound track and the inertial post-processing's tracks stay.
TEST_F(Positions, ClearingTheDeviceTracksEmptiesTheLiveTracks) {
  for (int i = 0; i < vz::trobot_map_view::kDotPaths; ++i)
    view->track_path(i)->add_dot(5, {1, 1, 0}, 0xFF0000, 999, vz::kDotNormal, -1, 0, 0, 0, 0);
  view->clear_device_tracks();
  const bool emptied[] = {true, true, false, true, false};
  for (int i = 0; i < vz::trobot_map_view::kDotPaths; ++i)
    EXPECT_EQ(view->track_path(i)->newest_dot() == nullptr, emptied[i]) << "path " << i;
}

TEST_F(Positions, TimedMarksAndHeadingTurns) {
  add_rovik(15);
  auto* it = item(15);
  const std::string long_text(300, 'x');
  it->set_timed_mark(10, 1, 0, 0, 1, 1, clock.now() + 5, 0xFF, "a", "b", "c", 2);
  it->set_timed_mark(-1, 1, 0, 0, 1, 1, clock.now() + 5, 0xFF, "a", "b", "c", 2);
  for (const auto& m : it->timed_marks) EXPECT_EQ(m.expiry, 0);
  it->set_timed_mark(9, 1, 0, 0, 1, 1, clock.now() + 5, 0xFF, long_text, "b", "c", 2);
  EXPECT_EQ(it->timed_marks[9].texts[0].size(), 255u);
  it->extend_timed_mark(9, 2);  // earlier than stored: nothing
  EXPECT_EQ(it->timed_marks[9].expiry, clock.now() + 5);
  it->extend_timed_mark(9, 8);
  EXPECT_EQ(it->timed_marks[9].expiry, clock.now() + 8);

  // A turn from 350 to 10 degrees goes the short way, through 0.
  it->set_heading(350, true);
  it->turn_heading(10, 1);
  it->heading_step(clock.now() + 0.5);
  EXPECT_NEAR(std::fmod(it->heading + 360, 360), 0, 0.01);
  it->heading_step(clock.now() + 1.5);
  EXPECT_EQ(it->heading, 10);
  EXPECT_EQ(it->heading_turn_end, 0);
}

// A fusion record's attitude: the heading or the reverse heading by the reverse flag; the
// device counts as moving at walking speed, or when control came back from the 3D viewer
// again (not while reversed, and only with ctl_heading_from_rovik on).
TEST_F(Positions, ImuAttitudeSetsTheHeadingsAndTheMovingFlag) {
  struct attitude_case {
    const char* name;
    bool reverse;
    bool fast;
    int32_t returns;  // control returns counted so far (the item saw 0)
    bool from_rovik;  // ctl_heading_from_rovik
    float heading, reverse_heading;
    bool moved;
  };
  const attitude_case cases[] = {
      {"standing", false, false, 0, true, 120, 0, false},
      {"walking", false, true, 0, true, 120, 0, true},
      {"reversed", true, false, 0, true, 0, 120, false},
      {"control came back", false, false, 1, true, 120, 0, true},
      {"control came back, reversed", true, false, 1, true, 0, 120, false},
      {"control came back, setting off", false, false, 1, false, 120, 0, false},
  };
  for (const attitude_case& c : cases) {
    SCOPED_TRACE(c.name);
    vz::gparams().ctl_heading_from_rovik = c.from_rovik;
    vz::tdrawitem_ultrasound_beacon_calc fresh(nullptr, 15, 0, 0);
    fresh.take_imu_attitude(c.reverse, 120, c.fast, c.returns);
    EXPECT_TRUE(fresh.imu_heading_available && fresh.imu_fresh);
    EXPECT_EQ(fresh.imu_reverse, c.reverse);
    EXPECT_EQ(fresh.heading, c.heading);
    EXPECT_EQ(fresh.reverse_heading, c.reverse_heading);
    EXPECT_EQ(fresh.has_heading(), !c.reverse);
    EXPECT_EQ(fresh.moved, c.moved);
    EXPECT_EQ(fresh.control_returns_seen, c.returns);
  }
  // The same count again marks nothing.
  vz::gparams().ctl_heading_from_rovik = true;
  vz::tdrawitem_ultrasound_beacon_calc seen(nullptr, 15, 0, 0);
  seen.take_imu_attitude(false, 10, false, 2);
  seen.moved = false;
  seen.take_imu_attitude(false, 10, false, 2);
  EXPECT_FALSE(seen.moved);

  // A track that ended restarts the heading: none until the next one, and not moving.
  seen.take_imu_attitude(false, 10, true, 2);
  seen.heading_valid = true;
  seen.restart_heading();
  EXPECT_FALSE(seen.has_heading() || seen.heading_valid || seen.moved || seen.imu_heading_available);
  EXPECT_EQ(seen.heading_state(), 0);
}

TEST_F(Positions, GlidesRunHalfWayAtHalfTime) {
  add_rovik(16);
  auto* it = item(16);
  it->set_map_position({0, 0, 0});
  it->glide_to({0.05, 0, 0}, 1, 0.1);  // closer than the threshold
  EXPECT_EQ(it->glide_end, 0);
  it->glide_to({2, 0, 0}, 1, 0.1);
  it->glide_step(clock.now() + 0.5);
  EXPECT_NEAR(it->map_position().x, 1, 1e-9);
  EXPECT_NEAR(it->shown_position().x, 1, 1e-9);
  it->glide_step(clock.now() + 1.1);
  EXPECT_EQ(it->glide_end, 0);
}

// ---- Polled packs ----

TEST_F(Positions, EmptyPackTouchesOnlyThePerItemFlags) {
  add_rovik(3);
  item(3)->update_device_position(1, 1, 0, 0, 100, vz::kFixStream, false);
  devices_coordinates_pack pack{};
  pack.status_bit0 = 0x5A;
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_EQ(view->device_items.size(), 1u);
  EXPECT_EQ(item(3)->map_position().x, 1);
  EXPECT_FALSE(item(3)->position_hidden);
  EXPECT_EQ(vz::coordinates_pack_state().highlight, 0x5A);
  EXPECT_TRUE(vz::take_map_repaint_request());
}

TEST_F(Positions, HoldCountsDownOverSixChecks) {
  add_rovik(8);
  devices_coordinates_pack pack{};
  put_record(pack, 0, 8, 1500, 2500);
  vz::hold_coordinates_packs(6);
  for (int check = 0; check < 6; ++check) {
    vz::apply_devices_coordinates_pack(*view, pack);
    EXPECT_TRUE(vz::take_map_repaint_request());
    EXPECT_TRUE(view->device_items.empty()) << check;
    vz::lower_coordinates_pack_hold();
  }
  vz::lower_coordinates_pack_hold();  // never below 0
  EXPECT_EQ(vz::coordinates_pack_state().hold, 0);
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_FLOAT_EQ(float(item(8)->map_position().x), 1.5f);
}

TEST_F(Positions, StaleSubmapSlotsExpireWithTheNextSubmapRecordOrSilence) {
  struct row {
    bool submap_record;
    double since_last_record;
    bool expired;
  } rows[] = {{true, 0, true}, {false, 3, true}, {false, 1, false}};
  for (const row& r : rows) {
    view->remove_all_device_items();
    add_rovik(4);
    add_rovik(30);
    auto* it = item(4);
    for (int s = 1; s <= 9; ++s) it->update_submap_position(1, 1, 0, uint8_t(s), 0, 0);
    vz::coordinates_pack_state().last_submap_record_time = clock.now() - r.since_last_record;
    devices_coordinates_pack pack{};
    put_record(pack, 0, 30, 1000, 1000, r.submap_record ? 0x40 : 0);
    pack.devices[0].value14 = 1;
    vz::apply_devices_coordinates_pack(*view, pack);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(it->submap_slots[size_t(i)].submap == 0, r.expired) << i;
    EXPECT_EQ(it->submap_slots[8].submap, 9);
  }
}

TEST_F(Positions, PackRecordsOfUnknownOrUnfitDevicesAreSkipped) {
  add_rovik(11);
  devices.states[11].identified = false;
  devices.add_beacon(12);
  add_rovik(13);
  devices_coordinates_pack pack{};
  put_record(pack, 0, 10, 1000, 1000);  // no device record
  put_record(pack, 1, 11, 1000, 1000);  // identification pending
  put_record(pack, 2, 12, 2000, 1000);
  put_record(pack, 3, 13, 3000, 1000, 0x20);  // reports sleeping while awake
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_EQ(view->device_items.size(), 4u);  // items are made even for skipped records
  EXPECT_TRUE(item(10)->no_fix_yet);
  EXPECT_TRUE(item(11)->no_fix_yet);
  EXPECT_EQ(item(12)->map_position().x, 2);
  EXPECT_TRUE(item(13)->no_fix_yet);
  EXPECT_FLOAT_EQ(item(10)->pack_position[0], 1);
}

TEST_F(Positions, PayloadLengthIsClampedBeforeAnyCopy) {
  struct row {
    uint8_t length_byte;
    size_t received;
    size_t expected;
  } rows[] = {{0, 368, 0}, {20, 368, 20}, {200, 368, 127}, {127, 368, 127}, {60, 240, 14}, {60, 100, 0}};
  for (const row& r : rows) {
    devices_coordinates_pack pack{};
    std::memset(pack.payload, 0x11, sizeof pack.payload);
    pack.payload_length = r.length_byte;
    outputs.payloads.clear();
    vz::apply_devices_coordinates_pack(*view, pack, r.received);
    if (r.expected == 0) {
      EXPECT_TRUE(outputs.payloads.empty()) << int(r.length_byte) << " of " << r.received;
    } else {
      ASSERT_EQ(outputs.payloads.size(), 1u);
      EXPECT_EQ(outputs.payloads[0].size(), r.expected) << int(r.length_byte) << " of " << r.received;
    }
  }
}

// ---- Live positions ----

vz::map_position_update live_fix(double x, double y, int32_t quality = 100, int64_t stamp = 0) {
  vz::map_position_update u;
  u.x = x, u.y = y;
  u.quality = quality;
  u.stamp = stamp;
  return u;
}

TEST_F(Positions, LivePositionsMoveTheDeviceItems) {
  add_rovik(40);
  devices.add_beacon(41);
  const int64_t stamp = 123456789;
  EXPECT_TRUE(vz::apply_live_position(*view, 40, live_fix(2.5, -1, 70, stamp)));
  EXPECT_FLOAT_EQ(float(item(40)->map_position().x), 2.5f);
  EXPECT_EQ(item(40)->quality, 70);
  ASSERT_NE(newest_dot(), nullptr);
  EXPECT_EQ(newest_dot()->fix_time, uint64_t(stamp));
  // A stationary beacon's position moves its item too.
  EXPECT_TRUE(vz::apply_live_position(*view, 41, live_fix(4, 3)));
  EXPECT_FLOAT_EQ(float(item(41)->map_position().y), 3);

  // Addresses out of range get no item; none moves while the log player holds the map.
  for (int32_t a : {256, -1}) {
    const size_t before = view->device_items.size();
    EXPECT_FALSE(vz::apply_live_position(*view, a, live_fix(1, 1))) << a;
    EXPECT_EQ(view->device_items.size(), before) << a;
  }
  facts.player = true;
  EXPECT_FALSE(vz::apply_live_position(*view, 40, live_fix(7, 7)));
  facts.player = false;
  EXPECT_FLOAT_EQ(float(item(40)->map_position().x), 2.5f);
}

// The map comes to a device with its first fix, once, and not while the whole map is frozen.
TEST_F(Positions, TheFirstFixCentresTheMapUnlessItIsFrozen) {
  struct row {
    const char* what;
    bool frozen;
    int centred;
  } rows[] = {{"free map", false, 1}, {"frozen map", true, 0}};
  for (const row& r : rows) {
    make_view();
    add_rovik(12);
    submaps.map_frozen = r.frozen;
    const int before = floors.rescales;
    vz::apply_live_position(*view, 12, live_fix(1, 1));
    vz::apply_live_position(*view, 12, live_fix(2, 1));
    EXPECT_EQ(floors.rescales - before, r.centred) << r.what;
  }
}

// A mobile beacon shown with its submap positions only waits for the modem's next pack;
// a live fix shows it at once.
TEST_F(Positions, ALiveFixShowsAMobileBeaconWaitingForItsFirstPoll) {
  add_rovik(14);
  item(14)->awaiting_first_poll = true;
  vz::apply_live_position(*view, 14, live_fix(1, 1));
  EXPECT_FALSE(item(14)->awaiting_first_poll);
}

// A mobile beacon's current position, from a pack or the stream, reaches the shown
// calibration window; a record marked not current and a stationary beacon's do not.
TEST_F(Positions, CurrentMobileBeaconPositionsReachTheCalibration) {
  struct every_device : vz::calibration_links_stand_in {
    bool device_exists(int32_t) override { return true; }
  } cal_devices;
  vz::tabs_calibration& cal = vz::abs_calibration();
  cal.set_links(&cal_devices);
  cal.shown = true;
  cal.edit_changed(cal.points[0], 2, 1);
  cal.edit_changed(cal.points[1], 50, 50);
  add_rovik(21);
  add_rovik(22);
  devices.add_beacon(23);
  devices_coordinates_pack pack{};
  put_record(pack, 0, 21, 3000, 1000);
  put_record(pack, 1, 22, 2000, 1000);
  pack.devices[1].byte15 |= 0x80;  // not current
  put_record(pack, 2, 23, 2000, 1000);
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_EQ(cal.points[0].rovik, 21);
  EXPECT_FLOAT_EQ(cal.points[0].last_x, 3);
  EXPECT_EQ(cal.points[1].rovik, -1);

  vz::apply_live_position(*view, 21, live_fix(4.5, 1));
  EXPECT_FLOAT_EQ(cal.points[0].last_x, 4.5f);
  // A fix the stream marks invalid, and a stationary beacon's, stay out of it.
  vz::map_position_update invalid = live_fix(6, 1);
  invalid.invalid = true;
  vz::apply_live_position(*view, 21, invalid);
  vz::apply_live_position(*view, 23, live_fix(6, 1));
  EXPECT_FLOAT_EQ(cal.points[0].last_x, 4.5f);
  EXPECT_EQ(cal.points[1].rovik, -1);
  cal.load_from_device_file(0, {});
  cal.shown = false;
  cal.set_links(nullptr);
}

// A tarnex modem's logged mobile beacon shows at its position with full quality and
// leaves a dot unless the record has no coordinates; nothing moves while the log player
// holds the map.
TEST_F(Positions, ATarnexRecordShowsItsMobileBeaconAndDotsOnlyWithCoordinates) {
  tdrawitem_ultrasound_beacon_calc* it = item(30);
  it->position_hidden = true;
  it->quality = 10;
  ASSERT_TRUE(vz::place_tarnex_rovik(*view, 30, 1.5, -2, 0.5, true));
  EXPECT_TRUE(it->is_rovik);
  EXPECT_FALSE(it->position_hidden || it->no_fix_yet);
  EXPECT_EQ(it->quality, 100);
  EXPECT_FLOAT_EQ(float(it->map_position().y), -2);
  EXPECT_EQ(newest_dot(), nullptr) << "no coordinates, no dot";

  ASSERT_TRUE(vz::place_tarnex_rovik(*view, 30, 3, 4, 0.5, false));
  ASSERT_NE(newest_dot(), nullptr);
  EXPECT_EQ(newest_dot()->source, 30);
  EXPECT_FLOAT_EQ(float(newest_dot()->position.x), 3);
  EXPECT_EQ(newest_dot()->colour, vz::kColourBlue);

  facts.player = true;
  EXPECT_FALSE(vz::place_tarnex_rovik(*view, 30, 9, 9, 0, false));
  EXPECT_FALSE(vz::place_tarnex_rovik(*view, 300, 9, 9, 0, false));
  facts.player = false;
  EXPECT_FLOAT_EQ(float(it->map_position().x), 3);
}

// ---- Track dots of live fixes ----

TEST_F(Positions, DotRulesOfTheAiWindowThePlayerAndTheVirtualPen) {
  struct row {
    const char* name;
    bool ai_blocks, player;
    bool pen;
    int32_t pen_mode;
    bool dot;
    int32_t flags;  // of the new dot
    float size;
    bool old_dot_erased;
  } rows[] = {
      {"plain", false, false, false, 0, true, vz::kDotUltrasoundLayer, 0, false},
      {"AI window waiting", true, false, false, 0, false, 0, 0, false},
      {"log player", false, true, false, 0, false, 0, 0, false},
      {"pen row only", false, false, true, 0, true, vz::kDotUltrasoundLayer, 0.1f, false},
      {"pen drawing itself", false, false, true, 1, false, 0, 0, false},
      {"pen erasing", false, false, true, 2, false, 0, 0, true},
  };
  vz::gparams().us_fallback_stamp = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    view->remove_all_device_items();
    view->track_path()->clear();
    add_rovik(50);
    vz::map_device_state& d = devices.states[50];
    d.imu_drawing = r.pen;
    d.imu_draw_mode = r.pen_mode;
    d.imu_draw_rad_cm = 20;
    d.imu_erase_rad_cm = 10;
    // An older dot 5 cm away: inside the eraser's 10 cm + 10 cm margin.
    const vz::track_dot* old = view->track_path()->add_dot(50, {1.05, 1, 0}, 0xFF0000, 999, vz::kDotNormal, -1,
                                                            vz::kDotUltrasoundLayer, 0, 0, 0);
    rules.ai_blocks = r.ai_blocks;
    facts.player = r.player;
    item(50)->update_device_position(1, 1, 0, 0, 100, vz::kFixStream, false);
    EXPECT_EQ(old->kind == vz::kDotRemoved, r.old_dot_erased);
    const vz::track_dot* dot = newest_dot();
    ASSERT_EQ(dot != old, r.dot);
    if (!r.dot) continue;
    EXPECT_EQ(dot->flags, r.flags);
    EXPECT_FLOAT_EQ(dot->size, r.size);
  }
  rules.ai_blocks = false;
  facts.player = false;
}

TEST_F(Positions, QualitySetsTheDotSizeAndFadesLargeDots) {
  vz::gparams().us_fallback_stamp = 0;
  transform.set_scale(200);  // the path's own radius is 1.28 cm here
  devices.add_modem(0);
  vz::map_device_state& d0 = devices.states[0];
  d0.quality_dot_size = true;
  d0.quality_dot_max_cm = 10;  // at most 5 cm
  d0.quality_dot_size_coef = 1;
  d0.quality_dot_colour_coef = 1;
  struct row {
    uint8_t quality;
    float size;
    float fade;  // the share of the dot's own colour
  } rows[] = {
      // A good fix gives the smallest dot, 2 cm, in its own colour.
      {100, 0.02f, 1.0f},
      // A bad one the largest, faded to 2 / 5 of its colour.
      {0, 0.05f, 0.4f},
  };
  add_rovik(51);
  for (const row& r : rows) {
    item(51)->update_device_position(1, 1, 0, 0, r.quality, vz::kFixStream, false);
    const vz::track_dot* dot = newest_dot();
    ASSERT_NE(dot, nullptr);
    EXPECT_NEAR(dot->size, r.size, 1e-6) << int(r.quality);
    EXPECT_EQ(dot->colour, vz::color_ensure_contrast(vz::color_blend(0xFF0000, 0xFFFFFF, r.fade), 0xFFFFFF, 3))
        << int(r.quality);
  }
  // Zoomed out the quality dots are smaller than the path's own and leave it the size.
  transform.set_scale(50);
  item(51)->update_device_position(1, 1, 0, 0, 0, vz::kFixStream, false);
  EXPECT_EQ(newest_dot()->size, 0);
}

// ---- What the packs tell besides the positions ----

TEST_F(Positions, PacksMarkTheFailStatesAndThePackMark) {
  add_rovik(60);
  devices.add_beacon(61);
  devices.add_modem(62);
  devices_coordinates_pack pack{};
  put_record(pack, 0, 60, 1000, 1000, 0x01);  // a failed position
  put_record(pack, 1, 61, 1000, 1000, 0x20);  // reports sleeping while awake
  put_record(pack, 2, 62, 1000, 1000, 0x00);
  pack.devices[0].word16 = 0x8000;  // the pack marks the mobile beacon
  vz::apply_devices_coordinates_pack(*view, pack);
  const std::vector<std::array<int32_t, 3>> expected = {{60, 1, 0}, {61, 0, 1}, {62, 1, -1}};
  EXPECT_EQ(devices.fail_marks, expected);
  EXPECT_TRUE(vz::pack_mark_shown(60, clock.now() + 1.9));
  EXPECT_FALSE(vz::pack_mark_shown(60, clock.now() + 2.0));
  EXPECT_FALSE(vz::pack_mark_shown(61, clock.now()));
  EXPECT_FALSE(vz::pack_mark_shown(300, clock.now()));
}

TEST_F(Positions, SubmapDotsTakeTheColourOfTheirSubmap) {
  rules.submap_mode = true;
  submaps.colours[2] = 0x00AA00;
  add_rovik(63);
  struct row {
    uint8_t submap;  // 1-based
    double x;
    vz::color_t colour;
  } rows[] = {{3, 1, 0x00AA00}, {5, 1, 0xFF0000}, {3, 0, 0xFF0000}};  // unknown; freed slot
  for (const row& r : rows) {
    item(63)->update_submap_position(float(r.x), 0, 0, r.submap, 0, 0);
    ASSERT_NE(newest_dot(), nullptr);
    EXPECT_EQ(newest_dot()->colour, vz::color_ensure_contrast(r.colour, 0xFFFFFF, 3)) << int(r.submap) << " " << r.x;
    EXPECT_EQ(newest_dot()->source, 0);
  }
}

TEST_F(Positions, PairedBeaconsOfTheNewerFamilyArePlacedByTheHigherAddress) {
  for (int32_t a : {20, 21}) {
    add_rovik(a);
    vz::map_device_state& d = devices.states[a];
    d.pairing_mode = 1;
    d.paired_address = a == 20 ? 21 : 20;
    d.new_gen = d.tarnex_report = true;
    d.pair_base = 0.4;
  }
  devices_coordinates_pack pack{};
  put_record(pack, 0, 20, 5000, 5000);
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_TRUE(item(20)->no_fix_yet);  // the lower address waits for its partner's record
  put_record(pack, 0, 21, 1000, 1000);
  pack.devices[0].word16 = 0;  // heading 0: the pair lies across it, along y
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_NEAR(item(21)->map_position().x, 1, 1e-6);
  EXPECT_NEAR(item(21)->map_position().y, 0.8, 1e-6);
  EXPECT_NEAR(item(20)->map_position().x, 1, 1e-6);
  EXPECT_NEAR(item(20)->map_position().y, 1.2, 1e-6);
  // Against the centre the two sides swap.
  devices.states[21].loc_against_center = true;
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_NEAR(item(21)->map_position().y, 1.2, 1e-6);
  EXPECT_NEAR(item(20)->map_position().y, 0.8, 1e-6);
}

TEST_F(Positions, ADrawnPairMovesToTheMiddleOfItsPackPositions) {
  for (int32_t a : {22, 23}) {
    add_rovik(a);
    devices.states[a].pairing_mode = 1;
    devices.states[a].paired_address = a == 22 ? 23 : 22;
  }
  item(23)->pack_position[0] = 4;
  item(23)->position_hidden = false;
  item(22)->pair_drawn = true;
  devices_coordinates_pack pack{};
  put_record(pack, 0, 22, 2000, 0);
  pack.devices[0].word16 = 900;  // 90 degrees
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_NEAR(item(22)->map_position().x, 3, 1e-6);
  EXPECT_FLOAT_EQ(item(22)->heading, 90);
  EXPECT_FLOAT_EQ(item(23)->heading, 90);  // the partner takes the heading too
  EXPECT_FALSE(item(22)->heading_valid);
  // A beacon paired with itself shows its first heading at once.
  add_rovik(24);
  devices.states[24].pairing_mode = 1;
  devices.states[24].paired_address = 24;
  put_record(pack, 0, 24, 2000, 0);
  vz::apply_devices_coordinates_pack(*view, pack);
  EXPECT_TRUE(item(24)->heading_valid);
}

}  // namespace
