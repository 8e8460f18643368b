// The system check's run: address lists and their texts, the life of its messages across
// runs, the device scan's radio, battery and version findings, the time synchronisation
// and the EXT-USB rescan, all on a fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/util/mono_clock.h"
#include "devices/blocks/network_settings.h"
#include "devices/checks/address_list.h"
#include "devices/checks/check_fixture.h"
#include "devices/defaults/supported_versions.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/ports/port_units.h"
#include "support/temp_folder.h"
#include "tests/devices/link_fakes.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

bool contains(const std::vector<std::string>& texts, const std::string& part) {
  for (const auto& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

TEST(address_list, texts_and_limit) {
  struct row {
    std::vector<uint16_t> entries;
    int32_t modem_address;
    std::string text;
    std::string plain;
  };
  const row rows[] = {
      {{3, 7}, -1, "n3, n7", "n3, n7"},
      {{0, 12}, 0, "modem, n12", "n0, n12"},        // device 0 as "modem" only in the plain-less text
      {{0x203, 0x105}, -1, "n3, n5", "n3, n5"},     // marks and high bits are not printed
      {{}, 0, "", ""},
  };
  for (const row& r : rows) {
    address_list l;
    for (uint16_t e : r.entries) l.add(e);
    EXPECT_EQ(address_list_text(l, r.modem_address), r.text);
    EXPECT_EQ(address_list_text_plain(l), r.plain);
  }
  address_list full;
  for (int i = 1; i <= 101; ++i) full.add(uint16_t(i));
  EXPECT_EQ(full.count, 100);  // the 101st device with one problem is not listed
  EXPECT_EQ(address_list_text(full, -1).size(), 255u);  // cut like every short text
}

class system_check_test : public testsupport::check_test {
 protected:
  void SetUp() override {
    check_test::SetUp();
    versions_ = std::make_unique<tdevice_supported_versions>(dir_.path() + "/versions_table.ini");
  }
  tsystem_check make_check() {
    tsystem_check c(list, links());
    c.versions = versions_.get();
    return c;
  }
  testsupport::temp_folder dir_;
  std::unique_ptr<tdevice_supported_versions> versions_;
};

TEST_F(system_check_test, each_run_lowers_the_hold_of_the_position_packs) {
  testsupport::countdown_device_list counts;
  testsupport::plugged<device_list_link> plug(device_links().device_list, counts);
  device(0, kModem);
  tsystem_check check = make_check();
  counts.countdown = 2;
  for (int32_t expected : {1, 0, 0}) {
    check.run();
    EXPECT_EQ(counts.countdown, expected);
  }
}

// A message not posted again goes at the first rebuild after its lifetime; one posted again
// with the same text keeps its place, one whose text changed moves to the front of its order.
TEST_F(system_check_test, messages_live_until_their_lifetime_and_keep_their_place) {
  device(0, kModem);
  trobot_vodudoduz_parameters& a = device(3, kBeacon);
  trobot_vodudoduz_parameters& b = device(5, kBeacon);
  a.firmware_major = b.firmware_major = 6;  // older than the table's 7.20
  tsystem_check check = make_check();

  check.run();
  const auto first = left_texts();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].find("  - too old. Update firmware"), std::string::npos) << first[0];
  const tmessages_list_item* slot3 = message_slot(22, 3);
  const tmessages_list_item* slot5 = message_slot(22, 5);
  EXPECT_EQ(window.left().index_of(slot5), 0);  // inserted later, before its equal order
  EXPECT_EQ(window.left().index_of(slot3), 1);

  advance(0.5);
  check.run();
  EXPECT_EQ(window.left().index_of(slot5), 0);  // reposted unchanged: same places
  EXPECT_EQ(window.left().index_of(slot3), 1);

  a.firmware_major = a.firmware_minor = 0;  // no version: "not supported", another text
  advance(0.5);
  check.run();
  EXPECT_EQ(window.left().index_of(slot3), 0);

  a.firmware_minor = 20;
  a.firmware_major = b.firmware_major = 9;  // both fine now: nothing is posted any more
  advance(1.5);
  check.run();
  EXPECT_EQ(left_texts().size(), 2u);  // still within the 2 s of the last post
  advance(1.0);
  check.run();
  EXPECT_TRUE(left_texts().empty());
  EXPECT_GE(window.renders, 5);
}

// The edges of the radio link: below -80 dBm too weak, -19 dBm and more too strong.
TEST_F(system_check_test, rssi_edges) {
  struct row {
    int32_t dbm;
    bool low, high;
  };
  const row rows[] = {{-80, false, false}, {-81, true, false}, {-20, false, false}, {-19, false, true}};
  device(0, kModem);
  trobot_vodudoduz_parameters& d = device(3, kBeacon);
  for (const row& r : rows) {
    d.rows.rssi->set_value(r.dbm);
    d.rows.rssi->clear_no_data();
    tsystem_check check = make_check();
    check.run();
    EXPECT_EQ(contains(right_texts(), "Beacons have too low RSSI: n3. Check antennas on beacons and modem"), r.low)
        << r.dbm;
    EXPECT_EQ(contains(right_texts(), "Beacons have too high RSSI: n3. Place beacons at least 2 meters from the modem"),
              r.high)
        << r.dbm;
  }
  d.rows.rssi->set_value(-100);
  d.rows.rssi->set_no_data();  // no value yet: not judged
  tsystem_check check = make_check();
  check.run();
  EXPECT_FALSE(contains(right_texts(), "too low RSSI"));
}

constexpr uint8_t kLumetor = 42;

// The supply: below 3.9 V with "Monitor external power" on (3.6 V off) for more than 3 s
// lists a device as discharged, or as charging while a charger is attached.
TEST_F(system_check_test, battery_on_the_fake_clock) {
  struct row {
    double volts;
    bool monitor, charger;
    double after_s;
    bool discharged, charging, no_power;
  };
  const row rows[] = {
      {3.7, true, false, 3.5, true, false, true},
      {3.7, true, false, 2.5, false, false, true},  // not yet 3 s
      {3.7, false, false, 3.5, false, false, false},
      {3.5, false, false, 3.5, true, false, false},
      {3.7, true, true, 3.5, false, true, false},
      {3.95, true, false, 3.5, false, false, true},
      {0.0, true, false, 3.5, false, false, true},  // no value never counts as low
  };
  for (const row& r : rows) {
    window.left().rebuild();
    trobot_vodudoduz_parameters& d0 = device(0, kModem);
    d0.rows.supply_voltage->set_value(3.0);  // device 0 is never listed
    trobot_vodudoduz_parameters& d = device(3, kLumetor);  // reports its charger
    d.low_voltage_start = 0;
    d.rows.supply_voltage->set_value(r.volts);
    d.rows.monitor_external_power->set_enabled(r.monitor);
    d.last_state_data[31] = r.charger ? 1 : 0;
    d.state_data_time = mono_now();
    tsystem_check check = make_check();
    check.run();
    advance(r.after_s);
    check.run();
    const std::string what = std::to_string(r.volts) + (r.monitor ? " monitored" : "") + (r.charger ? " charging" : "");
    EXPECT_EQ(contains(left_texts(), "Discharged devices: n3"), r.discharged) << what;
    EXPECT_EQ(contains(right_texts(), "Charging discharged devices: n3"), r.charging) << what;
    EXPECT_EQ(contains(left_texts(), "No external power: n3"), r.no_power) << what;
    EXPECT_FALSE(contains(left_texts(), "modem")) << what;
    advance(10);  // everything of this row runs out
  }
}

// The modem's clock is written every period, and while the measured offset stays above the
// limit at most every 2 s; a period of 0 turns both off.
TEST_F(system_check_test, time_sync_writes_at_the_given_times) {
  struct row {
    int32_t period;
    bool offset_loop;
    double offset_ms;
    std::vector<double> runs;    // seconds from the start
    std::vector<double> writes;  // the runs that wrote
  };
  const row rows[] = {
      {600, false, 0, {0, 300, 599, 600.5, 900, 1201}, {0, 600.5, 1201}},
      {600, true, 120, {0, 1, 1.5, 2.5, 3, 5}, {0, 2.5, 5}},
      {600, true, 40, {0, 1, 2, 3}, {0}},  // within us_time_sync_max_ms (50)
      {0, true, 120, {0, 1, 2, 3, 600}, {}},
  };
  for (const row& r : rows) {
    now = kStart;
    live.writes.clear();
    gparams().time_sync_period_sec = r.period;
    gparams().time_sync_offset_loop = r.offset_loop;
    gparams().us_time_sync_max_ms = 50;
    live.offset_valid = true;
    live.offset_ms = r.offset_ms;
    device(0, kModem);
    tsystem_check check = make_check();
    check.last_time_write = kStart - 1;  // written a day ago
    for (double t : r.runs) {
      now = kStart + t / 86400.0;
      check.run();
    }
    ASSERT_EQ(live.writes.size(), r.writes.size()) << r.period << " " << r.offset_ms;
    for (size_t i = 0; i < r.writes.size(); ++i) EXPECT_NEAR(live.writes[i], r.writes[i], 1e-3);
  }
}

// The port units' rescan that a unit asked for is asked again until one went through.
TEST_F(system_check_test, ext_usb_rescan_request_clears_after_a_rescan) {
  struct ports : port_list_source {
    bool answer = false;
    int reads = 0;
    bool read_ports(std::vector<listed_port>&) override {
      ++reads;
      return answer;
    }
    void select_main_port(const std::string&) override {}
  } source;
  tport_units units(list, source);
  tsystem_check check(list, links(), &units);
  list.request_port_units_refresh();
  check.run();
  EXPECT_EQ(source.reads, 1);
  EXPECT_TRUE(list.ext_usb_rescan_request);  // the library gave no list: asked again
  source.answer = true;
  check.run();
  EXPECT_EQ(source.reads, 2);
  EXPECT_FALSE(list.ext_usb_rescan_request);
  check.run();
  EXPECT_EQ(source.reads, 2);  // no rescan every 500 ms once it went through
  list.file_transfer_active = true;
  list.request_port_units_refresh();
  check.run();
  EXPECT_TRUE(list.ext_usb_rescan_request);  // a file transfer holds the ports
}

// The duplicated-addresses message names device 0 as n0 (plain text); the other lists say
// "modem".
TEST_F(system_check_test, duplicated_addresses_are_published_in_plain_text) {
  trobot_vodudoduz_parameters& d0 = device(0, kModem);
  d0.duplicate_address_flag = true;
  device(4, kBeacon).duplicate_address_flag = true;
  device(4, kBeacon).too_close_flag = true;
  d0.too_close_flag = true;
  tsystem_check check = make_check();
  check.run();
  EXPECT_TRUE(contains(left_texts(),
                       "Beacons with duplicated address: n0, n4 - units a/b below, right-click to re-address"));
  EXPECT_TRUE(contains(left_texts(), "Beacons too close: modem, n4. Place beacons at least 2 meters from modem"));
  EXPECT_EQ(check.duplicated_count, 2);
  EXPECT_EQ(check.duplicated_list(), (std::vector<int32_t>{0, 4}));
  d0.duplicate_address_flag = false;
  list.device(4)->duplicate_address_flag = false;
  check.run();  // an empty list takes its message away at once
  EXPECT_FALSE(contains(left_texts(), "duplicated address"));
  EXPECT_TRUE(check.duplicated_list().empty());
  // The re-address action takes the first four.
  for (int32_t a : {3, 5, 6, 7, 9, 10}) device(a, kBeacon).duplicate_address_flag = true;
  check.run();
  EXPECT_EQ(check.duplicated_list(), (std::vector<int32_t>{3, 5, 6, 7}));
}

// With no device awake, ten seconds later the map's tracks are cleared on every run.
TEST_F(system_check_test, counters_and_track_clearing_without_devices) {
  trobot_vodudoduz_parameters& d = device(3, kBeacon);
  tsystem_check check = make_check();
  check.run();
  EXPECT_EQ(window.counters, "0/1 0/1");
  d.sleeping = true;
  check.run();
  advance(9);
  check.run();
  EXPECT_EQ(window.track_clears, 0);
  advance(1.5);
  check.run();
  check.run();
  EXPECT_EQ(window.track_clears, 2);
  EXPECT_EQ(window.counters, "0/0 0/1");
}

// The default-settings mix is told once, re-armed by a version answer.
TEST_F(system_check_test, default_mix_is_told_once) {
  device(0, kModem);
  device(3, kBeacon).set_settings_default_state(1);
  device(4, kBeacon).set_settings_default_state(2);
  tsystem_check check = make_check();
  check.run();
  check.run();  // queued, shown by the next rebuild
  EXPECT_TRUE(contains(right_texts(), "Some beacons are in default settings and some are not"));
  EXPECT_FALSE(list.default_mix_armed);
  advance(130);
  check.run();
  check.run();
  EXPECT_FALSE(contains(right_texts(), "default settings"));
}

}  // namespace

namespace {

// A device whose firmware is too old to have its blocks read stays in its identification:
// its version is judged all the same, while the other findings wait for the blocks.
TEST_F(system_check_test, an_old_device_still_identifying_is_warned) {
  device(0, kModem);
  trobot_vodudoduz_parameters& d = device(3, kBeacon);
  d.firmware_major = 6;
  d.ultrasound_read = false;  // a block still unread
  d.too_close_flag = true;
  tsystem_check check = make_check();
  check.run();
  EXPECT_TRUE(contains(left_texts(), "  - too old. Update firmware"));
  EXPECT_FALSE(contains(left_texts(), "Beacons too close"));
}

// MF NIA chosen on device 0: the architecture row paints only after the check judged the
// choice, which it runs at once; too few beacons or a v2.7 modem refuse it (yellow).
TEST_F(system_check_test, a_fresh_mf_nia_choice_is_judged_before_it_is_painted) {
  struct case_row {
    const char* name;
    uint8_t modem_type;
    int beacons;
    bool refused;
    const char* message;
  } cases[] = {
      {"enough beacons", kModem, 3, false, nullptr},
      {"two beacons", kModem, 2, true, "You need at least 3 beacons for MF NIA. Add beacons."},
      {"modem v2.7", 24, 3, true, "Modem HW v2.7 doesn't support MF NIA"},
  };
  for (const case_row& c : cases) {
    SCOPED_TRACE(c.name);
    trobots_list fresh;
    testsupport::recording_grid grid;
    fresh.attach_to_presenter(&grid);
    trobot_vodudoduz_parameters& d0 = *fresh.device(0);
    d0.active = true;
    d0.type_code = c.modem_type;
    d0.set_init_confirmed(true);
    for (int a = 1; a <= c.beacons; ++a) {
      trobot_vodudoduz_parameters& b = *fresh.device(a);
      b.active = true;
      b.type_code = kBeacon;
      b.set_init_confirmed(true);
      b.mark_identification_read();
    }
    tsystem_check check(fresh, links());
    check.run();  // MF NIA not chosen yet
    struct check_now : device_list_stand_in {
      void run_system_check() override { ++runs, check->run(); }
      tsystem_check* check = nullptr;
      int runs = 0;
    } link;
    link.check = &check;
    testsupport::plugged<device_list_link> plug(device_links().device_list, link);
    fresh.set_selected_device(&d0);
    tvodudoduz_parameters_architecture& row = *d0.rows.architecture;
    row.set_visible(true);
    row.read_only = row.not_applicable = row.reserved = false;
    row.clear_no_data();
    row.set_modified_as(true, true);
    row.set_value(tvodudoduz_parameters_architecture::kMfNia);
    row.set_modified_as(true, true);
    ASSERT_TRUE(row.mf_nia_pending());
    d0.root->expanded = true;
    for (auto& slot : d0.root->children)
      if (auto* g = dynamic_cast<tvodudoduz_parameters_group*>(slot.row)) g->expanded = true;
    d0.root->layout(0, true);
    color_t background = 0, font = 0;
    ASSERT_TRUE(row.colours(row.grid_row, background, font));
    EXPECT_EQ(link.runs, 1);
    EXPECT_EQ(row.mf_nia_refused, c.refused);
    EXPECT_TRUE(row.mf_nia_confirmed);
    EXPECT_EQ(background, c.refused ? color_t(0x00FFFF) : kRowQueued);
    EXPECT_EQ(contains(left_texts(), c.message ? c.message : "MF NIA"), c.message != nullptr);
    // Judged once: the next paint does not run the check again.
    ASSERT_TRUE(row.colours(row.grid_row, background, font));
    EXPECT_EQ(link.runs, 1);
    // Another choice leaves nothing to judge.
    row.set_value(0);
    check.run();
    EXPECT_FALSE(row.mf_nia_confirmed);
    window.left().remove(message_slot(7));
  }
}

}  // namespace

// A robot's network settings take their step from the check's pass over the active robots:
// a re-read that came due asks for both files again.
TEST_F(system_check_test, an_active_robots_network_settings_take_their_step) {
  device(0, kModem);
  device(5, kBeacon);
  trobot_vodudoduz_parameters_robot& robot = *list.robot(3);
  robot.active = true;
  robot.beacon_address = 5;
  tnetwork_device_settings& n = robot.ensure_network_settings();
  n.reread_time = mono_now() - 1;
  tsystem_check check = make_check();
  check.run();
  EXPECT_TRUE(n.read_wifi && n.read_udp);
  EXPECT_EQ(n.reread_time, 0);
}
