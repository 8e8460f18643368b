// The processor's shared record as the reader thread fills it and the drain empties it:
// bounded queues and rings, what a full one keeps, which packets wake the drain, and the
// stream error report.
#include <gtest/gtest.h>

#include <functional>

#include "devices/records/robots_list.h"
#include "live/live_fixture.h"
#include "live/live_service.h"
#include "support/qt_core_app.h"

using namespace vz;
using namespace livetest;

namespace {

// Records what the drain hands over.
class recording_processor : public tstream_process_class {
 public:
  using tstream_process_class::tstream_process_class;
  void on_rovik_position(const rovik_coordinates& r, double, uint16_t) override { positions.push_back(int32_t{r.x_mm}); }
  bool on_raw_imu(const raw_imu_entry* batch, int32_t count) override {
    raw.assign(batch, batch + count);
    return true;
  }
  void on_fusion_ia_debug(const nt_imu_fusion_ia_debug&) override { ++ia_debug; }
  void on_rovik_log(const rovik_log1* b1, const rovik_log2*, int32_t count, const rovik_log3&) override {
    log_sets.push_back({b1 != nullptr, count});
  }
  void on_idle() override { ++idles; }
  std::vector<int32_t> positions;
  std::vector<raw_imu_entry> raw;
  int ia_debug = 0;
  int idles = 0;
  std::vector<std::pair<bool, int>> log_sets;
};

class stream_processor : public live_test {};

}  // namespace

TEST_F(stream_processor, a_full_position_queue_drops_the_newest_and_hands_the_rest_in_order) {
  recording_processor p;
  for (int i = 0; i < kPositionQueue + 1; ++i) feed(p, 0x0011, position(5, i));
  p.drain();
  ASSERT_EQ(p.positions.size(), size_t(kPositionQueue));
  for (int i = 0; i < kPositionQueue; ++i) ASSERT_EQ(p.positions[size_t(i)], i);
  // The queue is empty again: the next packet is handed over on its own.
  feed(p, 0x0011, position(5, 77));
  p.drain();
  EXPECT_EQ(p.positions.back(), 77);
  EXPECT_EQ(p.positions.size(), size_t(kPositionQueue + 1));
}

TEST_F(stream_processor, a_full_raw_imu_ring_keeps_its_oldest_entries_and_the_newest_packet_last) {
  recording_processor p;
  for (int i = 0; i < 5000; ++i) {
    raw_imu r{};
    r.accel[0] = int16_t(i);
    feed(p, 0x0083, r);
  }
  p.drain();
  ASSERT_EQ(p.raw.size(), size_t(kRawImuRing));
  EXPECT_EQ(p.raw.front().record.accel[0], 0);
  EXPECT_EQ(p.raw[kRawImuRing - 2].record.accel[0], kRawImuRing - 2);
  EXPECT_EQ(p.raw.back().record.accel[0], 4999);
}

TEST_F(stream_processor, sniffer_packets_wrap_the_ring_and_each_asks_for_a_drain) {
  counting_wakeup wakeup;
  tstream_process_main p(&wakeup);
  for (int i = 0; i < 40; ++i) {
    radio_sniffer r{};
    r.pl_0 = uint32_t(i);
    feed(p, 0x3001, r);
  }
  EXPECT_EQ(p.sniffer_write_index(), 8);
  EXPECT_EQ(wakeup.count.load(), 40);
  p.drain();
  // The read index follows the write index round the ring: 8 entries handed over.
  EXPECT_EQ(p.sniffer_read_index(), 8);
  EXPECT_EQ(p.sniffer_records, 8);
}

// Positions ask for a drain as they come, so that the map need not wait for a polling
// beat slower than a frame: one request until the drain has run, however many positions
// come before it. A beat within a frame drains them itself: no request of their own, which
// would wake the GUI thread twice for one frame's positions.
TEST_F(stream_processor, positions_ask_for_one_drain_until_it_ran_unless_the_beat_comes_within_a_frame) {
  struct beat_case {
    int32_t beat_ms;
    int asks;
  };
  for (const beat_case c : {beat_case{0, 1}, beat_case{100, 1}, beat_case{kFrameDrainIntervalMs + 1, 1},
                            beat_case{kFrameDrainIntervalMs, 0}, beat_case{10, 0}}) {
    set_stream_beat_interval(c.beat_ms);
    counting_wakeup wakeup;
    recording_processor p(nullptr, &wakeup);
    for (uint16_t code : {0x0001, 0x0011, 0x0081}) {
      SCOPED_TRACE(testing::Message() << "beat " << c.beat_ms << " ms, code " << code);
      const int before = wakeup.count.load();
      for (int i = 0; i < 5; ++i) feed(p, code, rovik_coordinates{});
      EXPECT_EQ(wakeup.count.load(), before + c.asks);
      p.drain();
      EXPECT_EQ(p.positions.size(), 5u);
      p.positions.clear();
    }
  }
  set_stream_beat_interval(0);
}

TEST_F(stream_processor, debug_records_wait_for_a_packet_that_raises_any_data) {
  recording_processor p;
  feed(p, 0x009A, nt_imu_fusion_ia_debug{});
  p.drain();
  EXPECT_EQ(p.ia_debug, 0);
  EXPECT_EQ(p.idles, 1);
  feed(p, 0x0006, telemetry{});
  p.drain();
  EXPECT_EQ(p.ia_debug, 1);
}

TEST_F(stream_processor, a_rovik_log_set_keeps_sixteen_middle_blocks_and_closes_on_the_last) {
  recording_processor p;
  rovik_log1 b{};
  feed(p, 0x1200, b);
  for (int i = 0; i < 17; ++i) feed(p, 0x1201, b);
  p.drain();
  EXPECT_TRUE(p.log_sets.empty());  // block 1 and 2 raise nothing
  feed(p, 0x1202, b);
  p.drain();
  ASSERT_EQ(p.log_sets.size(), 1u);
  EXPECT_TRUE(p.log_sets[0].first);
  EXPECT_EQ(p.log_sets[0].second, 16);
}

TEST_F(stream_processor, coordinates_format_follows_the_last_coordinates_packet) {
  recording_processor p;
  EXPECT_TRUE(p.coords_32bit());
  feed(p, 0x0001, position(1, 0));
  EXPECT_FALSE(p.coords_32bit());
  feed(p, 0x0012, beacons_coordinates{});
  EXPECT_TRUE(p.coords_32bit());
}

TEST_F(stream_processor, error_codes_zero_and_one_are_counted_but_not_shown) {
  recording_processor p;
  tstream_process_class::error_callback(&p, 1);
  p.drain();
  EXPECT_TRUE(map.messages.empty());
  tstream_process_class::error_callback(&p, 5);
  p.drain();
  ASSERT_EQ(map.messages.size(), 1u);
  EXPECT_EQ(map.messages[0].text, "Streaming error code: 5, total: 2");
  EXPECT_EQ(map.messages[0].seconds, 3);
  EXPECT_EQ(map.messages[0].colour, 0x1158B8u);
  p.drain();  // the flag was cleared: nothing new
  EXPECT_EQ(map.messages.size(), 1u);
}

TEST_F(stream_processor, the_list_keeps_one_entry_per_processor) {
  recording_processor a, b;
  tstream_processors list;
  list.add(&a);
  list.add(&b);
  list.add(&a);
  ASSERT_EQ(list.items().size(), 2u);
  list.remove(&a);
  ASSERT_EQ(list.items().size(), 1u);
  EXPECT_EQ(list.items()[0], &b);
}

// ---- Positions and qualities on the map ----------------------------------------------

class held_positions : public live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    testsupport::qt_core_app();
  }
  trobots_list devices;
  tstream_process_main p;
};

TEST_F(held_positions, without_a_recent_quality_a_position_is_drawn_at_once) {
  feed(p, 0x0007, quality_of(9, 60));
  p.drain();
  advance_ms(20001);
  feed(p, 0x0011, position(9, 1500));
  p.drain();
  ASSERT_EQ(map.updates.size(), 1u);
  EXPECT_EQ(map.updates[0].address, 9);
  EXPECT_DOUBLE_EQ(map.updates[0].u.x, 1.5);
  EXPECT_EQ(map.updates[0].u.quality, 60);  // the last quality, old as it is
  EXPECT_EQ(map.updates[0].u.kind, 1);
  EXPECT_EQ(map.updates[0].u.style, 8);
  ASSERT_EQ(log.records.size(), 2u);  // the quality line and the position line
  EXPECT_EQ(log.records[1].code, 0x0011);
}

TEST_F(held_positions, with_a_fresh_quality_a_position_waits_for_the_next_quality) {
  feed(p, 0x0007, quality_of(9, 60));
  p.drain();
  advance_ms(500);
  feed(p, 0x0011, position(9, 1500));
  p.drain();
  EXPECT_TRUE(map.updates.empty());
  EXPECT_TRUE(p.address_state(9).pending);
  feed(p, 0x0007, quality_of(9, 85));
  p.drain();
  ASSERT_EQ(map.updates.size(), 1u);
  EXPECT_EQ(map.updates[0].u.quality, 85);
  EXPECT_FALSE(p.address_state(9).pending);
  feed(p, 0x0007, quality_of(9, 90));
  p.drain();
  EXPECT_EQ(map.updates.size(), 1u);  // nothing held any more
}

TEST_F(held_positions, a_position_without_coordinates_is_drawn_invalid_with_quality_zero) {
  feed(p, 0x0011, position(12, 0, 0x01 | 0x80));
  p.drain();
  ASSERT_EQ(map.updates.size(), 1u);
  EXPECT_EQ(map.updates[0].u.quality, 0);
  EXPECT_EQ(map.updates[0].u.kind, 0x101);
  EXPECT_TRUE(map.updates[0].u.invalid);
  EXPECT_EQ(map.updates[0].u.style, 8 + 4);  // outside the geofencing zone
}

TEST_F(held_positions, without_a_map_view_positions_are_only_logged) {
  map.view = false;
  feed(p, 0x0011, position(9, 1500));
  p.drain();
  EXPECT_TRUE(map.updates.empty());
  EXPECT_EQ(log.records.size(), 1u);
}

TEST_F(held_positions, beacons_stop_at_sixteen_entries) {
  beacons_coordinates b{};
  b.count = 20;
  for (int i = 0; i < 16; ++i) b.beacons[i].address = uint8_t(i + 1);
  feed(p, 0x0012, b);
  p.drain();
  EXPECT_EQ(map.updates.size(), 16u);
  EXPECT_EQ(log.records.size(), 16u);
}

TEST_F(held_positions, restored_fusion_points_need_a_live_track_of_the_last_two_seconds) {
  auto fused = [](bool restored) {
    fusion_entry e;
    e.record = processed_imu{};
    e.record.address = 4;
    e.restored = restored ? 1 : 0;
    return e;
  };
  for (int i = 0; i < 3; ++i) p.append_fusion(fused(false));
  p.drain();
  advance_ms(1500);
  p.append_fusion(fused(true));
  p.drain();
  EXPECT_EQ(map.restored.size(), 1u);
  advance_ms(2500);
  p.append_fusion(fused(true));
  p.drain();
  EXPECT_EQ(map.restored.size(), 1u);  // 2.5 s after the last live point: dropped
}

// The fusion mode number of the record's mode word, of both forms.
TEST(fusion_mode_number, both_forms_of_the_mode_word) {
  struct mode_case {
    uint16_t word;
    int32_t mode;
  };
  for (const mode_case& c : {mode_case{0x0000, 1}, mode_case{0x2800, 6}, mode_case{0x7800, 16}, mode_case{0x07FF, 1},
                             mode_case{0x8000, 1000}, mode_case{0x8000 | (3 << 4) | (5 << 9), 3 * 32 + 1000 + 5},
                             mode_case{0xFFFF, 31 * 32 + 1000 + 31}}) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(fusion_mode_number(c.word), c.mode);
  }
}

// A live fusion record gives its item the fusion mode and the spare byte (kind 135); the
// attitude comes only with records relayed by radio (origin 1), an invalid one included;
// restored records give neither. Heading: tenths + 90, the reverse heading when bit 4 of
// the flags is set; moving from 0.2 m/s of a valid record.
TEST_F(held_positions, relayed_fusion_records_give_the_item_its_mode_and_attitude) {
  struct attitude_case {
    const char* name;
    uint32_t origin;
    uint8_t restored, flags;
    int16_t heading, vx, vy;
    size_t modes, attitudes;
    bool reverse;
    double heading_deg;
    bool moving;
  };
  const attitude_case cases[] = {
      {"from the port's stream", 0, 0, 0, 100, 0, 0, 1, 0, false, 0, false},
      {"relayed, standing", 1, 0, 0, 100, 0, 0, 1, 1, false, 100.0, false},
      {"relayed, at 0.2 m/s", 1, 0, 0, -900, 120, 160, 1, 1, false, 0.0, true},
      {"relayed, just slower", 1, 0, 0, -900, 120, 159, 1, 1, false, 0.0, false},
      {"relayed, reversed", 1, 0, 0x10, 450, 0, 0, 1, 1, true, 135.0, false},
      {"relayed, invalid and fast", 1, 0, 0x01, 0, 3000, 0, 0, 1, false, 90.0, false},
      {"restored", 1, 1, 0, 100, 0, 0, 0, 0, false, 0, false},
  };
  for (const attitude_case& c : cases) {
    SCOPED_TRACE(c.name);
    readouts = fake_readouts{};
    fusion_entry e;
    e.record = processed_imu{};
    e.record.address = 4;
    e.record.fusion_flags = c.flags;
    e.record.heading_tenths_deg = uint16_t(c.heading);
    e.record.velocity_mm_s[0] = c.vx;
    e.record.velocity_mm_s[1] = c.vy;
    e.record.accel_mm_s2[2] = int16_t(0x2800);  // mode 6
    e.origin = c.origin;
    e.restored = c.restored;
    e.spare = 1;
    p.append_fusion(e);
    p.drain();
    ASSERT_EQ(readouts.modes.size(), c.modes);
    if (c.modes) {
      EXPECT_EQ(readouts.modes[0], (std::array<int32_t, 3>{4, 6, 1}));
    }
    ASSERT_EQ(readouts.attitudes.size(), c.attitudes);
    if (!c.attitudes) continue;
    const fusion_attitude& a = readouts.attitudes[0].second;
    EXPECT_EQ(readouts.attitudes[0].first, 4);
    EXPECT_EQ(a.reverse, c.reverse);
    EXPECT_DOUBLE_EQ(a.heading, c.heading_deg);
    EXPECT_EQ(a.moving, c.moving);
  }
}

TEST_F(held_positions, devices_heard_only_in_the_stream_become_known_with_the_main_units_identity) {
  trobot_vodudoduz_parameters& d0 = *devices.device0();
  d0.firmware_major = 5;
  d0.firmware_minor = 91;
  d0.firmware_build = 8418;
  d0.hardware_code = 0x0123;
  trobot_vodudoduz_parameters& awake = *devices.device(20);
  awake.apply_version_answer({.fw_major = 4, .fw_minor = 39, .fw_build = 100, .type_code = 46}, false, false);
  ASSERT_TRUE(awake.is_awake());

  feed(p, 0x0011, position(9, 1500));  // a mobile beacon's position
  beacons_coordinates b{};
  b.count = 2;
  b.beacons[0].address = 12;  // a stationary beacon
  b.beacons[1].address = 20;
  feed(p, 0x0012, b);
  p.drain();

  struct expected {
    int address;
    uint8_t type;
    uint8_t major, minor;
    int32_t build;
  };
  for (const expected& e : {expected{9, 31, 5, 91, 8418}, expected{12, 30, 5, 91, 8418}, expected{20, 46, 4, 39, 100}}) {
    SCOPED_TRACE(e.address);
    const trobot_vodudoduz_parameters& d = *devices.device(e.address);
    EXPECT_TRUE(d.active);
    EXPECT_EQ(d.type_code, e.type);
    EXPECT_EQ(d.firmware_major, e.major);
    EXPECT_EQ(d.firmware_minor, e.minor);
    EXPECT_EQ(d.firmware_build, e.build);
  }
  EXPECT_EQ(devices.device(9)->hardware_code & 0xFF, 0x23);
  // Heard is not admitted: the use boxes stay unticked.
  for (int a : {9, 12})
    if (devices.device(a)->use_checkbox) {
      EXPECT_FALSE(devices.device(a)->use_checkbox->checked) << a;
    }
  // The unit on the main port keeps its own identity.
  EXPECT_NE(d0.type_code, 31);
}

// The stream's telemetry: every record reaches the map item of its address; the unit on the
// main port takes its own supply and signal into its rows only when it is no modem, and
// the rate word sets the system rate.
TEST_F(held_positions, telemetry_reaches_the_item_and_a_main_unit_that_is_no_modem) {
  struct telemetry_case {
    uint8_t main_type;
    uint16_t rate_word;
    bool rows_taken;
    std::vector<double> rates;
  };
  for (const telemetry_case& c : {telemetry_case{48, 500, false, {200.0}},  // a modem: its rows stay
                                  telemetry_case{43, 0, true, {}}}) {          // a rovik on the port
    SCOPED_TRACE(int(c.main_type));
    readouts = fake_readouts{};
    trobot_vodudoduz_parameters& d0 = *devices.device0();
    d0.type_code = c.main_type;
    d0.rows.supply_voltage->set_value(4.2);
    d0.rows.rssi->set_value(-40);
    telemetry t{};
    t.supply_mv = 3470;
    t.rssi_dbm = -71;
    t.address = 9;
    t.value_4 = c.rate_word;
    feed(p, 0x0006, t);
    p.drain();
    ASSERT_EQ(readouts.telemetry.size(), 1u);
    EXPECT_EQ(readouts.telemetry[0].address, 9);
    EXPECT_EQ(readouts.telemetry[0].vcc_mv, 3470);
    EXPECT_EQ(readouts.telemetry[0].rssi, -71);
    EXPECT_EQ(readouts.rates, c.rates);
    EXPECT_DOUBLE_EQ(d0.rows.supply_voltage->value(), c.rows_taken ? 3.47 : 4.2);
    EXPECT_EQ(d0.rows.rssi->value(), c.rows_taken ? -71 : -40);
  }
}

TEST_F(stream_processor, the_reader_of_a_port_under_a_firmware_write_is_not_restarted) {
  struct holding : live_port_holds {
    bool port_held(const std::string& port) override { return held && port == "ttyFW9"; }
    bool held = true;
  } holds;
  live_links().port_holds = &holds;
  trobots_list list;
  trobot_vodudoduz_parameters_ext_usb unit(0, &list, "ttyFW9");
  recording_processor p(&unit);
  p.resume();
  EXPECT_EQ(p.stream_deadline(), 0);
  holds.held = false;
  p.resume();
  EXPECT_GT(p.stream_deadline(), 0);
}

// The periodic polling runs while a stream is wanted: a start switches it on, and the first
// drain after the last wanted stream was paused switches it off; a short pause that the
// library takes for an exchange on the port does not.
TEST_F(stream_processor, the_polling_rests_while_no_stream_is_wanted) {
  struct polling_switch : stream_polling_switch {
    void set_polling(bool on) override { calls += on ? "+" : "-"; }
    std::string calls;
  } polling;
  trobots_list list;
  trobot_vodudoduz_parameters_ext_usb a(0, &list, "ttyPA1"), b(0, &list, "ttyPB1");
  recording_processor on_a(&a), on_b(&b);
  tstream_processors& all = stream_processors();
  all.add(&on_a);
  all.add(&on_b);
  all.set_polling_switch(&polling);
  struct step {
    std::function<void()> act;
    const char* calls;
  };
  const step steps[] = {
      {[&] { all.drain_active(); }, "-"},  // nothing started yet
      {[&] { on_a.resume(); }, "+"},
      {[&] { on_b.resume(); }, "+"},
      {[&] { all.drain_active(); }, ""},
      {[&] { serial_stream_read_pause_4time_name("ttyPA1", 3.0f); all.drain_active(); }, ""},
      {[&] { on_a.pause(); all.drain_active(); }, ""},  // b still wanted
      {[&] { on_b.pause(); all.drain_active(); }, "-"},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    polling.calls.clear();
    steps[i].act();
    EXPECT_EQ(polling.calls, steps[i].calls);
  }
  all.set_polling_switch(nullptr);
  all.remove(&on_a);
  all.remove(&on_b);
}

// The selected unit on a port of its own gives its port to its requests; every other unit
// reads again. An RHU keeps streaming while selected when the setting asks for it.
TEST_F(stream_processor, the_selected_port_unit_pauses_its_stream_and_the_others_read) {
  struct switching : recording_processor {
    using recording_processor::recording_processor;
    void pause() override { calls += "p"; }
    void resume() override { calls += "r"; }
    std::string calls;
  };
  trobots_list list;
  trobot_vodudoduz_parameters_ext_usb beacon(0, &list, "ttyB1"), rhu(0, &list, "ttyR1");
  rhu.type_code = 48;  // a modem-type unit that is no plain modem: an RHU on its own port
  rhu.variant = 0x20;
  switching on_beacon(&beacon), on_rhu(&rhu), main_port(nullptr);
  stream_processors().add(&on_beacon);
  stream_processors().add(&on_rhu);
  stream_processors().add(&main_port);
  live_service service;
  struct step {
    trobot_vodudoduz_parameters* selected;
    bool keeps;
    const char* beacon;
    const char* rhu;
  };
  for (const step& s : {step{&beacon, true, "p", "r"}, step{&rhu, true, "r", "r"}, step{&rhu, false, "r", "p"},
                        step{nullptr, true, "r", "r"}}) {
    gparams().rhu_selected_keeps_stream = s.keeps;
    on_beacon.calls.clear(), on_rhu.calls.clear();
    service.follow_selected_port_unit(s.selected);
    EXPECT_EQ(on_beacon.calls, s.beacon);
    EXPECT_EQ(on_rhu.calls, s.rhu);
  }
  EXPECT_EQ(main_port.calls, "");  // the main port's stream is not the selection's to switch
  for (auto* p : {&on_beacon, &on_rhu, &main_port}) stream_processors().remove(p);
}

TEST_F(stream_processor, the_imu_lock_record_counts_as_streamed_for_five_seconds) {
  constexpr double kSecond = 1.0 / 86400;
  const double t0 = 46000.5;
  tstream_process_main p;
  EXPECT_FALSE(p.device_streamed_within_5s(t0));  // never set
  p.set_imu_lock(t0, 20, 135, {255, 255, 255});
  EXPECT_EQ(p.imu_lock().address, 20);
  EXPECT_EQ(p.imu_lock().value, 135);
  EXPECT_EQ(p.imu_lock().next_states, (std::array<uint8_t, 2>{255, 255}));
  EXPECT_FALSE(p.imu_lock().mics_mode_changed);
  struct row {
    double after_s;
    bool streamed;
  };
  for (const row& r : {row{0, true}, row{4.99, true}, row{5.01, false}, row{60, false}}) {
    SCOPED_TRACE(r.after_s);
    EXPECT_EQ(p.device_streamed_within_5s(t0 + r.after_s * kSecond), r.streamed);
  }
  p.set_imu_lock(t0 + 10 * kSecond, 21, -40, {1, 2, 3});
  EXPECT_TRUE(p.imu_lock().mics_mode_changed);
  EXPECT_EQ(p.imu_lock().next_states, (std::array<uint8_t, 2>{2, 3}));
}
