// The per-device update that the system check runs for every device, on a stepped clock:
// identification progress, the supply alarm and its long-low state, the expiry of state
// data and of the stream-seen flag, robot hours, the use box and the per-address settings.
#include <gtest/gtest.h>

#include <optional>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "devices/link_fakes.h"
#include "devices/records/robots_list.h"
#include "support/fake_clock.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// The low byte of a colour is red, so this is yellow; the cases below expect the same colour for a
// voltage that is too high and for one that is too low.
constexpr color_t kAlarm = 0x00FFFF;

// Every test gets its own stepped clock and its own list, and works mostly on device 12 of that
// list. Time stands still unless a test advances the clock, so expiry and overdue checks depend on
// exact ages.
class device_update : public ::testing::Test {
 protected:
  device_update() {
    testsupport::ensure_string_table();
    d.active = true;
    d.type_code = 43;  // a mobile beacon
  }
  // A device whose state data reported the supply voltage.
  void supply(double volts) {
    // The helper leaves the value marked as known, so a test that wants an unknown voltage has to
    // clear the mark after calling it.
    d.rows.supply_voltage->value_known = true;
    d.rows.supply_voltage->set_value(volts);
  }
  // Runs the update n times at one and the same clock time, so whatever changes here counts passes
  // and not seconds.
  void passes(int n) {
    for (int i = 0; i < n; ++i) d.periodic_update();
  }
  testsupport::fake_clock clock;
  trobots_list list;
  // A reference into the list above, so it has to stay declared after it: members are built in
  // declaration order.
  trobot_vodudoduz_parameters& d = *list.device(12);
};

struct supply_case {
  const char* name;
  bool active;
  bool value_known;
  double volts;
  int passes;
  int32_t count;   // consecutive low passes after them
  color_t colour;  // of the supply-voltage row
  bool long_low;
};

// The low bound is exclusive: 3.49 V is low and 3.5 V is not. Each low pass adds one to the count,
// and the state becomes long-low when the count exceeds 120, so pass 120 leaves it off and pass
// 121 sets it.
TEST_F(device_update, supply_voltage_alarm_and_long_low_state) {
  const supply_case cases[] = {
      {"above the high bound: coloured, not low", true, true, 4.4, 1, 0, kAlarm, false},
      {"below the low bound: coloured and low", true, true, 3.49, 1, 1, kAlarm, false},
      {"at the low bound: neither", true, true, 3.5, 3, 0, 0, false},
      {"in range", true, true, 3.9, 1, 0, 0, false},
      {"120 low passes: not yet long-low", true, true, 3.49, 120, 120, kAlarm, false},
      {"121 low passes: long-low", true, true, 3.49, 121, 121, kAlarm, true},
      {"unknown value counts but is never coloured", true, false, 3.0, 5, 5, 0, false},
      {"an inactive device never counts", false, true, 3.0, 10, 0, 0, false},
  };
  for (const supply_case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one device, so without this reset the low passes of one case would be added
    // to the count of the next.
    d.low_supply_count = 0;
    d.active = c.active;
    supply(c.volts);
    // Has to follow supply(), which marks the value as known; in the other order the unknown case
    // would test a known voltage.
    d.rows.supply_voltage->value_known = c.value_known;
    passes(c.passes);
    EXPECT_EQ(d.low_supply_count, c.count);
    // For an inactive device the row is compared with itself, so its colour is left open: it may
    // still carry the colour of an earlier case.
    EXPECT_EQ(d.rows.supply_voltage->custom_colour,
              c.active ? c.colour : d.rows.supply_voltage->custom_colour);
    EXPECT_EQ(d.low_supply_persistent(), c.long_low);
  }

  // One pass at the low bound ends the long-low state and asks for a button refresh.
  d.active = true;
  d.low_supply_count = 0;
  supply(3.2);
  passes(121);
  ASSERT_TRUE(d.low_supply_persistent());
  // Taken after the 121 low passes, which may have refreshed the button themselves, so the
  // comparison below sees only the recovering pass.
  const int32_t refreshes = d.button_refreshes;
  // One pass at 3.5 V takes the count from 121 straight to 0; it does not step down to 120.
  supply(3.5);
  passes(1);
  EXPECT_EQ(d.low_supply_count, 0);
  EXPECT_FALSE(d.low_supply_persistent());
  EXPECT_GT(d.button_refreshes, refreshes);
}

// The overdue clock measures the time since the last progress, not since activation.
// activation_time holds its start, and a pass that finds a newly read block moves that start to
// the current time.
TEST_F(device_update, identification_progress_restarts_the_overdue_clock) {
  passes(1);  // nothing read yet: the clock starts
  EXPECT_EQ(d.activation_time, clock.now());
  EXPECT_TRUE(d.pending_memory);

  clock.advance(5.5);
  passes(1);  // no progress for 5.5 s
  EXPECT_TRUE(d.identification_overdue());

  // The flag changes between two passes, and the next pass notices the difference. The device was
  // overdue at 5.5 s, and this single block is enough to clear that although other blocks are
  // still unread.
  d.ultrasound_read = true;  // one block arrives: the clock starts again
  passes(1);
  EXPECT_EQ(d.activation_time, clock.now());
  EXPECT_FALSE(d.identification_overdue());

  d.sleeping = true;  // a sleeping device is never overdue
  // Ten seconds without progress is well past the 5.5 s at which the awake device was overdue, so
  // only the sleeping flag can explain the result.
  clock.advance(10);
  passes(1);
  EXPECT_FALSE(d.identification_overdue());
  d.sleeping = false;

  // Everything read and confirmed: no clock, and the unread mark goes.
  d.control_read = d.routed_read = d.routed_ext2_read = d.imu_read = true;
  // The ultrasound block was read earlier, so the four flags above complete the blocks; the radio
  // answer and the confirmed init are the remaining parts of a finished identification.
  d.radio_block.answered = true;
  d.set_init_confirmed(true);
  passes(1);
  // Zero stands for a clock that is not running, which differs from a clock that has just been
  // restarted.
  EXPECT_EQ(d.activation_time, 0);
  EXPECT_FALSE(d.identification_unread);
  EXPECT_FALSE(d.pending_memory);
}

TEST_F(device_update, a_modem_has_no_blocks_of_a_beacon_to_wait_for) {
  // One pass sets the four flags itself for this type, although no block ever arrived. Otherwise
  // the modem would wait for data that only a beacon sends.
  d.type_code = 24;
  passes(1);
  EXPECT_TRUE(d.ultrasound_read && d.imu_read && d.routed_read && d.routed_ext2_read);
}

// The overdue state the rows show follows the device's answer.
struct late_record : trobot_vodudoduz_parameters {
  using trobot_vodudoduz_parameters::trobot_vodudoduz_parameters;
  // Replaces the computed answer by a plain switch, so the test needs neither a clock nor a radio
  // exchange to make the device late.
  bool answer_overdue() const override { return late; }
  bool late = false;
};

// The shown state is copied in both directions: it rises with the answer and falls again on the
// next pass, so it does not latch.
TEST_F(device_update, the_overdue_state_is_taken_over_on_each_pass) {
  late_record r(30);
  r.active = true;
  r.periodic_update();
  EXPECT_FALSE(r.overdue_shown);
  r.late = true;
  r.periodic_update();
  EXPECT_TRUE(r.overdue_shown);
  r.late = false;
  r.periodic_update();
  EXPECT_FALSE(r.overdue_shown);
}

TEST_F(device_update, state_data_expires_after_30_seconds) {
  supply(3.9);
  // A second row of the state data, to show that expiry clears more than the supply voltage.
  d.rows.rssi->set_value(-60);
  // Stamps the data with the current time and counts one answer; the 30 seconds run from here.
  d.note_state_data();
  clock.advance(30);
  passes(1);
  // An age of exactly 30 s is still valid. At 30.5 s the next pass blanks the rows and sets both
  // the answer count and the time stamp back to zero.
  EXPECT_EQ(d.rows.supply_voltage->value_text(), "3.90");
  EXPECT_EQ(d.state_answer_count, 1);

  clock.advance(0.5);
  passes(1);
  EXPECT_EQ(d.rows.supply_voltage->value_text(), "No data");
  EXPECT_EQ(d.rows.rssi->value_text(), "No data");
  EXPECT_EQ(d.state_answer_count, 0);
  EXPECT_EQ(d.state_data_time, 0);
}

TEST_F(device_update, the_stream_seen_flag_lasts_3_seconds_and_rebuilds_the_list_on_each_change) {
  // The rebuild counter is compared relative to this start, since building the list may already
  // have raised it.
  const int32_t rebuilds = list.rovik_list_rebuilds;
  d.mark_stream_seen();
  clock.advance(1);
  d.mark_stream_seen();  // still seen: no second rebuild
  EXPECT_TRUE(d.stream_seen);
  EXPECT_EQ(list.rovik_list_rebuilds, rebuilds + 1);

  // This is 4 s after the first mark but 3 s after the second, so the flag survives only because
  // the second mark renewed the time. Another 0.1 s ends it and causes the second rebuild.
  clock.advance(3);
  passes(1);
  EXPECT_TRUE(d.stream_seen);  // exactly 3 s since the last packet
  clock.advance(0.1);
  passes(1);
  EXPECT_FALSE(d.stream_seen);
  EXPECT_EQ(list.rovik_list_rebuilds, rebuilds + 2);

  // The list flag: a change rebuilds, and a set flag marks the address as seen.
  gparams().rovik_settings[12].seen = false;
  // Only the first call changes the flag, so the two calls together add one rebuild, the third in
  // this test.
  d.set_rovik_list_flag(true);
  d.set_rovik_list_flag(true);
  EXPECT_EQ(list.rovik_list_rebuilds, rebuilds + 3);
  EXPECT_TRUE(gparams().rovik_settings[12].seen);
  // The global settings outlive the fixture, so the mark is taken back for later tests.
  gparams().rovik_settings[12].seen = false;
}

// Times are in days and results in hours: 2.0 / 24 added to the start means two hours.
struct hours_case {
  const char* name;
  int32_t control;  // "External device control"
  double time;      // day-based
  int32_t mode;
  double total;  // hours after the sample
  double mode_hours;
  double last_sample;
};

// The interval since the last sample is added to the total and to the current mode. The sample
// time stays put when there is no robot control or no forward step, but moves in mode 4, so those
// hours are not credited to a later mode.
TEST_F(device_update, robot_hours_count_by_drive_mode) {
  const double start = 45000.0;
  const hours_case cases[] = {
      {"two hours in mode 2", 1, start + 2.0 / 24, 2, 2, 2, start + 2.0 / 24},
      {"no robot control: nothing", 0, start + 2.0 / 24, 2, 0, 0, start},
      {"the same time again: nothing", 1, start, 1, 0, 0, start},
      {"an earlier time: nothing", 1, start - 1.0 / 24, 1, 0, 0, start},
      {"mode 4: the time moves, no hours", 1, start + 1.0 / 24, 4, 0, 0, start + 1.0 / 24},
  };
  for (const hours_case& c : cases) {
    SCOPED_TRACE(c.name);
    d.reset_robot_hours();
    // Set after the reset, so each case measures its interval from the same start whatever the
    // reset leaves in this field.
    d.robot_hours_last_sample = start;
    d.rows.external_device_control->set_value(c.control);
    d.count_robot_hours(c.time, c.mode);
    // Day numbers of this size hold a fraction of an hour only approximately, so the hours are
    // compared with a tolerance.
    EXPECT_NEAR(d.robot_hours_total, c.total, 1e-6);
    // Modes 0 to 3 have an hour counter of their own; mode 4 must not be used as an index.
    if (c.mode >= 0 && c.mode < 4) {
      EXPECT_NEAR(d.robot_hours_mode[size_t(c.mode)], c.mode_hours, 1e-6);
    }
    EXPECT_DOUBLE_EQ(d.robot_hours_last_sample, c.last_sample);
  }
}

struct robot_case {
  const char* name;
  uint8_t type;
  int32_t pairing;          // "Pairing mode" of device 12
  int32_t own_control;      // its "External device control"
  int32_t partner_control;  // that of its partner, device 20
  int robot;                // robot address, 0 for none
};

// Among the values used here, 1 means having the control, while 0 and 2 do not. The stationary
// beacon has the same settings that give a paired mobile beacon its own address, so its empty
// result comes from the type alone.
TEST_F(device_update, the_robot_a_mobile_beacon_drives) {
  const robot_case cases[] = {
      {"not paired: none", 43, 0, 1, 1, 0},
      {"paired with the control itself: its own address", 43, 1, 1, 0, 12},
      {"paired, the partner has the control: the partner's", 43, 1, 0, 1, 20},
      {"paired, nobody has the control: none", 43, 1, 0, 2, 0},
      {"a stationary beacon: none", 30, 1, 1, 1, 0},
  };
  trobot_vodudoduz_parameters& partner = *list.device(20);
  d.rows.address_of_paired_rovik->set_value(20);
  for (const robot_case& c : cases) {
    SCOPED_TRACE(c.name);
    d.type_code = c.type;
    d.rows.pairing_mode->set_value(c.pairing);
    d.rows.external_device_control->set_value(c.own_control);
    partner.rows.external_device_control->set_value(c.partner_control);
    // Compares pointers, so the result must be the list's own robot object and not an equal copy;
    // no robot is a null pointer.
    EXPECT_EQ(d.controlled_robot(), c.robot ? list.robot(c.robot) : nullptr);
  }
}

TEST_F(device_update, every_device_but_device_0_has_an_unchecked_use_box) {
  // Code that walks over all addresses has to test this pointer, since it is null for device 0.
  EXPECT_EQ(list.device(0)->use_checkbox, nullptr);
  for (int address : {1, 12, 254}) {
    SCOPED_TRACE(address);
    ASSERT_NE(list.device(address)->use_checkbox, nullptr);
    EXPECT_FALSE(list.device(address)->use_checkbox->checked);
  }
  d.set_use_checked(true);
  EXPECT_TRUE(d.use_checkbox->checked);
  EXPECT_FALSE(d.use_checkbox->updating);  // the guard is down again
}

TEST_F(device_update, the_per_address_settings_are_copied_at_construction) {
  rovik_record& stored = gparams().rovik_settings[40];
  // The settings are global, so the whole record for address 40 is kept and put back at the end.
  const rovik_record saved = stored;
  stored.name = "forklift";
  stored.colour = 0x112233;
  stored.colour_loaded = true;
  stored.gyro_zero_x = 0.5f;
  struct age_case {
    double hours;
    bool listed;
  };
  // Only the list flag depends on the age of the gyro zero: 23 hours lists the device, 25 hours
  // does not. Name, colour and the zero itself are taken over in both cases.
  for (const age_case& c : {age_case{23, true}, age_case{25, false}}) {
    SCOPED_TRACE(c.hours);
    // Has to be written before the record is built, because the constructor reads it; the hours
    // are divided by 24 to give days.
    stored.gyro_zero_time = now_local_days() - c.hours / 24;
    trobot_vodudoduz_parameters r(40);
    EXPECT_EQ(r.device_name, "forklift");
    EXPECT_EQ(r.device_colour(), 0x112233u);
    EXPECT_FLOAT_EQ(r.gyro_zero[0], 0.5f);
    EXPECT_EQ(r.rovik_list_flag, c.listed);
  }
  stored = saved;
}

// What the update asks of the map window and the map data.
class map_recorder : public map_view_stand_in {
 public:
  // Keeps the end time of each request, so a test can check both how many there were and how long
  // they last.
  void set_beacon_hold_off(double until) override { hold_offs.push_back(until); }
  void lock_side_panels() override { ++locks; }
  void start_stream_capture() override { ++captures; }
  std::vector<double> hold_offs;
  int locks = 0;
  int captures = 0;
};

class submaps_fake : public map_data_stand_in {
 public:
  bool beacon_in_any_submap(int32_t address, bool) override { return address == member; }
  void reset_address_distances(int32_t address) override { resets.push_back(address); }
  // No device has the address -1, so by default no beacon belongs to a submap.
  int32_t member = -1;
  std::vector<int32_t> resets;
};

class device_update_links : public device_update {
 protected:
  // Every identification block read and the device confirmed.
  static void identified(trobot_vodudoduz_parameters& r) {
    r.ultrasound_read = r.control_read = r.routed_read = r.routed_ext2_read = r.imu_read = true;
    r.radio_block.answered = true;
    r.set_init_confirmed(true);
  }
  map_recorder map;
  submaps_fake submaps;
  // Declared after the two fakes: members are destroyed in reverse order, so the plugs go before
  // the objects they refer to.
  testsupport::plugged<map_view_link> plug_map{device_links().map_view, map};
  testsupport::plugged<map_data_link> plug_data{device_links().map_data, submaps};
};

struct hold_off_case {
  const char* name;
  uint8_t type;     // of device 12
  uint8_t modem;    // device 0's type
  bool hold_off;
};

// The hold-off belongs to the change from pending to finished, not to the finished state. It needs
// a stationary beacon and a modem as device 0; changing either one leaves the map alone.
TEST_F(device_update_links, an_identified_beacon_behind_a_modem_holds_the_map_back_3_seconds) {
  const hold_off_case cases[] = {
      {"stationary beacon behind a modem", 30, 24, true},
      {"mobile beacon", 43, 24, false},
      {"device 0 is itself a beacon", 30, 30, false},
  };
  for (const hold_off_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The position of the case gives addresses 20, 21 and 22. A record that had already finished
    // could not show the change again.
    trobot_vodudoduz_parameters& r = *list.device(int(20 + (&c - cases)));  // a fresh record each
    r.active = true;
    r.type_code = c.type;
    list.device0()->type_code = c.modem;
    map.hold_offs.clear();
    // This pass must see the unfinished reads; without it the next one would have no change to
    // react to.
    r.periodic_update();  // reads pending
    identified(r);
    r.periodic_update();  // they have just finished
    r.periodic_update();  // and stay finished: no second hold-off
    if (c.hold_off) {
      ASSERT_EQ(map.hold_offs.size(), 1u);
      EXPECT_DOUBLE_EQ(map.hold_offs[0], clock.now() + 3);
    } else {
      EXPECT_TRUE(map.hold_offs.empty());
    }
  }
}

TEST_F(device_update_links, a_modem_in_robot_mode_locks_the_side_panels) {
  d.type_code = 24;
  for (uint8_t state : {0, 1, 2, 3}) {
    // The cast makes the trace print a number, since an 8-bit value would be printed as a
    // character.
    SCOPED_TRACE(int(state));
    map.locks = 0;
    d.robot_state = state;
    passes(2);
    // The lock is repeated on each pass while the state is 1 or 2, so two passes give two calls;
    // it is not tied to entering the state.
    EXPECT_EQ(map.locks, state == 1 || state == 2 ? 2 : 0);
    EXPECT_EQ(d.previous_robot_state, state);
  }
  d.type_code = 43;  // not a modem: its robot state locks nothing
  d.robot_state = 1;
  map.locks = 0;
  passes(1);
  EXPECT_EQ(map.locks, 0);
}

struct capture_case {
  const char* name;
  int address;
  bool capture_setting;
  bool advanced;
  int captures;
};

TEST_F(device_update_links, device_0_starts_the_stream_capture_once_identified) {
  const capture_case cases[] = {
      {"device 0, both settings on", 0, true, true, 1},
      {"capture setting off", 0, false, true, 0},
      {"plain view", 0, true, false, 0},
      {"another device", 12, true, true, 0},
  };
  const bool capture_before = gparams().stream_capture, advanced_before = gparams().view_advanced;
  for (const capture_case& c : cases) {
    SCOPED_TRACE(c.name);
    trobot_vodudoduz_parameters& r = *list.device(c.address);
    r.active = true;
    // Device 12 gets the same type as device 0, so only its address keeps it from starting the
    // capture.
    r.type_code = 24;
    // Three cases share device 0, whose reads stay done after the first one. Raising the mark lets
    // it become identified again; otherwise the zero captures expected next would not depend on
    // the settings.
    r.identification_unread = true;
    gparams().stream_capture = c.capture_setting;
    gparams().view_advanced = c.advanced;
    map.captures = 0;
    r.periodic_update();
    identified(r);
    r.periodic_update();
    r.periodic_update();
    EXPECT_EQ(map.captures, c.captures);
  }
  gparams().stream_capture = capture_before;
  gparams().view_advanced = advanced_before;
}

TEST_F(device_update_links, beacons_learn_their_submap_and_mobile_beacons_reset_their_distances) {
  submaps.member = 12;
  d.type_code = 30;
  d.in_submap = false;
  d.distances_reset_request = true;  // a stationary beacon keeps the request
  passes(1);
  EXPECT_TRUE(d.in_submap);
  EXPECT_TRUE(d.distances_reset_request);
  EXPECT_TRUE(submaps.resets.empty());

  // Membership is looked up again on each pass, so a beacon that leaves its submap loses the flag
  // too.
  submaps.member = -1;
  passes(1);
  EXPECT_FALSE(d.in_submap);

  d.type_code = 43;  // a mobile beacon: one reset, then the request is gone
  d.in_submap = true;
  // The first pass resets the distances and drops the request, so the second pass adds no further
  // reset.
  passes(2);
  EXPECT_EQ(submaps.resets, std::vector<int32_t>{12});
  EXPECT_FALSE(d.distances_reset_request);
  EXPECT_TRUE(d.in_submap);  // not a stationary beacon: left alone
}

TEST_F(device_update_links, either_hold_flag_keeps_the_identification_clock_restarting) {
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    // Each flag gets its own device, 30 or 31, so the clock of the first round cannot affect the
    // second.
    trobot_vodudoduz_parameters& r = *list.device(30 + flag);
    r.active = true;
    r.type_code = 43;
    r.identification_hold[size_t(flag)] = true;
    r.periodic_update();
    clock.advance(6);
    r.periodic_update();
    // Six seconds without progress would be overdue, but the held pass moves the clock's start to
    // the current time. Once the hold is released, the next six seconds count in full.
    EXPECT_EQ(r.activation_time, clock.now());
    EXPECT_FALSE(r.identification_overdue());
    r.identification_hold[size_t(flag)] = false;
    clock.advance(6);
    r.periodic_update();
    EXPECT_TRUE(r.identification_overdue());
  }
}

struct fusion_case {
  const char* name;
  bool capable;          // device 0 has the capability (hardware bit 1)
  int32_t pairing;       // "Pairing mode" of device 12
  int32_t partner;       // "Address of paired rovik"
  bool own_pending;      // device 12 still identifying
  bool partner_pending;
  int32_t own_angle;     // heading differences to the partner, degrees
  int32_t partner_angle;
  bool partner_locked;
  // Three outcomes: true while a heading is unsettled, false when the pair is settled, and empty
  // when the question does not apply.
  std::optional<bool> incomplete;
};

// A difference of 3 degrees counts as settled and 11 does not; a locked partner counts as settled
// even at 30. The cases with an empty result use 30 on both sides, so they would be incomplete if
// the pair qualified.
TEST_F(device_update_links, the_fusion_of_a_pair_is_incomplete_until_both_headings_lock) {
  const fusion_case cases[] = {
      {"both settled", true, 1, 20, false, false, 3, 2, false, false},
      {"this one still turning", true, 1, 20, false, false, 11, 0, false, true},
      {"the partner still turning", true, 1, 20, false, false, 0, 30, false, true},
      {"the partner turned but locked", true, 1, 20, false, false, 0, 30, true, false},
      {"device 0 without the capability", false, 1, 20, false, false, 30, 30, false, std::nullopt},
      {"not paired", true, 0, 20, false, false, 30, 30, false, std::nullopt},
      {"still identifying", true, 1, 20, true, false, 30, 30, false, std::nullopt},
      {"partner still identifying", true, 1, 20, false, true, 30, 30, false, std::nullopt},
      {"no such partner", true, 1, 255, false, false, 30, 30, false, std::nullopt},
  };
  trobot_vodudoduz_parameters& partner = *list.device(20);
  for (const fusion_case& c : cases) {
    SCOPED_TRACE(c.name);
    list.device0()->channel_mask_capable = c.capable;
    d.rows.pairing_mode->set_value(c.pairing);
    d.rows.address_of_paired_rovik->set_value(c.partner);
    // Marks both devices as finished first, because earlier cases leave their flags behind; the
    // IMU flag is then taken back for the device that should still be pending.
    identified(d);
    identified(partner);
    d.imu_read = !c.own_pending;
    partner.imu_read = !c.partner_pending;
    d.angle_lock.level = c.own_angle;
    partner.angle_lock.level = c.partner_angle;
    partner.angle_lock.locked = c.partner_locked;
    EXPECT_EQ(d.pair_fusion_incomplete(), c.incomplete);
  }
}

}  // namespace
