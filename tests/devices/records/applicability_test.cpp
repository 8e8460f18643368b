// What a record's tree shows after its identity, the interface mode and its run-time state:
// the hardware pass, the rules, and the passes that add sleep, unread blocks and locks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/state/build_profile.h"
#include "base/state/global_state.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/applicability.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/devices/records/identity_answer.h"

using namespace vz;

namespace {

using testsupport::identity;

// Keeps the interface mode of the test from leaking into the next one.
class interface_mode {
 public:
  explicit interface_mode(int mode) : before_(get_interface_mode()) { set_interface_mode_value(mode); }
  ~interface_mode() { set_interface_mode_value(before_); }
  void set(int mode) { set_interface_mode_value(mode); }

 private:
  int before_;
};

// Every block of the record read, as after a complete identification.
void mark_blocks_read(trobot_vodudoduz_parameters& d) {
  d.ultrasound_read = d.control_read = d.ekf_read = d.imu_read = true;
  d.radio_block.registers_read = d.radio_tx_block.registers_read = true;
}

bool shown(const tvodudoduz_parameter* row) { return row && row->visible; }

// The first line where two tree dumps differ, both versions; empty when they agree.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() || at < b.size()) {
    const size_t end_a = a.find('\n', at), end_b = b.find('\n', at);
    const std::string line_a = a.substr(at, end_a - at), line_b = b.substr(at, end_b - at);
    if (line_a != line_b) return line_a + "\n  became\n" + line_b;
    if (end_a == std::string::npos || end_b == std::string::npos) break;
    at = end_a + 1;
  }
  return {};
}

class map_frozen_fake : public map_data_stand_in {
 public:
  bool submaps_all_frozen() override { return frozen; }
  bool frozen = false;
};

}  // namespace

// One table over the device kinds: what the hardware pass and the rules make of each.
TEST(applicability, each_device_kind_gets_its_supply_bounds_groups_and_rows) {
  testsupport::ensure_string_table();
  interface_mode mode(1);
  struct kind_case {
    const char* name;
    uint8_t type, variant;
    int32_t hw_code;
    bool robot;
    float low, high;
    const char* supply_caption;  // empty: the row is hidden
    bool ultrasound, imu, radio_stream, advanced, rovik_row, rovik_read_only;
  };
  const kind_case cases[] = {
      // name                     type var  hw    robot low   high   caption                   us     imu    strm   adv    rovik  ro
      {"modem HW v2.7", 24, 0, 0, false, 4.5f, 5.5f, "Supply voltage, V", false, false, false, true, false, false},
      {"hubrex modem", 46, 0, 0, false, 4.5f, 13.5f, "Supply voltage, V", false, false, false, true, false, false},
      {"modem HW v3.2, variant 0x45", 48, 0x45, 0, false, 3.5f, 4.35f, "Supply voltage, V", false, false, false, true,
       false, false},
      {"RHU (modem HW v3.2, variant 0x25)", 48, 0x25, 0, false, 4.5f, 5.5f, "Supply voltage, V", false, false, false,
       false, false, false},
      {"UWB modem", 51, 0, 0, false, 4.5f, 5.5f, "Supply voltage, V", false, false, false, true, false, false},
      {"tarnex", 54, 0, 0, false, 4.5f, 13.5f, "Supply voltage, V", false, false, false, false, false, false},
      {"beacon HW v2.7", 30, 0, 0, false, 3.5f, 4.35f, "Supply voltage, V", true, true, false, true, true, false},
      {"mobile beacon HW v2.7", 31, 0, 0, false, 3.5f, 4.35f, "Supply voltage, V", true, true, false, true, true,
       false},
      {"Tisk-RX: receive-only", 32, 0, 0, false, 3.5f, 4.35f, "Supply voltage, V", true, true, false, true, true,
       true},
      {"Tisk-TX: transmit-only", 36, 0, 0, false, 3.5f, 4.35f, "Supply voltage, V", true, true, false, true, true,
       true},
      {"lumetor", 42, 0, 0, false, 3.5f, 4.35f, "Supply voltage, V", true, true, false, true, true, false},
      {"mobile lumetor", 43, 0, 0, false, 3.5f, 4.35f, "Supply voltage, V", true, true, false, true, true, false},
      {"gravik lumetor", 44, 0, 0, false, 3.6f, 13.5f, "Supply voltage, V", true, true, false, true, true, false},
      {"gravik lumetor without transmitter", 45, 0, 0x40, false, 3.6f, 13.5f, "Supply voltage, V", true, true, false,
       true, true, false},
      {"lumetor-4", 56, 0, 0, false, 3.5f, 4.35f, "Supply voltage, V", true, true, false, true, true, false},
      {"lumetor-4, variant 31", 57, 31, 0, false, 13.0f, 20.0f, "+15V power voltage, V", false, true, false, true,
       true, false},
      {"gravik lumetor-4", 58, 0, 0, false, 3.6f, 13.5f, "Supply voltage, V", true, true, false, true, true, false},
      {"mobile gravik lumetor-4", 59, 0, 0, false, 3.6f, 13.5f, "Supply voltage, V", true, true, false, true, true,
       false},
      {"kubrel2 slave beacon", 42, 24, 0, false, 4.5f, 5.5f, "+5V power voltage, V", true, true, false, true, true,
       false},
      {"IMU variant", 43, 22, 0, false, 3.5f, 4.35f, "Supply voltage, V", true, true, true, true, true, false},
      {"robot", 100, 0, 0, true, 8.0f, 13.5f, "Supply voltage, V", false, true, false, false, false, false},
      {"type 63", 63, 0, 0, false, 3.5f, 4.35f, "", false, true, false, false, false, false},
  };
  trobots_list list;
  int address = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    trobot_vodudoduz_parameters& d = c.robot ? static_cast<trobot_vodudoduz_parameters&>(*list.robot(3))
                                             : *list.device(address++);
    d.apply_version_answer(identity(c.type, c.variant, c.hw_code), false, false);
    mark_blocks_read(d);
    d.update_applicability();
    EXPECT_FLOAT_EQ(d.supply_low_threshold, c.low);
    EXPECT_FLOAT_EQ(d.supply_high_threshold, c.high);
    EXPECT_EQ(shown(d.rows.supply_voltage), *c.supply_caption != 0);
    if (*c.supply_caption) {
      EXPECT_EQ(d.rows.supply_voltage->caption(), c.supply_caption);
    }
    EXPECT_EQ(shown(d.rows.ultrasound), c.ultrasound);
    EXPECT_EQ(shown(d.rows.imu), c.imu);
    EXPECT_EQ(shown(d.rows.radio_stream), c.radio_stream);
    EXPECT_EQ(shown(d.rows.advanced_settings), c.advanced);
    EXPECT_EQ(shown(d.rows.rovik_mode), c.rovik_row);
    if (c.rovik_row) {
      EXPECT_EQ(d.rows.rovik_mode->read_only, c.rovik_read_only);
    }
    // The passes may run any number of times: a second run leaves every row as it was.
    d.update_hw_applicability(false);
    d.update_applicability();
    const std::string once = dump_tree(*d.root);
    d.update_hw_applicability(false);
    d.update_applicability();
    EXPECT_EQ(first_difference(once, dump_tree(*d.root)), "");
  }
}

TEST(applicability, the_interface_mode_decides_what_may_be_edited_and_what_admins_see) {
  interface_mode mode(0);
  trobots_list list;
  trobot_vodudoduz_parameters& beacon = *list.device(4);
  trobot_vodudoduz_parameters& modem = *list.device(5);
  beacon.apply_version_answer(identity(42), false, false);
  modem.apply_version_answer(identity(48), false, false);
  mark_blocks_read(beacon);
  mark_blocks_read(modem);
  struct mode_case {
    int mode;
    bool read_only;  // the user-mode rows
    bool admin_rows;
  };
  for (const mode_case& c : {mode_case{0, true, false}, mode_case{1, false, false}, mode_case{2, false, true}}) {
    SCOPED_TRACE(c.mode);
    mode.set(c.mode);
    refresh_applicability_of_all(list);
    for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(beacon.rows.duty),
                                      static_cast<tvodudoduz_parameter*>(beacon.rows.streaming_output),
                                      static_cast<tvodudoduz_parameter*>(beacon.rows.radio_profile),
                                      static_cast<tvodudoduz_parameter*>(beacon.rows.status_led),
                                      static_cast<tvodudoduz_parameter*>(modem.rows.tracking_quality_threshold)}) {
      SCOPED_TRACE(row->caption());
      EXPECT_EQ(row->read_only, c.read_only);
    }
    EXPECT_TRUE(beacon.rows.rx_state->read_only);  // read-only in every mode
    EXPECT_EQ(shown(beacon.rows.acceleration_x), c.admin_rows);
    EXPECT_EQ(shown(beacon.rows.coordinates), c.admin_rows);
    EXPECT_EQ(shown(beacon.rows.analog_power), c.admin_rows);
    EXPECT_EQ(shown(beacon.rows.turn_off_functions), c.admin_rows);
    EXPECT_EQ(shown(beacon.rows.debugging), c.admin_rows);
    EXPECT_EQ(shown(beacon.rows.radio_rows[0]->datarate), c.admin_rows);
    EXPECT_EQ(shown(modem.rows.max_deviation_for_case), c.admin_rows);
    EXPECT_EQ(shown(modem.rows.extrapolation), c.admin_rows);
    EXPECT_FALSE(shown(modem.rows.acceleration_x));  // never on a modem
  }
}

// A UWB unit on the main port: its own radio profiles; hopping, profile and RSSI do not
// apply and the carrier rows are hidden. Another modem there brings the usual list back.
TEST(applicability, a_uwb_device0_offers_its_radio_profiles) {
  interface_mode mode(1);
  trobots_list list;
  trobot_vodudoduz_parameters& d0 = *list.device0();
  d0.apply_version_answer(identity(51), false, false);
  tvodudoduz_parameter_enum& profile = *d0.rows.radio_profile;
  ASSERT_EQ(profile.entry_count(), 3);
  EXPECT_EQ(profile.values->caption(0), "110 Kbps");
  EXPECT_EQ(profile.values->caption(1), "850 Kbps");
  EXPECT_EQ(profile.values->caption(2), "6.8Mbps");
  for (tvodudoduz_parameter* row : {static_cast<tvodudoduz_parameter*>(d0.rows.hopping_mode),
                                    static_cast<tvodudoduz_parameter*>(d0.rows.system_profile),
                                    static_cast<tvodudoduz_parameter*>(d0.rows.rssi),
                                    static_cast<tvodudoduz_parameter*>(d0.rows.rssi_to)}) {
    SCOPED_TRACE(row->caption());
    EXPECT_TRUE(row->not_applicable);
  }
  EXPECT_FALSE(shown(d0.rows.radio_rows[0]->fcarrier));
  // The beacons behind it follow device 0.
  trobot_vodudoduz_parameters& beacon = *list.device(9);
  beacon.apply_version_answer(identity(42), false, false);
  EXPECT_EQ(beacon.rows.radio_profile->entry_count(), 3);

  d0.apply_version_answer(identity(48), false, false);
  EXPECT_EQ(profile.values, &value_lists().radio_profile_values);
  EXPECT_FALSE(d0.rows.hopping_mode->not_applicable);
  EXPECT_TRUE(shown(d0.rows.radio_rows[0]->fcarrier));
}

TEST(applicability, the_same_version_answer_runs_the_rules_once) {
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(6);
  d.apply_version_answer(identity(43), false, false);
  const int32_t runs = d.applicability_runs;
  EXPECT_GT(runs, 0);
  d.apply_version_answer(identity(43), false, false);
  EXPECT_EQ(d.applicability_runs, runs);
  d.apply_version_answer(identity(43, 22), false, false);  // another variant
  EXPECT_EQ(d.applicability_runs, runs + 1);
}

// Asleep, a device's rows cannot be edited but keep showing what was read; its link
// values are blanked. Awake again, the rows are editable.
TEST(applicability, a_sleeping_device_shows_its_values_read_only) {
  interface_mode mode(1);
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(8);
  d.apply_version_answer(identity(43), false, false);
  mark_blocks_read(d);
  d.apply_version_answer(identity(43), true, false);  // falls asleep
  mark_blocks_read(d);
  d.update_applicability();
  const std::vector<tvodudoduz_parameter*> rows = {d.rows.duty, d.rows.status_led, d.rows.radio_rows[0]->modulation,
                                                   d.rows.device_address};
  for (tvodudoduz_parameter* row : rows) {
    SCOPED_TRACE(row->caption());
    EXPECT_TRUE(row->read_only);
    EXPECT_TRUE(row->value_known);
  }
  EXPECT_FALSE(d.rows.rssi->value_known);
  EXPECT_FALSE(d.rows.supply_voltage->value_known);

  d.apply_version_answer(identity(43), false, false);  // wakes
  mark_blocks_read(d);
  d.update_applicability();
  for (tvodudoduz_parameter* row : rows) {
    SCOPED_TRACE(row->caption());
    EXPECT_FALSE(row->read_only);
  }
}

TEST(applicability, unread_blocks_and_the_map_build_assistant) {
  interface_mode mode(1);
  struct assistant_fake : map_data_stand_in {
    bool map_build_assistant_open() override { return true; }
  } assistant;
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(8);
  d.apply_version_answer(identity(43), false, false);  // nothing read yet
  EXPECT_TRUE(d.rows.duty->read_only);
  EXPECT_FALSE(d.rows.duty->value_known);
  testsupport::plugged<map_data_link> plug(device_links().map_data, assistant);
  d.update_applicability();
  EXPECT_TRUE(d.rows.duty->read_only);
  EXPECT_TRUE(d.rows.duty->value_known);
}

// The radio chip decides which register rows a device shows; the newer chips' rows are
// shown read-only, the profile's locks hold the shared rows.
TEST(applicability, radio_register_rows_follow_the_chip) {
  interface_mode mode(1);
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(8);
  d.apply_version_answer(identity(42), false, false);
  mark_blocks_read(d);
  tradio_set_rows& b = *d.rows.radio_rows[0];
  b.freq_if[chip_cc1101]->profile_lock = true;  // no effect on the CC1101's own rows
  b.offset_cc1200_cc1120->profile_lock = true;
  struct chip_case {
    int chip;
    bool cc1101_rows, cc1200_rows, cc1120_rows;
  };
  for (const chip_case& c : {chip_case{chip_cc1101, true, false, false}, chip_case{chip_cc1200, false, true, false},
                             chip_case{chip_cc1120, false, false, true}}) {
    SCOPED_TRACE(c.chip);
    d.radio_chip_kind = c.chip;
    d.update_applicability();
    EXPECT_EQ(shown(b.freq_if[chip_cc1101]), c.cc1101_rows);
    EXPECT_EQ(shown(b.deviation[chip_cc1200]), c.cc1200_rows);
    EXPECT_EQ(shown(b.chanbw[chip_cc1120]), c.cc1120_rows);
    EXPECT_EQ(shown(b.offset_cc1200_cc1120), !c.cc1101_rows);
    EXPECT_FALSE(b.modulation->read_only);
    if (c.cc1101_rows) {
      EXPECT_FALSE(b.freq_if[chip_cc1101]->read_only);
    } else {
      EXPECT_TRUE(b.freq_if[c.chip]->read_only);
      EXPECT_TRUE(b.freq_if[c.chip]->value_known);
      EXPECT_TRUE(b.offset_cc1200_cc1120->read_only);  // locked by the profile
    }
    EXPECT_EQ(b.fec->not_applicable, c.chip == chip_cc1120);
  }
}

TEST(applicability, receive_only_devices_and_the_frozen_map_hold_ultrasound_rows) {
  interface_mode mode(1);
  map_frozen_fake map;
  testsupport::plugged<map_data_link> plug(device_links().map_data, map);
  trobots_list list;
  list.device0()->apply_version_answer(identity(48), false, false);
  struct ultrasound_case {
    const char* name;
    uint8_t type;
    bool frozen;
    bool duty_read_only, frequency_read_only, receiver_read_only;
  };
  const ultrasound_case cases[] = {
      {"transmitting beacon", 42, false, false, false, false},
      {"receive-only beacon", 32, false, true, true, false},
      {"frozen map behind a modem", 42, true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    map.frozen = c.frozen;
    trobot_vodudoduz_parameters& d = *list.device(c.type);
    d.apply_version_answer(identity(c.type), false, false);
    mark_blocks_read(d);
    d.update_applicability();
    EXPECT_EQ(d.rows.duty->is_read_only(), c.duty_read_only);
    EXPECT_EQ(d.rows.ultrasound_frequency->is_read_only(), c.frequency_read_only);
    EXPECT_EQ(d.rows.receiver_amplifier->is_read_only(), c.receiver_read_only);
  }
}

TEST(applicability, tdma_slot_range_and_approach_control) {
  trobots_list list;
  trobot_vodudoduz_parameters& d0 = *list.device0();
  trobot_vodudoduz_parameters& d = *list.device(3);
  d.rows.number_of_tdma_slots->set_value(4);
  d.rows.tdma_slot->set_value(6);
  d.update_tdma_pos_range();
  EXPECT_EQ(d.rows.tdma_slot->min, 1);
  EXPECT_EQ(d.rows.tdma_slot->max, 4);
  EXPECT_EQ(d.rows.tdma_slot->value(), 6);  // the range leaves the value alone
  // Selecting a device brings its range up to date.
  d.rows.number_of_tdma_slots->set_value(8);
  list.set_selected_device(&d, false, true);
  EXPECT_EQ(d.rows.tdma_slot->max, 8);

  d0.ia_flag = false;
  d0.rows.approach_control_enabled->set_enabled(false);
  d.update_approach_control_row();
  d0.update_approach_control_row();
  EXPECT_TRUE(d.rows.approach_control->not_applicable);
  EXPECT_FALSE(d0.rows.approach_control->not_applicable);
  d0.rows.approach_control_enabled->set_enabled(true);
  d.update_approach_control_row();
  EXPECT_FALSE(d.rows.approach_control->not_applicable);
  d0.ia_flag = true;
  d.update_approach_control_row();
  d0.update_approach_control_row();
  EXPECT_TRUE(d.rows.approach_control->not_applicable);
  EXPECT_TRUE(d0.rows.approach_control->not_applicable);
}

// The Default's "USA" profile of a gravik lumetor in the rl build: selected once; already
// shown, or not offered at all, nothing is changed or sent.
TEST(applicability, the_usa_profile_for_defaults_is_selected_only_when_offered) {
  const tvodudoduz_profile_rl rl;
  const tvodudoduz_profile_general general;
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(11);
  d.apply_version_answer(identity(44), false, false);
  tvodudoduz_parameter_enum& row = *d.rows.system_profile;
  const tenumsvals with_usa({"EU", "USA"});
  const tenumsvals without_usa({"EU", "Asia"});
  struct usa_case {
    const char* name;
    const tvodudoduz_profile* profile;
    const tenumsvals* entries;
    int32_t start;
    bool selected;
    int32_t after;
  };
  const usa_case cases[] = {
      {"offered", &rl, &with_usa, 0, true, 1},
      {"already shown", &rl, &with_usa, 1, false, 1},
      {"not offered", &rl, &without_usa, 1, false, 1},
      {"another build", &general, &with_usa, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    row.values = c.entries;
    row.reset_entries();
    row.set_value(c.start);
    EXPECT_EQ(d.select_usa_profile_for_defaults(c.profile), c.selected);
    EXPECT_EQ(row.index, c.after);
  }
  // Only gravik lumetors.
  d.apply_version_answer(identity(42), false, false);
  row.values = &with_usa;
  row.reset_entries();
  row.set_value(0);
  EXPECT_FALSE(d.select_usa_profile_for_defaults(&rl));
}

// Before any device answered, device 0 shows a complete demonstration modem, and only
// version reads leave the program while it does.
TEST(applicability, demonstration_records) {
  trobots_list list;
  trobot_vodudoduz_parameters& d0 = *list.device0();
  d0.fill_demo_modem(false);
  EXPECT_EQ(d0.type_code, 48);
  EXPECT_DOUBLE_EQ(d0.rows.supply_voltage->value(), 5.05);
  EXPECT_FALSE(d0.rows.supply_voltage->no_data);
  EXPECT_TRUE(d0.rows.time_from_reset->no_data);
  EXPECT_EQ(d0.rows.radio_profile->code(), 4);
  EXPECT_FLOAT_EQ(d0.supply_high_threshold, 5.5f);  // the hardware pass ran
  EXPECT_TRUE(d0.demo_mark);

  trobot_vodudoduz_parameters& beacon = *list.device(2);
  beacon.fill_demo_beacon();
  EXPECT_EQ(beacon.type_code, 42);
  EXPECT_DOUBLE_EQ(beacon.rows.supply_voltage->value(), 4.05);
  EXPECT_EQ(beacon.rows.time_from_reset->value_text().substr(0, 11), "00:20:34 / ");
  EXPECT_FALSE(beacon.rows.time_from_reset->no_data);
  EXPECT_TRUE(shown(beacon.rows.ultrasound));
}

// A new identity: the settings blocks are read again (their rows show no data meanwhile)
// and their writes still waiting are settled, as if the device had taken them.
TEST(applicability, a_new_identity_rereads_the_settings_blocks_and_settles_their_writes) {
  interface_mode mode(1);
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(8);
  d.apply_version_answer(identity(43), false, false);
  mark_blocks_read(d);
  d.update_applicability();
  tvodudoduz_parameter* ultrasound_row = d.rows.duty;
  tvodudoduz_parameter* control_row = d.rows.status_led;
  for (tvodudoduz_parameter* row : {ultrasound_row, control_row}) {
    row->clear_no_data();
    row->set_modified_as(true, true);
  }
  d.ultrasound_write_pending = d.control_write_pending = true;
  d.map_upload_mark = true;  // a map upload waits for these blocks

  d.apply_version_answer(identity(43, 22), false, false);  // another variant
  EXPECT_FALSE(d.ultrasound_read);
  EXPECT_FALSE(d.control_read);
  EXPECT_FALSE(d.imu_read);
  for (tvodudoduz_parameter* row : {ultrasound_row, control_row}) {
    SCOPED_TRACE(row->caption());
    EXPECT_TRUE(row->no_data);
    EXPECT_FALSE(row->modified);
  }
  EXPECT_FALSE(d.ultrasound_write_pending);
  EXPECT_FALSE(d.control_write_pending);
  EXPECT_TRUE(d.map_upload_mark);  // a dropped write is no upload step

  // The same identity again settles nothing more and marks nothing unread.
  mark_blocks_read(d);
  d.apply_version_answer(identity(43, 22), false, false);
  EXPECT_TRUE(d.ultrasound_read);
}

// "Trust time IMU / ultrasound" belongs to the complementary fusion loop (setting 21),
// whether chosen as an entry or kept as read; the interval row follows its stream row.
TEST(applicability, fusion_loop_and_stationary_stream_rows) {
  interface_mode mode(2);
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(7);
  d.apply_version_answer(identity(57), false, false);  // a fusion-capable mobile beacon
  mark_blocks_read(d);
  struct loop_case {
    int32_t entry;
    uint32_t word84_loop;  // bits 24..28 as last read
    bool applies;
  } cases[] = {{4, 0, true}, {0, 21, false}, {5, 21, true}, {5, 19, false}};
  for (const loop_case& c : cases) {
    d.rows.fusion_loop_profile->set_value(c.entry);
    d.imu_word84 = c.word84_loop << 24;
    d.update_applicability();
    EXPECT_EQ(d.rows.trust_time_imu_ultrasound->not_applicable, !c.applies)
        << c.entry << " " << c.word84_loop;
  }

  trobot_vodudoduz_parameters& modem = *list.device(0);
  modem.apply_version_answer(identity(48), false, false);
  mark_blocks_read(modem);
  tvodudoduz_parameter_enabling& stream = *modem.rows.stationary_beacons_location_stream;
  for (bool on : {true, false}) {
    stream.set_enabled(on);
    modem.update_applicability();
    EXPECT_EQ(modem.rows.stationary_beacons_interval->visible, stream.visible);
    EXPECT_EQ(modem.rows.stationary_beacons_interval->not_applicable, stream.not_applicable || !on);
  }
}

// The map window's current robot follows a selected robot and the mobile beacon a robot
// carries; a record that is neither gives it up only when it was the current one.
TEST(applicability, the_current_robot_follows_the_selection) {
  struct window : map_view_stand_in {
    int32_t current_robot_number() override { return robot; }
    void set_current_robot_number(int32_t a) override { robot = a; }
    int32_t robot = -1;
  } map_window;
  testsupport::plugged<map_view_link> plug(device_links().map_view, map_window);
  trobots_list list;
  trobot_vodudoduz_parameters_robot& robot = *list.robot(4);
  robot.active = true;
  robot.beacon_address = 9;
  list.set_selected_device(&robot);
  EXPECT_EQ(map_window.robot, 4);
  trobot_vodudoduz_parameters& carrier = *list.device(9);
  carrier.type_code = 31;  // a mobile beacon
  map_window.robot = -1;
  carrier.update_current_robot();
  EXPECT_EQ(map_window.robot, 4);
  trobot_vodudoduz_parameters& beacon = *list.device(4);  // same number as the robot
  beacon.type_code = 30;
  beacon.update_current_robot();
  EXPECT_EQ(map_window.robot, -1);
  map_window.robot = 2;
  beacon.update_current_robot();
  EXPECT_EQ(map_window.robot, 2);
}

// A new identity reaches the windows that follow the devices: the open test benches and the
// IMU log's beacon list, a battery test's settling hold, the map's drawing and the
// distance table. The same answer again tells none of them; an interface-mode switch over
// the list redraws the map once, not once per device.
TEST(applicability, a_new_identity_tells_the_windows_that_follow_devices) {
  struct benches {
    int refreshes = 0;
    int holds = 0;
  } bench;
  scoped_listener refresh(device_events().refresh_test_benches, "benches",
                          [&](bool all) { bench.refreshes += all ? 100 : 1; });
  scoped_listener hold(device_events().battery_device_changed, "battery test", [&] { ++bench.holds; });
  struct imu_log {
    int changes = 0;
  } diagnostics;
  scoped_listener identities(device_events().identity_taken, "IMU log", [&] { ++diagnostics.changes; });
  struct map_view : map_view_stand_in {
    void request_redraw() override { ++redraws; }
    int redraws = 0;
  } view;
  struct distances : map_data_stand_in {
    void range_matrix_show_all() override { ++shows; }
    int shows = 0;
  } table;
  testsupport::plugged<map_view_link> plug_view(device_links().map_view, view);
  testsupport::plugged<map_data_link> plug_table(device_links().map_data, table);
  trobots_list list;
  list.set_selected_device(list.device0());  // the beacon's answer selects nothing
  // What the selection itself told (its rules end with the map's redraw) is not counted.
  bench.refreshes = view.redraws = table.shows = 0;
  trobot_vodudoduz_parameters& beacon = *list.device(3);

  beacon.apply_version_answer(identity(57), false, false);
  EXPECT_EQ(bench.refreshes, 1);
  EXPECT_EQ(bench.holds, 1);
  EXPECT_EQ(diagnostics.changes, 1);
  EXPECT_EQ(view.redraws, 1);
  EXPECT_EQ(table.shows, 1);

  beacon.apply_version_answer(identity(57), false, false);
  EXPECT_EQ(bench.refreshes, 1);
  EXPECT_EQ(bench.holds, 1);
  EXPECT_EQ(diagnostics.changes, 1);
  EXPECT_EQ(view.redraws, 1);

  list.device(4)->apply_version_answer(identity(30), false, false);
  view.redraws = table.shows = 0;
  refresh_applicability_of_all(list);
  EXPECT_EQ(view.redraws, 1);
  EXPECT_EQ(table.shows, 1);
}

// The fusion block's rows apply only to a newer unit with the fusion firmware, and follow
// the identity both ways.
TEST(applicability, the_fusion_block_rows_follow_the_fusion_firmware) {
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(5);
  struct firmware_case {
    uint8_t type;
    uint8_t major;
    bool applies;
  };
  for (const firmware_case& c : {firmware_case{57, 8, true}, firmware_case{57, 7, false},
                                 firmware_case{57, 8, true}, firmware_case{30, 8, false}}) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.major));
    testsupport::version_answer a = identity(c.type);
    a.fw_major = c.major;
    d.apply_version_answer(a, false, false);
    ASSERT_NE(d.rows.profiles, nullptr);
    EXPECT_EQ(d.rows.profiles->not_applicable, !c.applies);
  }
}
