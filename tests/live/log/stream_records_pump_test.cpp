// The stream-record pump over packs as the modem's stream log returns them, and the
// loggers it dispatches to.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "tools/devsim/stream_source.h"
#include "live/live_fixture.h"
#include "live/log/loggers.h"
#include "live/stream/fix_rate.h"
#include "live/stream/radio_relay.h"
#include "devices/records/robots_list.h"
#include "base/state/global_state.h"
#include "support/qt_core_app.h"
#include "wire/bytes.h"

using namespace vz;
using namespace livetest;

namespace {

class pump_test : public live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    pack_slots = std::make_unique<stream_log[]>(8);
    std::memset(pack_slots.get(), 0, sizeof(stream_log) * 8);
  }
  // Adds a record to a slot; the slot's count follows.
  void add(int slot, char kind, const std::vector<uint8_t>& payload, uint32_t time = 0) {
    stream_log& s = pack_slots[size_t(slot)];
    stream_log_entry& e = s.entries[s.entry_count++];
    e.length = uint8_t(payload.size());
    e.kind = uint8_t(kind);
    e.time = time;
    if (!payload.empty()) std::memcpy(e.payload, payload.data(), std::min<size_t>(payload.size(), 128));
  }
  void pump(int count = 8) { log_stream_records_pump(pack_slots.get(), count); }

  // A whole stream packet of a real-time position, as the modem puts it in a pack.
  static std::vector<uint8_t> position_packet(uint8_t address, int64_t stamp, bool no_coordinates) {
    std::vector<uint8_t> payload(43, 0);
    tessaro::store_le<int64_t>(payload.data(), stamp);
    tessaro::store_le<int32_t>(payload.data() + 8, 1000);
    payload[20] = no_coordinates ? 1 : 0;
    payload[21] = address;
    return devsim::stream_packet(0x0081, payload);
  }

  std::unique_ptr<stream_log[]> pack_slots;
};

}  // namespace

TEST_F(pump_test, a_slot_announcing_twenty_records_is_read_as_sixteen) {
  for (int i = 0; i < 17; ++i) add(0, '*', {'$', 'G', 'P', uint8_t(i)});
  pack_slots[0].entry_count = 20;
  pump(1);
  EXPECT_EQ(outputs.packets.size(), 16u);
  EXPECT_EQ(log.records.size(), 16u);
}

TEST_F(pump_test, records_are_forwarded_and_dispatched_by_kind) {
  add(0, '*', {'$', 'G', 1, 'A', 9});         // NMEA: control bytes dropped, address last
  add(0, '#', {1, 2, 3});                     // no handler: forwarded only
  add(0, '*', {});                            // empty: skipped
  pack_slots[0].entries[2].length = 200;           // above 128: skipped
  add(1, '<', {4, 0xE8, 0x03, 0, 0, 0xD0, 0x07, 0, 0});  // x 1 m, y 2 m, z missing
  pump();
  ASSERT_EQ(outputs.packets.size(), 3u);
  ASSERT_EQ(log.records.size(), 1u);
  EXPECT_EQ(log.records[0].line_type, kLineNmea);
  EXPECT_EQ(log.records[0].text, "$GA");
  EXPECT_EQ(log.records[0].code, 9);
  ASSERT_EQ(map.reports.size(), 1u);
  EXPECT_EQ(map.reports[0].first, 4);
  EXPECT_DOUBLE_EQ(map.reports[0].second[0], 1.0);
  EXPECT_DOUBLE_EQ(map.reports[0].second[1], 2.0);
  EXPECT_DOUBLE_EQ(map.reports[0].second[2], 0.0);
  EXPECT_EQ(loggers().pack_arrival_ms, 0);
  EXPECT_FALSE(loggers().pump_running);
}

TEST_F(pump_test, a_stale_real_time_position_without_coordinates_gives_nothing) {
  add(0, ')', position_packet(6, 1'700'000'000'500, false));
  add(0, ')', position_packet(6, 1'700'000'000'400, true));  // older, no coordinates
  add(0, ')', position_packet(6, 1'700'000'000'600, true));  // newer, no coordinates
  pump(1);
  ASSERT_EQ(log.records.size(), 2u);
  ASSERT_EQ(outputs.positions.size(), 2u);
  EXPECT_EQ(outputs.positions[0].flags, 1);
  EXPECT_EQ(outputs.positions[1].flags, 3);
  EXPECT_EQ(outputs.positions[1].stamp, 1'700'000'000'600);
  EXPECT_EQ(loggers().last_good_stamp[6], 1'700'000'000'500);
}

TEST_F(pump_test, with_the_arrival_clock_all_positions_of_a_pack_share_one_time) {
  gparams().log_header_clock = "arrival";
  add(0, ')', position_packet(6, 1'700'000'000'000, false), 100);
  add(2, ')', position_packet(7, 1'700'000'009'000, false), 900);
  pump();
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_DOUBLE_EQ(log.records[0].time, log.records[1].time);
  EXPECT_DOUBLE_EQ(log.records[0].time, stepped_clock::days());
}

TEST_F(pump_test, an_undecodable_stream_packet_is_dropped) {
  add(0, ')', {0xFF, 0x47, 0x34, 0x12, 0});  // no such type
  add(0, ')', {0xFE, 0x47, 0x81, 0x00, 0});  // not a packet
  pump(1);
  EXPECT_TRUE(log.records.empty());
  EXPECT_EQ(outputs.packets.size(), 2u);
}

TEST_F(pump_test, general_events_by_code_and_length) {
  struct row {
    std::vector<uint8_t> payload;
    size_t records;
  } rows[] = {
      {{9, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0},  // code 9, 10 bytes: nothing
      {{4, 1, 2, 3, 4, 5, 6, 7}, 1},        // code 4, 8 bytes: a record
      {{4, 1, 2, 3, 4, 5, 6}, 0},           // fewer than 8: nothing
      {std::vector<uint8_t>(16, 9), 1},     // any code from 16 bytes on
  };
  for (const row& r : rows) {
    log.records.clear();
    log_general_event(1.0, r.payload.data(), int(r.payload.size()));
    EXPECT_EQ(log.records.size(), r.records) << int(r.payload[0]) << "/" << r.payload.size();
  }
}

TEST_F(pump_test, reset_reports_are_journalled_only_when_the_counter_changes) {
  auto reset = [&](uint8_t counter) {
    const std::vector<uint8_t> p = {14, 10, 3, counter, 1, 2};
    log_beacon_event(1.0, p.data(), int(p.size()));
  };
  reset(5);
  reset(5);
  EXPECT_TRUE(journal.lines.empty());
  reset(6);
  ASSERT_EQ(journal.lines.size(), 1u);
  EXPECT_EQ(journal.lines[0], "DEV n14 RESET reported (reason code=3 cnt=6 src2=2 cnt2=1)");
  EXPECT_EQ(log.records.size(), 3u);  // every report is logged
}

TEST_F(pump_test, the_same_duplicate_address_list_is_journalled_once_a_minute) {
  std::vector<uint8_t> p = {20, 4, 0xAB, 0x01, 0x02, 0, 0, 0, 0x10, 0x20, 0x30, 0, 0, 0};
  log_beacon_event(1.0, p.data(), int(p.size()));
  advance_ms(30000);
  log_beacon_event(1.0, p.data(), int(p.size()));
  ASSERT_EQ(journal.lines.size(), 1u);
  EXPECT_NE(journal.lines[0].find("[AB0102 102030]"), std::string::npos) << journal.lines[0];
  advance_ms(31000);
  log_beacon_event(1.0, p.data(), int(p.size()));
  EXPECT_EQ(journal.lines.size(), 2u);
}

TEST_F(pump_test, a_debug_run_gets_one_separator) {
  const std::vector<uint8_t> p = {1, 2, 3};
  log_debug_bytes(1.0, p.data(), int(p.size()));
  log_debug_bytes(1.0, p.data(), int(p.size()));
  log_empty_record();
  log_empty_record();
  ASSERT_EQ(log.debug.size(), 3u);
  EXPECT_EQ(log.debug[0].text, "1,2,3");
  EXPECT_EQ(log.debug[2].line_type, kLineEmpty);
}

TEST_F(pump_test, a_nested_pump_returns_at_once) {
  loggers().pump_running = true;
  add(0, '*', {'a', 'b', 1});
  pump(1);
  EXPECT_TRUE(outputs.packets.empty());
  loggers().pump_running = false;
}

// A tarnex modem's beacon telemetry: the line, then the beacon's map item takes its supply
// (little-endian millivolts) and signed signal level; a record too short for them gives the
// line alone.
TEST_F(pump_test, beacon_telemetry_reaches_the_map_item) {
  add(0, '7', {12, 0x8E, 0x0D, uint8_t(int8_t(-88)), 0});  // 3470 mV, -88 dBm
  add(0, '7', {13, 0x8E, 0x0D});
  pump();
  ASSERT_EQ(log.records.size(), 2u);
  EXPECT_EQ(log.records[0].line_type, kLineTarnexTelemetry);
  ASSERT_EQ(readouts.telemetry.size(), 1u);
  EXPECT_EQ(readouts.telemetry[0].address, 12);
  EXPECT_EQ(readouts.telemetry[0].vcc_mv, 3470);
  EXPECT_EQ(readouts.telemetry[0].rssi, -88);
}

namespace {
class pack_capture : public relay_links_stand_in {
 public:
  void store_distance_pack(const std::vector<distance_pair>& pairs) override { packs.push_back(pairs); }
  std::vector<std::vector<distance_pair>> packs;
};
}  // namespace

// A mobile beacon's logged distances feed the distance table as one pack of its valid
// entries: no beacon address, an unavailable or a non-positive distance is left out, and
// a record of address 0 or the switch off gives no pack.
TEST_F(pump_test, logged_distances_feed_the_distance_table) {
  pack_capture capture;
  relay_links* saved = relay().links;
  relay().links = &capture;
  raw_distances r{};
  r.address = 9;
  r.count = 5;
  r.distances[0] = {3, 4250, 0};
  r.distances[1] = {0, 1000, 0};  // no beacon
  r.distances[2] = {4, 3000, 1};  // unavailable
  r.distances[3] = {5, 0, 0};     // no distance
  r.distances[4] = {6, 5120, 0};
  log_raw_distances(1.0, 4, r);
  ASSERT_EQ(capture.packs.size(), 1u);
  ASSERT_EQ(capture.packs[0].size(), 2u);
  EXPECT_EQ(capture.packs[0][0].beacon, 3);
  EXPECT_EQ(capture.packs[0][0].mobile, 9);
  EXPECT_FLOAT_EQ(capture.packs[0][0].distance, 4250.0f);
  EXPECT_EQ(capture.packs[0][1].beacon, 6);
  EXPECT_EQ(log.records.size(), 1u);  // the line all the same

  r.address = 0;
  log_raw_distances(1.0, 4, r);
  r.address = 9;
  gparams().us_table_from_stream = 0;
  log_raw_distances(1.0, 4, r);
  EXPECT_EQ(capture.packs.size(), 1u);
  EXPECT_EQ(log.records.size(), 3u);
  relay().links = saved;
}

namespace {

struct recorded_positions : vz::live_position_windows {
  void rovik_position(int32_t address, double x, double y, double z) override {
    positions.push_back({double(address), x, y, z});
  }
  std::vector<std::array<double, 4>> positions;
};

}  // namespace

// The windows that follow a mobile beacon's place (the position averaging) take the logged
// positions that carry coordinates, in metres, and the beacon's own usable fixes.
TEST_F(pump_test, positions_with_coordinates_reach_the_position_windows) {
  recorded_positions windows;
  live_links().position_windows = &windows;
  add(0, ')', position_packet(6, 1'700'000'000'500, false));
  add(0, ')', position_packet(6, 1'700'000'000'600, true));  // no coordinates
  pump(1);
  ASSERT_EQ(windows.positions.size(), 1u);
  EXPECT_EQ(windows.positions[0], (std::array<double, 4>{6, 1.0, 0, 0}));

  own_fix_distributor d;
  own_fix f;
  f.address = 12, f.stamp = 5000, f.x = 2500, f.y = -500, f.z = 1200, f.fix_flags = 1;
  d.distribute_own_fix(f);
  f.fix_flags = 5;  // the device marks it as not to be used
  d.distribute_own_fix(f);
  ASSERT_EQ(windows.positions.size(), 2u);
  EXPECT_EQ(windows.positions[1], (std::array<double, 4>{12, 2.5, -0.5, 1.2}));
}

namespace {

struct recorded_statuses : vz::live_status_windows {
  void rovik_status(int32_t address, double time, uint8_t status_byte) override {
    reports.push_back({address, status_byte});
    times.push_back(time);
  }
  std::vector<std::pair<int32_t, int32_t>> reports;
  std::vector<double> times;
};

}  // namespace

// The status log takes every location-quality record: the address in the first byte and
// the status in the fifth, whether the record is streamed or comes out of a pack.
TEST_F(pump_test, quality_records_reach_the_status_windows_with_their_status_byte) {
  recorded_statuses windows;
  live_links().status_windows = &windows;
  quality q{};
  q.address = 14;
  q.quality_percent = 90;
  q.value_4 = 0x84;
  log_quality(45000.5, 7, q);
  ASSERT_EQ(windows.reports.size(), 1u);
  EXPECT_EQ(windows.reports[0], (std::pair<int32_t, int32_t>{14, 0x84}));
  EXPECT_DOUBLE_EQ(windows.times[0], 45000.5);

  std::vector<uint8_t> payload(16, 0);
  payload[0] = 22;
  payload[1] = 50;
  payload[4] = 61;
  add(0, ')', devsim::stream_packet(0x0007, payload));
  pump(1);
  ASSERT_EQ(windows.reports.size(), 2u);
  EXPECT_EQ(windows.reports[1], (std::pair<int32_t, int32_t>{22, 61}));
}

namespace {

struct recorded_pack_windows : vz::live_pack_windows {
  void beacon_found(int32_t address, int32_t rssi) override { found.push_back({address, rssi}); }
  void ai_track_frame(const uint8_t*, int32_t length) override { tracks.push_back(length); }
  void ai_oscill_frame(const uint8_t*, int32_t length) override { oscills.push_back(length); }
  std::vector<std::pair<int32_t, int32_t>> found;
  std::vector<int32_t> tracks, oscills;
};

// A tarnex modem's positions come only through the loggers, with a device list behind.
class tarnex_positions : public pump_test {
 protected:
  void SetUp() override {
    pump_test::SetUp();
    testsupport::qt_core_app();
    devices = std::make_unique<trobots_list>();
    devices->device0()->type_code = 54;  // a tarnex modem on the main port
  }
  static rovik_coordinates at(uint8_t address, uint16_t angle_word, uint8_t flags = 0) {
    rovik_coordinates r{};
    r.address = address;
    r.timestamp_ms = 1'700'000'000'000;
    r.x_mm = 2500;
    r.yaw_and_flags = angle_word;
    r.flags = flags;
    return r;
  }
  std::unique_ptr<trobots_list> devices;
};

}  // namespace

// The pairing bits of the angle word (12 to 15) set the device's pairing rows and whether
// the device itself has coordinates (a pair reporting its centre has none); the item is a
// mobile beacon at the position, with a track dot only while it has coordinates.
TEST_F(tarnex_positions, the_pairing_bits_set_the_rows_the_heading_and_the_track) {
  struct row {
    uint16_t angle_word;
    uint8_t flags;
    int32_t pairing_row;
    int32_t location_row;  // -1: left as it was (0)
    bool no_coordinates;
    bool heading;
  } rows[] = {
      {0x0000 | 123, 0, 0, -1, false, false},
      {0x1000 | 123, 0, 1, 0, false, true},
      {0x2000 | 450, 0, 1, 1, true, true},
      {0x0000, 0x01, 0, -1, true, false},  // no coordinates of its own
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.angle_word);
    map.tarnex_places.clear(), map.headings.clear(), log.records.clear();
    trobot_vodudoduz_parameters& d = *devices->device(6);
    d.rows.pairing_mode->set_value(c.pairing_row == 0 ? 1 : 0);
    d.rows.location_against_center->set_value(0);
    EXPECT_EQ(log_rovik_position(1.0, 0x0081, at(6, c.angle_word, c.flags)), 6);
    ASSERT_EQ(log.records.size(), 1u);  // written once, at the device's own time
    EXPECT_DOUBLE_EQ(log.records[0].time, unix_ms_to_datetime(1'700'000'000'000));
    ASSERT_EQ(map.tarnex_places.size(), 1u);
    EXPECT_DOUBLE_EQ(map.tarnex_places[0].x, 2.5);
    EXPECT_EQ(map.tarnex_places[0].no_coordinates, c.no_coordinates);
    EXPECT_EQ(d.rows.pairing_mode->value(), c.pairing_row);
    EXPECT_EQ(d.rows.location_against_center->value(), c.location_row < 0 ? 0 : c.location_row);
    ASSERT_EQ(map.headings.size(), c.heading ? 1u : 0u);
    if (c.heading) EXPECT_DOUBLE_EQ(map.headings[0].degrees, (c.angle_word & 0x0FFF) / 10.0);
  }
}

TEST_F(tarnex_positions, a_device_heard_becomes_a_mobile_beacon_and_keeps_its_own_rovik_type) {
  trobot_vodudoduz_parameters& beacon = *devices->device(7);
  trobot_vodudoduz_parameters& rovik = *devices->device(8);
  beacon.type_code = 30;
  rovik.type_code = 31;
  log_rovik_position(1.0, 0x0081, at(7, 0));
  log_rovik_position(1.0, 0x0081, at(8, 0));
  EXPECT_EQ(int(beacon.type_code), 43);
  EXPECT_EQ(int(rovik.type_code), 31);
  EXPECT_TRUE(beacon.stream_seen);
}

TEST_F(tarnex_positions, without_a_map_view_nothing_is_placed_or_written) {
  map.view = false;
  log_rovik_position(1.0, 0x0081, at(6, 0x1000));
  EXPECT_TRUE(map.tarnex_places.empty());
  EXPECT_TRUE(log.records.empty());
  EXPECT_EQ(devices->device(6)->rows.pairing_mode->value(), 0);
}

// Beacon event 4 leaves the units heard on the address in its record; event 5 (a beacon
// found) reaches the beacon search with its level; AI frames of 30 bytes or more reach
// their recordings.
TEST_F(tarnex_positions, device_events_and_ai_frames_reach_the_record_and_the_windows) {
  recorded_pack_windows windows;
  live_links().pack_windows = &windows;
  const std::vector<uint8_t> duplicates = {9, 4, 1, 2, 3, 0, 0, 0, 7, 8, 9, 0, 0, 0};
  log_beacon_event(1.0, duplicates.data(), int(duplicates.size()));
  const trobot_vodudoduz_parameters& d = *devices->device(9);
  EXPECT_EQ(d.other_units[0], (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(d.other_units[1], (std::array<uint8_t, 3>{}));
  EXPECT_EQ(d.other_units[2], (std::array<uint8_t, 3>{7, 8, 9}));

  const std::vector<uint8_t> found = {21, 5, uint8_t(-67)};
  log_beacon_event(1.0, found.data(), int(found.size()));
  const std::vector<uint8_t> short_found = {22, 5};
  log_beacon_event(1.0, short_found.data(), int(short_found.size()));
  ASSERT_EQ(windows.found.size(), 1u);
  EXPECT_EQ(windows.found[0], (std::pair<int32_t, int32_t>{21, -67}));

  add(0, ';', std::vector<uint8_t>(30, 1));
  add(0, ';', std::vector<uint8_t>(29, 1));
  add(0, ':', std::vector<uint8_t>(64, 1));
  pump(1);
  EXPECT_EQ(windows.tracks, std::vector<int32_t>{30});
  EXPECT_EQ(windows.oscills, std::vector<int32_t>{64});
  EXPECT_EQ(outputs.packets.size(), 3u);  // each is forwarded all the same
}

namespace {
struct recorded_imu_log : vz::live_imu_log {
  void add_imu_sample(const raw_imu&, int32_t, int32_t) override {}
  void imu_batch_done(int32_t) override {}
  void add_position_fix(const rovik_coordinates& r) override { fixes.push_back(r); }
  std::vector<rovik_coordinates> fixes;
};
}  // namespace

// A mobile beacon's own fix reaches the IMU log as a real-time position of its own kind
// (angle word 0x2000), marked without coordinates when the device says not to use it.
TEST_F(pump_test, own_fixes_reach_the_imu_log_as_positions) {
  recorded_imu_log imu_log;
  live_links().imu_log = &imu_log;
  own_fix_distributor d;
  own_fix f;
  f.address = 12, f.stamp = 5000, f.x = 2500, f.y = -500, f.z = 1200, f.fix_flags = 1;
  d.distribute_own_fix(f);
  f.fix_flags = 5;
  d.distribute_own_fix(f);
  ASSERT_EQ(imu_log.fixes.size(), 2u);
  for (const rovik_coordinates& r : imu_log.fixes) {
    // The record is packed: its fields are read by value, never bound to a reference.
    EXPECT_EQ(int(r.address), 12);
    EXPECT_EQ(int64_t(r.timestamp_ms), 5000);
    EXPECT_EQ(int(r.realtime_stamp), 1);
    EXPECT_EQ(int(r.x_mm), 2500);
    EXPECT_EQ(int(r.z_mm), 1200);
    EXPECT_EQ(int(r.yaw_and_flags), 0x2000);
  }
  EXPECT_EQ(imu_log.fixes[0].flags & 1, 0);
  EXPECT_EQ(imu_log.fixes[1].flags & 1, 1);
}

namespace {
struct recorded_tr_timings : vz::live_tr_timings {
  void beacon_timing(const timings_v2_ia_nia&) override {}
  bool window_shown() override { return shown; }
  void plan_timing(const uint8_t* item) override { plans.push_back(item[0]); }
  void nia_timing(const uint8_t* item) override { nias.push_back(item[0]); }
  bool shown = true;
  std::vector<uint8_t> plans, nias;
};
}  // namespace

// The modem's plan ('/') and NIA ('0') timing items reach the time-reset timing window only
// in the admin interface mode, only while the window is shown, and only whole.
TEST_F(pump_test, timing_items_reach_the_shown_window_in_admin_mode_only) {
  struct row {
    const char* name;
    int32_t mode;
    bool shown;
    size_t plan_bytes, nia_bytes;
    bool plan_taken, nia_taken;
  };
  const row rows[] = {
      {"admin, shown", 2, true, 97, 98, true, true},
      {"advanced mode", 1, true, 97, 98, false, false},
      {"user mode", 0, true, 97, 98, false, false},
      {"window hidden", 2, false, 97, 98, false, false},
      {"one byte short", 2, true, 96, 97, false, false},
  };
  const int32_t saved_mode = get_interface_mode();
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    recorded_tr_timings window;
    window.shown = r.shown;
    live_links().tr_timings = &window;
    set_interface_mode_value(r.mode);
    std::memset(pack_slots.get(), 0, sizeof(stream_log) * 8);
    add(0, '/', std::vector<uint8_t>(r.plan_bytes, 0x11));
    add(0, '0', std::vector<uint8_t>(r.nia_bytes, 0x22));
    pump(1);
    EXPECT_EQ(window.plans, r.plan_taken ? std::vector<uint8_t>{0x11} : std::vector<uint8_t>{});
    EXPECT_EQ(window.nias, r.nia_taken ? std::vector<uint8_t>{0x22} : std::vector<uint8_t>{});
    EXPECT_EQ(outputs.packets.size(), 2u) << "each is forwarded all the same";
    outputs.packets.clear();
  }
  set_interface_mode_value(saved_mode);
}
