// What state answers and version answers change in a device record: the state rows
// (supply, temperature, RSSI by radio chip, device time) and their blanking after 30 s of
// unchanged uptime on a stepped clock; identity, unit letters, bootloader state and the
// address-by-CPU rule with admission off (the default) and on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/identification.h"
#include "devices/blocks/state_answer.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/links/live_link.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/robots_list.h"
#include "devices/requests/block_requests.h"
#include "devices/sim_request_fixture.h"
#include "support/fake_clock.h"
#include "tests/devices/params/row_fixture.h"
#include "wire/registers.h"

using namespace vz;

namespace {

// The raw robot-layout state bytes of an answer.
struct robot_state {
  uint16_t supply = 0;
  int8_t temperature = 0;  // reported; the row shows it + 23
  uint8_t rssi = 0;
  uint32_t uptime = 0;
  uint8_t reported_address = 0;
  uint8_t no_rebuild = 0;
  uint8_t byte21 = 0;
  uint16_t rate = 0;  // bytes 25-26

  robot_state_data record() const {
    robot_state_data r{};
    uint8_t* b = r.raw_state;
    b[8] = uint8_t(supply), b[9] = uint8_t(supply >> 8);
    b[11] = uint8_t(temperature);
    b[12] = rssi;
    b[5] = reported_address;
    b[21] = byte21;
    b[27] = no_rebuild;
    b[25] = uint8_t(rate), b[26] = uint8_t(rate >> 8);
    for (int i = 0; i < 4; ++i) b[30 + i] = uint8_t(uptime >> (8 * i));
    return r;
  }
};

struct message_capture : map_view_stand_in {
  void left_panel_message(const std::string& text, int, uint32_t) override { left.push_back(text); }
  void right_panel_message(const std::string& text, int, uint32_t) override { right.push_back(text); }
  void info_message(const std::string& text, int, uint32_t) override { info.push_back(text); }
  void clear_panel_message(const std::string& text) override { cleared.push_back(text); }
  std::vector<std::string> left, right, info, cleared;
};

// What the state answers hand the live data: the outputs' telemetry and the system rate.
struct live_capture : live_stand_in {
  void output_telemetry(int32_t address, int32_t supply_mv, int32_t rssi_dbm) override {
    sent.push_back(std::to_string(address) + " " + std::to_string(supply_mv) + " " + std::to_string(rssi_dbm));
  }
  void system_rate(double hz) override { rates.push_back(hz); }
  std::vector<std::string> sent;
  std::vector<double> rates;
};

class state_answers : public ::testing::Test {
 protected:
  state_answers() { testsupport::ensure_string_table(); }
  void answer(trobot_vodudoduz_parameters& d, const robot_state& s) {
    apply_state_answer(d, s.record(), state_layout::robot);
  }
  testsupport::fake_clock clock;
  trobots_list list;
  message_capture messages;
  testsupport::plugged<map_view_link> map{device_links().map_view, messages};
};

}  // namespace

TEST_F(state_answers, supply_temperature_and_rssi_by_device) {
  struct state_case {
    const char* name;
    uint8_t type;
    uint8_t variant;
    int32_t chip;
    robot_state s;
    double volts;
    int32_t dbm;
  };
  const state_case cases[] = {
      {"a beacon, CC1101", 42, 0, chip_cc1101, {.supply = 3700, .temperature = 2, .rssi = 200}, 3.7, -28 - 74},
      {"flags P and Q are not volts", 42, 0, chip_cc1101, {.supply = 0xC000 | 3900, .rssi = 10}, 3.9, 5 - 74},
      {"a gravik lumetor reports a quarter", 44, 0, chip_cc1200, {.supply = 1000, .rssi = 0xF0}, 4.0, -16 - 81},
      {"a kubrel-2 master beacon shows 4 V", 42, 23, chip_cc1120, {.supply = 3100, .rssi = 20}, 4.0, 20 - 102},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trobot_vodudoduz_parameters& d = *list.device(20);
    d.type_code = c.type, d.variant = c.variant, d.radio_chip_kind = c.chip;
    answer(d, c.s);
    EXPECT_DOUBLE_EQ(d.rows.supply_voltage->value(), c.volts);
    EXPECT_EQ(d.rows.measured_temperature->value(), c.s.temperature + 23);
    EXPECT_EQ(d.rows.rssi->value(), c.dbm);
  }
  // No supply reported: no data, unless the device is a modem.
  trobot_vodudoduz_parameters& beacon = *list.device(21);
  beacon.type_code = 42;
  answer(beacon, {.supply = 0});
  EXPECT_TRUE(beacon.rows.supply_voltage->no_data);
}

// The rows carry live data once the uptime has moved twice; 30 s of one uptime blank them.
TEST_F(state_answers, unchanged_uptime_blanks_the_state_rows_after_30_s) {
  trobot_vodudoduz_parameters& d = *list.device(30);
  d.type_code = 42;
  answer(d, {.supply = 3700, .uptime = 100});
  answer(d, {.supply = 3700, .uptime = 101});
  EXPECT_FALSE(d.rows.supply_voltage->value_known);  // one increase is not enough
  answer(d, {.supply = 3700, .uptime = 102});
  EXPECT_TRUE(d.rows.supply_voltage->value_known);
  EXPECT_TRUE(d.rows.rssi->value_known);
  EXPECT_FALSE(d.rows.supply_voltage->no_data);
  EXPECT_EQ(d.rows.time_from_reset->value_text().substr(0, 11), "00:01:42 / ");

  clock.advance(29);
  answer(d, {.supply = 3700, .uptime = 102});
  EXPECT_FALSE(d.rows.supply_voltage->no_data);
  EXPECT_EQ(d.uptime_increase_count, 2);
  clock.advance(2);
  answer(d, {.supply = 3700, .uptime = 102});
  EXPECT_TRUE(d.rows.supply_voltage->no_data);
  EXPECT_TRUE(d.rows.measured_temperature->no_data);
  EXPECT_TRUE(d.rows.rssi->no_data);
  EXPECT_EQ(d.uptime_increase_count, 0);
  // A restart (lower uptime) counts as a change but not as an increase.
  answer(d, {.supply = 3700, .uptime = 5});
  EXPECT_EQ(d.uptime_increase_count, 0);
  EXPECT_EQ(d.last_uptime_change, clock.now());
}

TEST_F(state_answers, a_modem_shows_the_rssi_of_the_selected_device_only) {
  trobot_vodudoduz_parameters& modem = *list.device(0);
  modem.type_code = 48;
  trobot_vodudoduz_parameters& other = *list.device(9);
  list.set_selected_device(&other);
  answer(modem, {.supply = 5000, .rssi = 40, .reported_address = 3});
  EXPECT_NE(modem.rows.rssi->value(), 40 / 2 - 74);
  answer(modem, {.supply = 5000, .rssi = 40, .reported_address = 9});
  EXPECT_EQ(modem.rows.rssi->value(), 40 / 2 - 74);
  // A no-rebuild byte n reports submap n - 1.
  answer(modem, {.supply = 5000, .reported_address = 9, .no_rebuild = 3});
  ASSERT_EQ(messages.left.size(), 1u);
  EXPECT_EQ(messages.left[0], "Submap 2 doesn't automatically rebuild - more than one fixed beacon in chain");
}

TEST_F(state_answers, the_beacon_reports_its_rssi_rows_as_without_data) {
  trobot_vodudoduz_parameters& d = *list.device(11);
  d.type_code = 42;
  answer(d, {.supply = 3700, .rssi = 50, .byte21 = 0x08});  // bits 2-3 = 2: RSSI no data
  EXPECT_TRUE(d.rows.rssi->no_data);
  answer(d, {.supply = 3700, .rssi = 50, .byte21 = 0x02});  // bits 0-1 = 2: RSSI-to no data
  EXPECT_TRUE(d.rows.rssi_to->no_data);
  EXPECT_FALSE(d.rows.rssi_to->not_applicable);
}

// Beacons and mobile beacons hand the data outputs their supply and signal level, at most
// once a second each; a modem does not.
TEST_F(state_answers, beacons_feed_the_output_telemetry_at_most_once_a_second) {
  live_capture outputs;
  testsupport::plugged<live_link> plug(device_links().live, outputs);
  trobot_vodudoduz_parameters& beacon = *list.device(4);
  beacon.type_code = 42;
  trobot_vodudoduz_parameters& modem = *list.device(0);
  modem.type_code = 48;
  answer(beacon, {.supply = 3701, .rssi = 40, .uptime = 1});
  answer(modem, {.supply = 5000, .rssi = 40, .uptime = 1});
  clock.advance(0.5);
  answer(beacon, {.supply = 3650, .rssi = 40, .uptime = 2});
  clock.advance(0.5);
  answer(beacon, {.supply = 3650, .rssi = 60, .uptime = 3});
  EXPECT_EQ(outputs.sent, (std::vector<std::string>{"4 3701 " + std::to_string(40 / 2 - 74),
                                                     "4 3650 " + std::to_string(60 / 2 - 74)}));
}

// The rate word of the robot layout: the modem on the port reports the system's update rate
// (tenths of a hertz), an odometry board its 3.3 V supply (hundredths of a volt); other
// devices' words are neither.
TEST_F(state_answers, the_rate_word_is_the_system_rate_or_an_odometry_boards_supply) {
  live_capture live;
  testsupport::plugged<live_link> plug(device_links().live, live);
  trobot_vodudoduz_parameters& modem = *list.device(0);
  modem.type_code = 48;
  trobot_vodudoduz_parameters& odometry = *list.device(7);
  odometry.type_code = 50;
  trobot_vodudoduz_parameters& beacon = *list.device(8);
  beacon.type_code = 42;
  answer(modem, {.supply = 5000, .rate = 125});
  answer(odometry, {.supply = 5000, .rate = 331});
  answer(beacon, {.supply = 3700, .rate = 77});
  EXPECT_EQ(live.rates, std::vector<double>{12.5});
  ASSERT_NE(odometry.rows.power_voltage_3v3, nullptr);
  EXPECT_DOUBLE_EQ(odometry.rows.power_voltage_3v3->value(), 3.31);
  EXPECT_NE(beacon.rows.power_voltage_3v3->value(), 0.77);
}

// The sensor charts take the state's readings: the magnetometer of a unit that is not a
// modem (not an all-zero one), the accelerometer of device 0 only while it is the selected
// device, a LIDARs unit's first three distances on the gyroscope chart (0 for a reading
// with a status), and nothing a hidden chart would get.
TEST_F(state_answers, the_sensor_charts_take_the_readings_of_the_devices_they_follow) {
  struct charts {
    bool sensor_window_shown(sensor_window) { return shown; }
    void sensor_sample(sensor_window w, float x, float y, float z) {
      const char* names[] = {"gyro", "compass", "accel"};
      got.push_back(std::string(names[int(w)]) + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                    std::to_string(int(z)));
    }
    bool shown = true;
    std::vector<std::string> got;
  } windows;
  scoped_listener shown(device_events().sensor_window_shown, "charts",
                        [&](sensor_window w) { return windows.sensor_window_shown(w); });
  scoped_listener samples(
      device_events().sensor_sample, "charts",
      [&](sensor_window w, float x, float y, float z) { windows.sensor_sample(w, x, y, z); });
  auto sensors = [](int16_t ax, int16_t mx) {
    robot_state_data r = robot_state{.supply = 3700}.record();
    const int16_t accel[3] = {ax, -20, 1000}, compass[3] = {mx, -150, 400};
    for (int i = 0; i < 3; ++i) {
      std::memcpy(r.raw_state + 2 * i, &accel[i], 2);
      std::memcpy(r.raw_state + 14 + 2 * i, &compass[i], 2);
    }
    return r;
  };
  trobot_vodudoduz_parameters& d0 = *list.device(0);
  trobot_vodudoduz_parameters& beacon = *list.device(9);
  trobot_vodudoduz_parameters& lidars = *list.device(12);
  d0.type_code = 56, beacon.type_code = 56, lidars.type_code = 55;
  d0.active = beacon.active = true;
  struct row {
    const char* what;
    trobot_vodudoduz_parameters* device;
    trobot_vodudoduz_parameters* selected;
    robot_state_data record;
    std::vector<std::string> got;
  };
  robot_state_data lidar_words{};
  const uint16_t words[3] = {0x01F4, 0x11FE, 0x0208};  // 500; 510 with status 1; 520
  std::memcpy(lidar_words.raw_state, words, sizeof words);
  const row rows[] = {
      {"device 0 selected", &d0, &d0, sensors(10, 200), {"compass 200 -150 400", "accel 10 -20 1000"}},
      {"device 0 not selected", &d0, &beacon, sensors(11, 201), {"compass 201 -150 400"}},
      {"another beacon, selected", &beacon, &beacon, sensors(12, 202), {"compass 202 -150 400"}},
      {"an all-zero magnetometer", &d0, &d0, robot_state{.supply = 3700}.record(), {"accel 0 0 0"}},
      {"a LIDARs unit", &lidars, &d0, lidar_words, {"gyro 500 0 520"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    list.set_selected_device(r.selected);
    windows.got.clear();
    apply_state_answer(*r.device, r.record, state_layout::robot);
    EXPECT_EQ(windows.got, r.got);
  }
  // A modem has no sensors; a hidden chart gets nothing, but the gyroscope chart still
  // takes a LIDARs unit's distances.
  d0.type_code = 48;
  windows.got.clear();
  apply_state_answer(d0, sensors(10, 200), state_layout::robot);
  EXPECT_TRUE(windows.got.empty());
  d0.type_code = 56;
  windows.shown = false;
  list.set_selected_device(&d0);
  apply_state_answer(d0, sensors(10, 200), state_layout::robot);
  apply_state_answer(lidars, lidar_words, state_layout::robot);
  EXPECT_EQ(windows.got, std::vector<std::string>{"gyro 500 0 520"});
  EXPECT_EQ(last_lidar_readings()[1].distance, 510);
  EXPECT_EQ(last_lidar_readings()[1].status, 1);
}

// The short telemetry's flags byte: charger changes, the pair's UART fault, the USB
// direction (a Kubrel-2 slave's sync on the left panel instead), the newer family's
// hardware errors; old beacons (types 30, 31) have no charger or pair bits.
TEST_F(state_answers, the_short_telemetry_flags_raise_and_take_off_their_messages) {
  const auto flags_answer = [&](trobot_vodudoduz_parameters& d, uint8_t flags) {
    robot_state_data r{};
    r.raw_state[31] = flags;
    apply_state_answer(d, r, state_layout::short_telemetry);
  };
  // Whichever device reports a charger first after start-up counts as unchanged.
  trobot_vodudoduz_parameters& first = *list.device(2);
  first.type_code = 42;
  flags_answer(first, 1);

  struct flags_case {
    const char* name;
    uint8_t address, type, variant;
    std::function<void(trobot_vodudoduz_parameters&)> setup;
    std::vector<uint8_t> answers;
    std::vector<std::string> left, right, cleared;
  };
  const auto none = [](trobot_vodudoduz_parameters&) {};
  const flags_case cases[] = {
      {"charger on and off", 5, 42, 0, none, {0, 1, 1, 0}, {}, {"Charger attached: n5", "Charger disattached: n5"}, {}},
      {"old beacon: no charger bit", 6, 30, 0, none, {0, 1, 0}, {}, {}, {}},
      {"pair without UART", 9, 43, 0,
       [](trobot_vodudoduz_parameters& d) {
         d.rows.pairing_mode->set_value(1);
         d.rows.communication_in_pair->set_value(0);
         d.rows.address_of_paired_rovik->set_value(7);
       },
       {4}, {"Paired beacons 9/7: no communication via UART"}, {}, {}},
      {"pair via radio", 10, 43, 0,
       [](trobot_vodudoduz_parameters& d) {
         d.rows.pairing_mode->set_value(1);
         d.rows.communication_in_pair->set_value(1);
       },
       {4}, {}, {}, {}},
      {"USB not to the floor, then turned", 11, 56, 0,
       [](trobot_vodudoduz_parameters& d) { d.rows.usb_is_directed_to_floor->set_enabled(true); },
       {2, 2, 0, 0}, {},
       {"USB connector is not directed to floor: n11", "USB connector is not directed to floor: n11"},
       {"USB connector is not directed to floor: n11"}},
      {"USB direction not watched", 12, 56, 0, none, {2, 0}, {}, {}, {}},
      {"Kubrel-2 slave out of sync", 13, 42, 24, none, {2, 0}, {"Failed sync of slave Kubrel-2 rovik: n13"}, {},
       {"Failed sync of slave Kubrel-2 rovik: n13"}},
  };
  for (const flags_case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.left.clear(), messages.right.clear(), messages.cleared.clear();
    trobot_vodudoduz_parameters& d = *list.device(c.address);
    d.type_code = c.type, d.variant = c.variant;
    c.setup(d);
    for (uint8_t flags : c.answers) flags_answer(d, flags);
    EXPECT_EQ(messages.left, c.left);
    EXPECT_EQ(messages.right, c.right);
    EXPECT_EQ(messages.cleared, c.cleared);
  }

  // The newer family reports its clock failures in the flags (HSE bit 4, LSE bit 3) once
  // its radio block has answered.
  messages.left.clear();
  trobot_vodudoduz_parameters& lumetor = *list.device(14);
  lumetor.type_code = 57;
  flags_answer(lumetor, 0x18);
  EXPECT_TRUE(messages.left.empty());
  EXPECT_EQ(lumetor.hardware_error_bits, 3);
  lumetor.radio_block.mark_answered();
  flags_answer(lumetor, 0x10);
  ASSERT_EQ(messages.left.size(), 1u);
  EXPECT_NE(messages.left[0].find(" hardware error:  HSE failed"), std::string::npos) << messages.left[0];
  EXPECT_EQ(messages.left[0].find("LSE"), std::string::npos);
}

// A control answer: a mobile beacon sending user payload is reported, unless another
// awake mobile beacon controls an external device.
TEST_F(state_answers, a_control_answer_reports_user_payload_of_a_mobile_beacon) {
  trobot_vodudoduz_parameters& rovik = *list.device(12);
  rovik.type_code = 43;
  control_parameters r{};
  r.bits_6_0to5 = 4;  // offset 16: user payload packets from the device
  for (bool other_controls : {true, false}) {
    SCOPED_TRACE(other_controls);
    messages.info.clear();
    trobot_vodudoduz_parameters& other = *list.device(13);
    other.type_code = 43, other.active = true;
    other.rows.external_device_control->set_value(other_controls ? 1 : 0);
    rovik.control_read = false;
    apply_control_answer(rovik, r);
    EXPECT_EQ(rovik.rows.user_payload_packets_from_device->value(), 4);
    if (other_controls) {
      EXPECT_TRUE(messages.info.empty());
    } else {
      ASSERT_EQ(messages.info.size(), 1u);
      EXPECT_EQ(messages.info[0], "Mobile beacon n12 has user payload enabled. This will reduce the update rate");
    }
  }
}

// ---- Identification ----

namespace {

versions_and_id version(std::array<uint8_t, 12> cpu, uint8_t hw_code = 0) {
  versions_and_id v{};
  v.fw_major = 8, v.fw_minor = 47, v.device_type = 57, v.hw_code = hw_code, v.hw_variant = 2;
  std::copy(cpu.begin(), cpu.end(), v.cpu_id);
  return v;
}

class identification : public ::testing::Test {
 protected:
  identification() {
    testsupport::ensure_string_table();
    saved_ = gparams();
    device_links().automation = &journal_link;
  }
  ~identification() override {
    gparams() = saved_;
    reset_device_links();
  }
  trobots_list list;
  std::vector<std::string> journal;
  testsupport::journal_capture journal_link{journal};

 private:
  global_params saved_;
};

}  // namespace

TEST_F(identification, a_version_answer_gives_the_record_its_identity) {
  trobot_vodudoduz_parameters& d = *list.device(7);
  EXPECT_TRUE(apply_version_answer(d, version({0x11, 0, 0x22, 0, 0x33})));
  EXPECT_EQ(d.type_code, 57);
  EXPECT_EQ(d.firmware_version_short(), 847);
  EXPECT_TRUE(d.version_known);
  EXPECT_EQ(d.rows.cpu_id->cpu_id_text(), "332211");
  EXPECT_FALSE(d.rows.cpu_id->no_data);
  // A unit in its bootloader has no blocks to read: it counts as fully identified.
  trobot_vodudoduz_parameters& boot = *list.device(8);
  apply_version_answer(boot, version({1}, 0x10));
  EXPECT_TRUE(boot.ultrasound_read && boot.ekf_read && boot.control_read && boot.imu_read);
  EXPECT_TRUE(boot.radio_block.answered);
}

TEST_F(identification, units_on_one_address_are_lettered_by_their_short_identifier) {
  trobot_vodudoduz_parameters& d = *list.device(7);
  d.cpu_id = {0x01, 0, 0x00, 0, 0x05};  // own short identifier 01 00 05
  d.other_units[0] = {0x00, 0xFF, 0x00};
  d.other_units[1] = {0x01, 0x00, 0x02};
  EXPECT_EQ(unit_letter(d, {0x00, 0xFF, 0x00}), "a");
  EXPECT_EQ(unit_letter(d, {0x01, 0x00, 0x02}), "b");
  EXPECT_EQ(revision_letter(d), "c");
  d.cpu_id = {};
  EXPECT_EQ(revision_letter(d), "");
}

// A different unit answering on a known address, with the box beside the device
// unchecked: admitted while the rule is on, as it is unless the operator turns it off.
TEST_F(identification, address_by_cpu_admits_a_new_unit_only_when_allowed) {
  EXPECT_TRUE(global_params{}.address_by_cpu);  // on unless the operator turns it off
  struct cpu_case {
    const char* name;
    bool rule_on;
    bool had_identifier;
    bool checked_after;
    const char* journal_tail;  // empty: no line
  };
  const cpu_case cases[] = {
      {"rule off", false, true, false, "not admitted: automatic admission is off, the device stays disabled"},
      {"rule on", true, true, true,
       "the old unit's disabled state is not inherited; device-enabled mask written"},
      {"first answer of the address", true, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    gparams().address_by_cpu = c.rule_on;
    trobots_list fresh;
    trobot_vodudoduz_parameters& d = *fresh.device(7);
    ASSERT_TRUE(d.use_checkbox);
    d.use_checkbox->checked = false;
    if (c.had_identifier) d.cpu_id = {0xAA, 0, 0xBB, 0, 0xCC};
    apply_version_answer(d, version({0x01, 0, 0x02, 0, 0x03}));
    EXPECT_EQ(d.use_checkbox->checked, c.checked_after);
    if (std::string(c.journal_tail).empty()) {
      EXPECT_TRUE(journal.empty());
    } else {
      ASSERT_EQ(journal.size(), 1u);
      EXPECT_EQ(journal[0], "ADDRESS-BY-CPU: address 7 now answered by CPU 030201 (was CCBBAA) - " +
                                std::string(c.journal_tail));
    }
  }
}

// A unit on a USB port of its own that does not answer its identification is counted and
// journalled at the 1st, 10th, 100th... failure; its first answer is journalled once with
// what it reported and what it cost. Other records journal neither.
TEST_F(identification, a_port_units_identification_is_journalled_at_its_milestones_and_first_answer) {
  auto& unit = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(1, &list, "ttyACM7"));
  unit.ident_asked = 12;
  for (int i = 0; i < 12; ++i) version_read_failed(unit);
  EXPECT_EQ(unit.ident_failed, 12);
  const std::vector<std::string> failed = {
      "IDENT ttyACM7: identification read NOT answered (failed=1 of asked=12)",
      "IDENT ttyACM7: identification read NOT answered (failed=10 of asked=12)"};
  EXPECT_EQ(journal, failed);

  journal.clear();
  apply_version_answer(unit, version({0x11, 0, 0x22, 0, 0x33}));
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].rfind("IDENT ttyACM7: named \"", 0), 0u) << journal[0];
  EXPECT_NE(journal[0].find("\" type=57 usecase=2 raw "), std::string::npos) << journal[0];
  EXPECT_NE(journal[0].find(" (asked=12 failed=12)"), std::string::npos) << journal[0];
  EXPECT_GT(unit.first_identified_at, 0);

  // Identified now: neither a failure nor a further answer is journalled.
  journal.clear();
  version_read_failed(unit);
  apply_version_answer(unit, version({0x11, 0, 0x22, 0, 0x33}));
  EXPECT_EQ(unit.ident_failed, 12);
  trobot_vodudoduz_parameters& plain = *list.device(9);
  version_read_failed(plain);
  apply_version_answer(plain, version({0x44}));
  EXPECT_TRUE(journal.empty());
}

// Through the library and the queue: the state read and the version read hand their
// answers to the record.
class state_identity_devsim : public testsupport::sim_request_test {};

TEST_F(state_identity_devsim, answers_reach_the_rows_through_the_queue) {
  trobot_vodudoduz_parameters* d = add(4, 42, 8, 47);
  std::vector<uint8_t> state(36);
  state[8] = 0x74, state[9] = 0x0E;  // 3700 mV
  state[11] = 2;                     // 25 °C
  sim.net.device(4)->set_register(tessaro::protocol::kRegState, state);
  ASSERT_TRUE(d->request<trobot_async_read_state_data>().start_mode(0));
  drain();
  EXPECT_DOUBLE_EQ(d->rows.supply_voltage->value(), 3.7);
  EXPECT_EQ(d->rows.measured_temperature->value(), 25);

  sim.net.device(4)->id().cpu_id = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0};
  ASSERT_TRUE(d->request<trobot_async_getversion>().start());
  drain();
  EXPECT_EQ(d->rows.cpu_id->cpu_id_text(), "050709");
}

// The RSSI byte of a beacon's state answer is kept with its record: the signal-strength
// lines of the diagnostic pictures read it, and device 0's RSSI row shows it when the beacon
// is selected, on every selection after the first too. An answer that says the RSSI has no
// data leaves the record without one.
TEST_F(state_identity_devsim, the_rssi_of_a_state_answer_is_kept_for_the_selection_and_the_pictures) {
  trobot_vodudoduz_parameters* beacon = add(4, 42, 8, 47);
  trobot_vodudoduz_parameters* other = add(5, 42, 8, 47);
  list.device0()->active = true;
  std::vector<uint8_t> state(36);
  state[8] = 0x74, state[9] = 0x0E;  // 3700 mV
  state[12] = 0x50;                  // the raw RSSI byte
  state[21] = 0x04;                  // bits 2-3 = 1: the RSSI has data
  sim.net.device(4)->set_register(tessaro::protocol::kRegState, state);
  ASSERT_TRUE(beacon->request<trobot_async_read_state_data>().start_mode(0));
  drain();
  EXPECT_EQ(beacon->raw_rssi, 0x50);
  tvodudoduz_parameter_rssi& rssi = *list.device0()->rows.rssi;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    list.set_selected_device(other);
    list.set_selected_device(beacon);
    EXPECT_FALSE(rssi.no_data);
    EXPECT_EQ(rssi.raw, 0x50);
  }

  state[21] = 0x08;  // bits 2-3 = 2: no data
  sim.net.device(4)->set_register(tessaro::protocol::kRegState, state);
  ASSERT_TRUE(beacon->request<trobot_async_read_state_data>().start_mode(0));
  drain();
  EXPECT_EQ(beacon->raw_rssi, -1);
  list.set_selected_device(other);
  list.set_selected_device(beacon);
  EXPECT_TRUE(rssi.no_data);
}

// Every answer that carries a supply voltage hands it to the power monitor's link with the
// device's radio address; an answer without one hands nothing.
namespace {
struct supply_recorder {
  void supply_voltage(int32_t radio_address, float volts) { samples.emplace_back(radio_address, volts); }
  std::vector<std::pair<int32_t, float>> samples;
};
}  // namespace

TEST_F(state_identity_devsim, supply_voltages_reach_the_diagnostics_link) {
  supply_recorder recorder;
  scoped_listener listening(device_events().supply_voltage, "recorder",
                            [&](int32_t address, float volts) { recorder.supply_voltage(address, volts); });
  trobot_vodudoduz_parameters* d = add(4, 42, 8, 47);
  std::vector<uint8_t> state(36);
  state[8] = 0x74, state[9] = 0x0E;  // 3700 mV
  sim.net.device(4)->set_register(tessaro::protocol::kRegState, state);
  ASSERT_TRUE(d->request<trobot_async_read_state_data>().start_mode(0));
  drain();
  ASSERT_EQ(recorder.samples.size(), 1u);
  EXPECT_EQ(recorder.samples[0].first, 4);
  EXPECT_FLOAT_EQ(recorder.samples[0].second, 3.7f);

  state[8] = 0, state[9] = 0;
  sim.net.device(4)->set_register(tessaro::protocol::kRegState, state);
  ASSERT_TRUE(d->request<trobot_async_read_state_data>().start_mode(0));
  drain();
  EXPECT_EQ(recorder.samples.size(), 1u) << "no supply reported, no sample";
}
