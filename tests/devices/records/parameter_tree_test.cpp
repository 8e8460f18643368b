// The parameter tree a record builds: its shape against golden dumps, its start values,
// the shared rows of the list, and its links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/records/robots_list.h"
#include "tests/devices/params/fake_submap_store.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

std::string golden_path(const std::string& name) {
  return std::string(VZ_TESTS_DIR) + "/devices/records/golden/" + name;
}

// The lines that differ, with their line numbers: the common head and tail are left out,
// so a change to one group's table reads as a few "-" and "+" lines.
std::string line_diff(const std::string& expected, const std::string& actual) {
  auto split = [](const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  const std::vector<std::string> a = split(expected), b = split(actual);
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  std::string out;
  for (size_t n = head; n < a.size() - tail; ++n) out += "-" + std::to_string(n + 1) + ": " + a[n] + "\n";
  for (size_t n = head; n < b.size() - tail; ++n) out += "+" + std::to_string(n + 1) + ": " + b[n] + "\n";
  return out;
}

// Compares with the golden file; VZ_UPDATE_GOLDEN=1 rewrites it instead.
void expect_golden(const std::string& name, const std::string& text) {
  const std::string path = golden_path(name);
  if (const char* update = std::getenv("VZ_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path) << text;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing golden file " << path;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_TRUE(text == golden.str()) << "the tree differs from " << path
                                    << " (VZ_UPDATE_GOLDEN=1 rewrites it):\n"
                                    << line_diff(golden.str(), text);
}

// Every row below the group; `shared` tells the rows that belong to someone else (placed
// rows and everything below a placed group).
template <class F>
void each_row(tvodudoduz_parameters_group& group, F f, bool shared = false) {
  for (const auto& slot : group.children) {
    f(*slot.row, shared || slot.placed);
    if (auto* g = dynamic_cast<tvodudoduz_parameters_group*>(slot.row))
      each_row(*g, f, shared || slot.placed);
  }
}

// Two radio system profiles loaded at start-up, so every tree's "Profile" row has the same
// entries whichever test ran the defaults start-up before: "Office" (id 0, band 2) and
// "Warehouse" (id 7, band 5, allowed with CC1101 DSP beacons).
struct started_profiles {
  started_profiles() {
    const std::string a = profiles_folder() + "0tree_a.ini", b = profiles_folder() + "0tree_b.ini";
    std::ofstream(a) << "[Main]\nProfile_Id=0\nBand_Id=2\nProfile_Name=Office\n";
    std::ofstream(b) << "[Main]\nProfile_Id=7\nBand_Id=5\nProfile_Name=Warehouse\nAllow_CC1101_DSP_Beacons=1\n";
    defaults_unit_start();
    std::filesystem::remove(a);
    std::filesystem::remove(b);
  }
};

class parameter_tree : public ::testing::Test {
 protected:
  parameter_tree() { testsupport::ensure_string_table(); }
  started_profiles profiles;
  testsupport::recording_grid grid;
  trobots_list list{&grid};
};

// One dump per kind of record: device 0 as the modem on the main port, a stationary
// beacon, a mobile beacon whose per-address settings hold a calibration, and a robot.
TEST_F(parameter_tree, a_fresh_modem_matches_its_golden_dump) {
  list.device(0)->type_code = 24;
  expect_golden("modem_tree.txt", dump_tree(*list.device(0)->root));
}

// A radio record other than device 0 builds its tree on first need: the late tree is the
// one the golden dump holds from when every record built its tree with the list.
TEST_F(parameter_tree, a_fresh_stationary_beacon_matches_its_golden_dump) {
  EXPECT_FALSE(list.device_record(5)->has_tree());
  list.device(5)->type_code = 30;
  expect_golden("stationary_beacon_tree.txt", dump_tree(*list.device(5)->root));
}

TEST_F(parameter_tree, a_fresh_mobile_beacon_matches_its_golden_dump) {
  rovik_record& stored = gparams().rovik_settings[17];
  const rovik_record saved = stored;
  stored.abs_calibration = true;
  stored.sliding_window = 4;
  trobots_list fresh(&grid);
  // The settings change after the list is made; the tree built late still starts from
  // the ones the record was made with.
  stored = saved;
  EXPECT_FALSE(fresh.device_record(17)->has_tree());
  fresh.device(17)->type_code = 43;
  expect_golden("mobile_beacon_tree.txt", dump_tree(*fresh.device(17)->root));
}

// A robot record builds its tree on first need: the late tree is the one the golden dump
// holds from when every record built its tree with the list.
TEST_F(parameter_tree, a_fresh_robot_record_matches_its_golden_dump) {
  trobot_vodudoduz_parameters_robot& robot = *list.robot_record(3);
  EXPECT_FALSE(robot.has_tree());
  robot.ensure_tree();
  expect_golden("robot_record_tree.txt", dump_tree(*robot.root));
}

TEST_F(parameter_tree, every_row_starts_without_data_except_where_it_shows_its_value) {
  // Rows that show a value from the start: the address rows of every device but device 0,
  // the georeferencing and Wi-Fi switches the device never leaves empty, and the
  // absolute calibration kept per address.
  const std::vector<std::string> always = {"Latitude",      "Longitude",
                                           "Calibration",   "Distance sliding window (1..1024)",
                                           "Show password", "Static IP"};
  for (int address : {0, 17}) {
    SCOPED_TRACE(address);
    trobot_vodudoduz_parameters& d = *list.device(address);
    std::vector<std::string> shown;
    each_row(*d.root, [&](tvodudoduz_parameter& row, bool placed) {
      if (placed || dynamic_cast<tvodudoduz_parameters_group*>(&row)) return;
      std::string caption = row.caption();
      caption.erase(0, caption.find_first_not_of(' '));
      if (!row.value_known) {
        EXPECT_EQ(row.grid_value_text(), "") << caption;
      } else if (!row.show_no_data) {
        shown.push_back(caption);
      } else if (dynamic_cast<tvodudoduz_parameters_version*>(&row)) {
        EXPECT_EQ(row.value_text(), "not read yet");
      } else if (dynamic_cast<tvodudoduz_parameters_version_rpi*>(&row)) {
        EXPECT_EQ(row.value_text(), "Embedded computer not found");
      } else if (!dynamic_cast<tvodudoduz_parameter_masked_text*>(&row)) {
        EXPECT_EQ(row.value_text(), "No data") << caption;
      }
    });
    std::vector<std::string> expected = always;
    if (address != 0) expected.insert(expected.begin(), 3, "Device address (1..254)");
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    for (tvodudoduz_parameter_int* r :
         {d.rows.device_address, d.rows.main_device_address, d.rows.stream_device_address})
      EXPECT_EQ(r->value(), address);
    EXPECT_FALSE(d.root->needs_write());
  }
  EXPECT_EQ(list.device(17)->rows.device_address->value_text(), "17");
}

// The record's own rows: everything below its root that no other object owns, and the
// rows it keeps but never shows. The list's rows (submap settings, the real-time player
// group with its 13 rows) and the radio blocks' rows belong to their owners.
TEST_F(parameter_tree, a_record_owns_512_rows_and_66_groups) {
  for (trobot_vodudoduz_parameters* d : {list.device(0), list.device(17)}) {
    int rows = 0, groups = 1;  // the root
    auto count = [&](tvodudoduz_parameter& row, bool shared) {
      if (shared) return;
      ++(dynamic_cast<tvodudoduz_parameters_group*>(&row) ? groups : rows);
    };
    each_row(*d->root, count);
    each_row(*d->unplaced_rows, count);
    EXPECT_EQ(rows, 512);  // with the fifteen fusion settings shown under "Profiles"
    EXPECT_EQ(groups, 66);
  }
}

TEST_F(parameter_tree, the_lists_rows_are_one_object_in_every_tree) {
  testsupport::fake_submap_store submaps;  // the row edits the selected submap
  auto* limit = list.list_rows().max_range_limit;
  int placements = 0;
  for (int address : {0, 3, 254}) {
    each_row(*list.device(address)->root, [&](tvodudoduz_parameter& row, bool placed) {
      if (&row == limit) placements += placed ? 1 : 100;  // never one of the tree's own
    });
  }
  EXPECT_EQ(placements, 3);
  EXPECT_EQ(limit->reference_count, 1);  // owned by the list alone

  // The operator changes it in the tree of device 3; device 9's tree shows the change.
  list.set_selected_device(list.device(3));
  list.rows_used();
  editor_setup editor;
  ASSERT_TRUE(list.device(3)->begin_edit(limit->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::integer);
  EXPECT_TRUE(limit->take_editor_text("45"));
  list.device(3)->root->clear_user_edit();
  EXPECT_TRUE(limit->pending_write());
  EXPECT_TRUE(list.list_rows().submap_rows_modified());
  EXPECT_TRUE(list.device(9)->submap_rows_active());

  list.set_selected_device(list.device(9));
  grid.values.clear();
  list.rows_used();
  list.refresh_grid(true);
  EXPECT_EQ(grid.values[limit->grid_row], "45");
}

TEST_F(parameter_tree, opening_the_stream_radio_group_arms_one_read_of_the_blocked_block) {
  trobot_vodudoduz_parameters& d = *list.device(8);
  d.type_code = 42;
  d.variant = 22;  // an IMU variant: it has the second radio block
  d.radio_tx_block.blocked = true;
  list.set_selected_device(&d);
  list.rows_used();
  bool relayout = false;
  ASSERT_TRUE(d.click(0, d.rows.radio_stream->grid_row, relayout));
  EXPECT_TRUE(d.radio_tx_block.one_shot);
  EXPECT_FALSE(d.radio_tx_block.blocked);
}

// Start values the tables give, where they are easy to get wrong: below the range, at the
// end of a 16-bit range, an entry in the middle of a list.
TEST_F(parameter_tree, rows_start_at_the_values_of_their_tables) {
  tdevice_rows& r = list.device(4)->rows;
  struct start_case {
    const char* name;
    double value;
    double expected;
  };
  const start_case cases[] = {
      {"player forward starts below its range 1..31", double(r.real_time_player_forward_us_samples->value()),
       0},
      {"TDMA slot starts below its range 1..8", double(r.tdma_slot->value()), 0},
      {"consensus ref frames starts at its maximum", double(r.consensus_ref_frames->value()), 5},
      {"quality maximum", double(r.quality_maximum->value()), 2000},
      {"mirror pair timeout", double(r.mirror_pair_timeout->value()), 1500},
      {"filter selection is 25 kHz, the third entry", double(r.filter_selection->value()), 2},
      {"UART speed is 500000, the first entry", double(r.uart_speed->value()), 0},
      {"IMU streaming rate 111 Hz", double(r.imu_streaming_rate->value()), 1},
      {"power after transmission: not turn off", double(r.power_after_transmission->value()), 1},
      {"paired rovik address", double(r.address_of_paired_rovik->value()), 1},
      {"UDP destination port", double(r.udp_destination_port->value()), 49100},
      {"UDP port for API", double(r.udp_port_for_api->value()), 49200},
      {"state on IWDG reset", double(r.state_on_iwdg_reset->value()), 255},
      {"own TX power", double(r.own_tx_power_db->value()), 10},
      {"KI gyro bias removal", double(r.ki_gyro_bias_removal->value()), 0.005},
  };
  for (const start_case& c : cases) EXPECT_DOUBLE_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(r.filter_selection->values->caption(2), "25 kHz");
  EXPECT_EQ(r.udp_destination_port->max, 65535);
  EXPECT_EQ(r.consensus_ref_frames->max, 5);
  EXPECT_FALSE(r.own_tx_power_db->visible);
  EXPECT_TRUE(r.imu_type->is_read_only());
  EXPECT_EQ(r.radio_profile->code_at(2), 4);  // "200 Kbps" goes to the device as 4
}

TEST_F(parameter_tree, one_setting_held_in_several_groups_keeps_them_equal) {
  tdevice_rows& r = list.device(12)->rows;
  // The device address: entered in the stream group, it reaches the main group and the top.
  r.stream_device_address->set_value(33);
  EXPECT_EQ(r.device_address->value(), 33);
  EXPECT_EQ(r.main_device_address->value(), 33);
  r.device_address->set_value(40);
  EXPECT_EQ(r.stream_device_address->value(), 40);

  // "Max. speed, m/s" is a ring of three: from any of them all three end equal.
  for (tvodudoduz_parameter_float* from : {r.imu_max_speed, r.advanced_max_speed, r.ultrasound_max_speed}) {
    const double v = from == r.imu_max_speed ? 1.5 : from == r.advanced_max_speed ? 2.5 : 3.5;
    from->set_value(v);
    EXPECT_DOUBLE_EQ(r.imu_max_speed->value(), v);
    EXPECT_DOUBLE_EQ(r.advanced_max_speed->value(), v);
    EXPECT_DOUBLE_EQ(r.ultrasound_max_speed->value(), v);
  }

  // The pairs.
  r.ultrasound_frequency->set_value(25000);
  EXPECT_EQ(r.ultrasonic_frequency->value(), 25000);
  r.pairing_pair_base->set_value(0.5);
  EXPECT_DOUBLE_EQ(r.fusion_pair_base->value(), 0.5);
  r.real_time_player_backward_us_samples->set_value(7);
  EXPECT_EQ(r.extrapolation_backward_us_samples->value(), 7);
  r.calc_and_stream_speed->set_value(1);
  EXPECT_EQ(r.real_time_player_for_speed->value(), 1);
  r.imu_max_acceleration->set_value(12);
  EXPECT_DOUBLE_EQ(r.advanced_max_acceleration->value(), 12);
  // The two location shift groups hold distinct, unlinked rows.
  r.shift_x->set_value(1.25);
  EXPECT_DOUBLE_EQ(r.pairing_shift_x->value(), 0);
}

TEST_F(parameter_tree, the_fusion_profile_steps_past_the_archive_set) {
  // The fusion group is an advanced setting.
  struct advanced_view {
    bool before = gparams().view_advanced;
    advanced_view() { gparams().view_advanced = true; }
    ~advanced_view() { gparams().view_advanced = before; }
  } advanced;
  trobot_vodudoduz_parameters& d = *list.device(6);
  list.set_selected_device(&d);
  d.rows.sensor_fusion->expanded = true;
  list.rows_used();
  tvodudoduz_parameter_enum& profile = *d.rows.fusion_loop_profile;
  profile.set_value(4);  // "Complementary"
  ASSERT_GE(profile.grid_row, 0);
  d.step(profile.grid_row, false);  // the Down key: the next entry
  EXPECT_EQ(profile.value(), 0);
}

TEST_F(parameter_tree, a_write_register_row_marks_a_repeated_value_for_writing) {
  trobot_vodudoduz_parameters& d = *list.device(6);
  list.set_selected_device(&d);
  tvodudoduz_parameter_int& wi = *d.rows.write_int_regs[5];
  wi.set_value(3);
  d.root->clear_user_edit();
  wi.set_modified_as(false, false);
  ASSERT_FALSE(wi.modified);
  wi.user_edit = true;
  wi.set_value(3);  // the same value again
  EXPECT_TRUE(wi.modified);
  EXPECT_TRUE(wi.pending_write());
  EXPECT_EQ(wi.caption(), "    5");  // register 5, two levels down
}

// A table naming partners: each row of the pair gets the other as its link.
struct pair_rows {
  tvodudoduz_parameter_int* a = nullptr;
  tvodudoduz_parameter_int* b = nullptr;
};

TEST_F(parameter_tree, rows_of_one_setting_in_two_places_are_linked_both_ways) {
  pair_rows rows;
  tvodudoduz_parameters_group holder(&list, nullptr, s_nil);
  static const trow_spec<pair_rows> both[] = {
      {.make = row_member<&pair_rows::a, pair_rows>,
       .caption = s_dbparam_radio_address,
       .min = 1,
       .max = 254,
       .link_to = row_at<&pair_rows::b, pair_rows>},
      {.make = row_member<&pair_rows::b, pair_rows>,
       .caption = s_dbparam_radio_address,
       .min = 1,
       .max = 254},
  };
  build_rows<pair_rows>(&holder, both, rows, tree_context{&list, nullptr});
  ASSERT_EQ(rows.a->linked_row, rows.b);
  ASSERT_EQ(rows.b->linked_row, rows.a);
  rows.b->set_value(17);
  EXPECT_EQ(rows.a->value(), 17);
}

}  // namespace

// The "Profile" row offers the profiles that suit the radio chip and the device family,
// and reports the chosen profile's band id.
TEST_F(parameter_tree, the_profile_row_offers_the_profiles_that_suit_the_chip) {
  struct offer_case {
    uint8_t type_code;
    int32_t chip;
    bool office, warehouse;
  };
  const offer_case cases[] = {
      {30, chip_cc1101, true, false},  // older family: only id 0
      {42, chip_cc1101, false, true},  // newer family: only those allowing DSP beacons
      {30, chip_cc1200, true, true},
      {42, chip_cc1120, true, true},
  };
  for (const offer_case& c : cases) {
    trobot_vodudoduz_parameters* d = list.device(5);
    d->type_code = c.type_code;
    set_chip_kind(*d, c.chip);
    tvodudoduz_parameter_enum& row = *d->rows.system_profile;
    SCOPED_TRACE(std::to_string(c.type_code) + " chip " + std::to_string(c.chip));
    EXPECT_EQ(d->radio_chip_kind, c.chip);
    ASSERT_EQ(row.entry_count(), 2);
    EXPECT_EQ(bool(row.allowed[0]), c.office);
    EXPECT_EQ(bool(row.allowed[1]), c.warehouse);
  }
  tvodudoduz_parameter_enum& row = *list.device(5)->rows.system_profile;
  row.set_value(1);
  EXPECT_EQ(row.code(), 5);
  row.set_by_code(2);
  EXPECT_EQ(row.value(), 0);
}
