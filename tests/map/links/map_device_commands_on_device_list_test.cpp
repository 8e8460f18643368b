// The map window's commands on the device list, through the program's queue and the
// library to the simulated network: the manual motion of a robot's mobile beacon, the
// map's sleep broadcast and targeted wake, the popup's map commands and the file parts.
#include "map/links/map_device_commands_on_device_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/address_dialogs.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/network_rows_link.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "map/data/submap_model.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"
#include "tests/program/wiring/main_submaps_for_modem.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

using namespace vz;
namespace proto = tessaro::protocol;

namespace {

constexpr uint8_t kBeaconType = 30;
constexpr uint8_t kRovikType = 31;
constexpr uint8_t kDefaultsBeaconType = 32;  // a beacon with defaults of its own
constexpr uint8_t kRobotType = 101;

// Beacons 21 and 22 belong to a submap, 23 to none.
struct submap_rules : map_position_rules_stand_in {
  bool beacon_in_any_submap(int32_t a) override { return a == 21 || a == 22; }
};

int16_t word_at(const std::vector<uint8_t>& d, size_t at) { return int16_t(d[at] | d[at + 1] << 8); }

class map_device_commands_on_device_list_test : public testsupport::network_test {
 protected:

  // The test runs with no application in front: the motion is driven as if it were.
  struct foreground_commands : map_device_commands_on_device_list {
    using map_device_commands_on_device_list::map_device_commands_on_device_list;
    bool foreground() override { return true; }
  };
  submap_rules rules;
  foreground_commands commands{rules};
};

}  // namespace

TEST_F(map_device_commands_on_device_list_test, forward_held_then_released_reaches_the_robot_as_three_commands_and_a_stop) {
  testsupport::fake_clock clock;
  auto* rovik = confirmed(7, kRovikType);
  rovik->rows.left_motor_power->set_value(60);
  manual_motion motion(commands);
  manual_motion::inputs in;
  in.map_buttons.forward = true;
  const size_t before = sim.net.request_count();
  // Evaluations as the press, two ticks just over a second apart and the release handler
  // give them; each command goes out before the next evaluation.
  for (double step : {0.0, 1.05, 1.05}) {
    clock.advance(step);
    motion.step(7, in);
    drain();
  }
  clock.advance(0.25);
  in.map_buttons = {};
  motion.step(7, in);
  drain();
  const auto moves = seen(proto::kRegMoveControl, before);
  ASSERT_EQ(moves.size(), 4u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(moves[k].address, 7) << k;
    EXPECT_EQ(moves[k].data[0], 2) << k;   // a robot reached by radio
    EXPECT_EQ(moves[k].data[1], 0) << k;   // forward
    EXPECT_EQ(moves[k].data[2], 60) << k;  // its power
  }
  EXPECT_EQ(moves[3].data[0], 0);
  EXPECT_EQ(word_at(moves[3].data, 3), 235);
  EXPECT_EQ(word_at(moves[3].data, 6), 1);
}

TEST_F(map_device_commands_on_device_list_test, sleep_of_the_map_is_one_broadcast_from_device_0) {
  for (uint8_t a : {21, 22, 23}) confirmed(a, kBeaconType);
  const size_t before = sim.net.request_count();
  EXPECT_TRUE(commands.sleep_map_broadcast());
  drain();
  // A broadcast has no answer: every try of the one request is addressed to all (0).
  const auto sleeps = seen(proto::kRegSleep, before);
  ASSERT_FALSE(sleeps.empty());
  for (const auto& rq : sleeps) {
    EXPECT_EQ(rq.address, 0);
    EXPECT_EQ(rq.data, sleeps[0].data);
  }
  for (uint8_t a : {21, 22, 23}) EXPECT_TRUE(accepted(a, proto::kRegSleep).empty());
}

TEST_F(map_device_commands_on_device_list_test, the_targeted_wake_reaches_submap_beacons_and_mobile_beacons_only) {
  for (uint8_t a : {21, 22, 23}) confirmed(a, kBeaconType)->sleeping = true;
  confirmed(30, kRovikType)->sleeping = true;
  EXPECT_EQ(commands.wake_map_devices(), 3);
  drain();
  for (uint8_t a : {21, 22, 30}) {
    const auto wakes = accepted(a, proto::kRegSleep);
    ASSERT_EQ(wakes.size(), 1u) << int(a);
    EXPECT_EQ(wakes[0].code, 2) << int(a);
  }
  EXPECT_TRUE(accepted(23, proto::kRegSleep).empty());
}

TEST_F(map_device_commands_on_device_list_test, popup_map_commands_go_to_device_0) {
  confirmed(12, kRovikType);
  commands.popup_command(12, popup_item::upload_map);
  drain();
  commands.popup_command(12, popup_item::cancel_upload_map);
  drain();
  const auto misc = accepted(255, proto::kRegMisc);  // device 0, asked as the unit on the port
  ASSERT_EQ(misc.size(), 2u);
  EXPECT_EQ(misc[0].code, 19);
  EXPECT_EQ(misc[0].args.at(0), 12);  // the target beacon
  EXPECT_EQ(misc[1].code, 20);
}

// The picture editor and the mismatch window take their items with the address, a list
// address or not (each window looks for the record); the other items never reach them.
TEST_F(map_device_commands_on_device_list_test, setup_icon_and_the_parameter_mismatch_open_their_windows) {
  confirmed(12, kRovikType);
  std::vector<std::string> opened;
  commands.popup_command(12, popup_item::rovik_image);  // nothing plugged: nothing opens
  commands.open_picture_editor = [&](int32_t a) { opened.push_back("picture " + std::to_string(a)); };
  commands.open_mismatch_window = [&](int32_t a) { opened.push_back("mismatch " + std::to_string(a)); };
  const struct {
    int32_t address;
    popup_item item;
    const char* opened;
  } rows[] = {{12, popup_item::rovik_image, "picture 12"},
              {12, popup_item::beacon_mismatch, "mismatch 12"},
              {300, popup_item::rovik_image, "picture 300"},
              {300, popup_item::beacon_mismatch, "mismatch 300"},
              {12, popup_item::rovik_name, ""},
              {12, popup_item::show_this_on_map, ""}};
  for (const auto& r : rows) {
    opened.clear();
    commands.popup_command(r.address, r.item);
    EXPECT_EQ(opened, r.opened[0] ? std::vector<std::string>{r.opened} : std::vector<std::string>{})
        << r.address << " item " << int(r.item);
  }
}

TEST_F(map_device_commands_on_device_list_test, a_configuration_of_81_bytes_is_written_in_three_parts) {
  confirmed(12, kRovikType);
  const size_t before = sim.net.request_count();
  ASSERT_EQ(commands.upload_configuration(12, std::vector<uint8_t>(81, 0x33)), "");
  drain();
  const auto parts = seen(0xF004, before);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].data.size() - parts[2].data.size(), 39u);  // 40 data bytes, then 1
}

TEST_F(map_device_commands_on_device_list_test, popup_facts_of_device_0_and_of_an_unknown_address) {
  device_popup_facts f;
  ASSERT_TRUE(commands.popup_facts(0, f));
  EXPECT_TRUE(f.modem);
  EXPECT_TRUE(f.active);
  EXPECT_FALSE(commands.popup_facts(300, f));
}

TEST_F(map_device_commands_on_device_list_test, colour_and_name_of_a_mobile_beacon) {
  confirmed(12, kRovikType);
  uint32_t colour = 0, default_colour = 0;
  ASSERT_TRUE(commands.device_colour(12, false, colour, default_colour));
  const stored_colour picked = commands.set_device_colour(12, false, 0x123456, false);
  EXPECT_EQ(picked.colour, 0x123456u);
  EXPECT_EQ(picked.dot_addresses, std::vector<uint8_t>{12});
  ASSERT_TRUE(commands.device_colour(12, false, colour, default_colour));
  EXPECT_EQ(colour, 0x123456u);
  EXPECT_EQ(commands.set_device_colour(12, false, 0x123456, true).colour, default_colour);  // the default again
  commands.set_device_name(12, "front");
  EXPECT_EQ(commands.device_name(12), "front");
}

TEST_F(map_device_commands_on_device_list_test, erase_map_asks_first_and_goes_to_device_0_without_a_selection) {
  std::vector<std::string> questions;
  message_box_hook() = [&](const std::string& text, int, int) {
    questions.push_back(text);
    return questions.size() == 1 ? res_no : res_yes;
  };
  EXPECT_FALSE(commands.erase_map());  // refused: nothing sent
  EXPECT_TRUE(commands.erase_map());
  drain();
  EXPECT_EQ(questions, (std::vector<std::string>{"Erase map in modem?", "Erase map in modem?"}));
  const auto misc = accepted(255, proto::kRegMisc);
  ASSERT_EQ(misc.size(), 1u);
  EXPECT_EQ(misc[0].code, 6);
}

TEST_F(map_device_commands_on_device_list_test, a_map_origin_goes_to_device_0_in_millimetres_rounded_to_even) {
  struct row {
    int32_t plane;
    double x, y, z;
    uint8_t plane_sent;
    int32_t x_mm, y_mm, z_mm;
  } rows[] = {
      {0, 1.25, -0.5, 0, 0, 1250, -500, 0},
      {1, 0.0025, 0.0035, -0.0025, 1, 2, 4, -2},  // halves to the even millimetre
      {2, 3, 4, 5, 2, 3000, 4000, 5000},
      {3, 1, 1, 1, 0, 1000, 1000, 1000},  // the submap plane goes out as 0
  };
  for (const row& r : rows) {
    const size_t before = accepted(255, proto::kRegMisc).size();
    ASSERT_TRUE(commands.set_map_origin(r.plane, r.x, r.y, r.z));
    drain();
    const auto misc = accepted(255, proto::kRegMisc);
    ASSERT_EQ(misc.size(), before + 1) << r.x;
    const auto& c = misc.back();
    EXPECT_EQ(c.code, 35);
    ASSERT_GE(c.args.size(), 13u);
    EXPECT_EQ(c.args[0], r.plane_sent);
    auto at = [&](size_t i) { return int32_t(c.args[i] | c.args[i + 1] << 8 | c.args[i + 2] << 16 | uint32_t(c.args[i + 3]) << 24); };
    EXPECT_EQ(at(1), r.x_mm) << r.x;
    EXPECT_EQ(at(5), r.y_mm) << r.y;
    EXPECT_EQ(at(9), r.z_mm) << r.z;
  }
  // A point out of reach of the record is not sent.
  const size_t sent = accepted(255, proto::kRegMisc).size();
  EXPECT_FALSE(commands.set_map_origin(0, 3e6, 0, 0));
  EXPECT_FALSE(commands.set_map_origin(0, std::nan(""), 0, 0));
  drain();
  EXPECT_EQ(accepted(255, proto::kRegMisc).size(), sent);
}

// A distance correction file becomes the beacon's table and the beacon is told to take it
// (misc command 56); a missing file or one without a single point sends nothing.
TEST_F(map_device_commands_on_device_list_test, a_distance_correction_file_reaches_the_beacon_as_command_56) {
  loaded_defaults_portions portions;  // the command carries the beacon's table
  testsupport::plugged<defaults_portions> plug(device_links().defaults, portions);
  confirmed(21, kDefaultsBeaconType);
  testsupport::temp_folder dir;
  std::ofstream(dir.file("none.csv")) << "value,distance\n;comment\n";
  std::ofstream(dir.file("table.csv")) << "value,distance\n1.02,1.0\n2.05,2.0\n3.01,3.0\n";
  EXPECT_FALSE(commands.upload_distance_correction(21, dir.file("missing.csv")));
  EXPECT_FALSE(commands.upload_distance_correction(21, dir.file("none.csv")));
  drain();
  EXPECT_TRUE(accepted(21, proto::kRegMisc).empty());
  ASSERT_TRUE(commands.upload_distance_correction(21, dir.file("table.csv")));
  drain();
  const auto misc = accepted(21, proto::kRegMisc);
  ASSERT_EQ(misc.size(), 1u);
  EXPECT_EQ(misc[0].code, 56);
}

// "Reset robot" puts the manual power into the controlled device's row again, then the map's
// current robot gets command 26; "Reset lidars" only sends it command 25.
TEST_F(map_device_commands_on_device_list_test, robot_resets_go_to_the_maps_current_robot) {
  struct current_robot_7 : testsupport::info_capture {
    int32_t current_robot_number() override { return 7; }
  } view;
  device_links().map_view = &view;  // the fixture puts its own back
  auto* rovik = confirmed(7, kRovikType);
  rovik->rows.left_motor_power->set_value(60);
  trobot_vodudoduz_parameters_robot* robot = list.robot(7);
  robot->active = true;
  robot->type_code = kRobotType;
  commands.reset_robot(7, 45, false);
  drain();
  EXPECT_EQ(rovik->rows.left_motor_power->value(), 45);
  EXPECT_EQ(robot->robot_command_sent, 26);
  commands.reset_robot(7, 80, true);
  drain();
  EXPECT_EQ(rovik->rows.left_motor_power->value(), 45) << "the lidars' reset leaves the power";
  EXPECT_EQ(robot->robot_command_sent, 25);
}

// A mobile beacon is driven from the map only under external control.
TEST_F(map_device_commands_on_device_list_test, a_mobile_beacon_is_controllable_only_under_external_control) {
  auto* rovik = confirmed(7, kRovikType);
  rovik->rows.left_motor_power->set_value(45);
  robot_device_facts f = commands.robot_device(7);
  EXPECT_TRUE(f.record && f.power_row && f.ext_control_off);
  EXPECT_FALSE(f.controllable);
  EXPECT_EQ(f.power, 45);
  rovik->rows.external_device_control->set_value(1);
  f = commands.robot_device(7);
  EXPECT_TRUE(f.controllable);
  EXPECT_FALSE(f.ext_control_off);
  EXPECT_FALSE(commands.robot_device(-1).record);
}

// The popup's member and extra-beacon items change the submap and send it to the modem;
// an item that changes nothing sends nothing.
TEST_F(map_device_commands_on_device_list_test, the_submap_items_change_the_submap_and_reach_the_modem) {
  testsupport::main_submaps_for_modem model;
  network_submaps_link() = &model;  // the fixture puts its own back
  submap_writes_ready();
  tsubmaps_list& submaps = main_submaps();
  submaps.clear(true);
  submaps.select_submap(submaps.add_submap(4, false));
  confirmed(21, kBeaconType);
  confirmed(22, kBeaconType);
  struct step {
    popup_item item;
    uint8_t address;
    std::vector<uint8_t> members, extras;
    bool written;
  } steps[] = {
      {popup_item::add_to_submap, 21, {21}, {}, true},
      {popup_item::add_to_submap, 21, {21}, {}, false},  // a member already
      {popup_item::add_extra_to_submap, 22, {21}, {22}, true},
      {popup_item::remove_extra_from_submap, 22, {21}, {}, true},
      {popup_item::remove_from_submap, 22, {21}, {}, false},  // not a member
      {popup_item::remove_from_submap, 21, {}, {}, true},
  };
  for (const step& st : steps) {
    SCOPED_TRACE(int(st.item));
    const size_t before = sim.net.request_count();
    commands.popup_command(st.address, st.item);
    drain();
    const tsubmap& s = *submaps.find_submap(4);
    std::vector<uint8_t> members;
    for (const tsubmap_member& m : s.members()) members.push_back(m.address);
    EXPECT_EQ(members, st.members);
    EXPECT_EQ(s.extra_beacons(), st.extras);
    EXPECT_EQ(!seen(0x6004, before).empty(), st.written);
  }
  submaps.clear(true);
}

TEST_F(map_device_commands_on_device_list_test, nail_to_ether_toggles_the_flag_and_writes_the_reason) {
  trobot_vodudoduz_parameters* beacon = confirmed(21, kBeaconType);
  struct step {
    bool fixed;
    uint8_t command_bits;  // the reason, times 4
  };
  for (const step& s : {step{true, 8 << 2}, step{false, 16 << 2}}) {
    SCOPED_TRACE(s.fixed);
    const size_t before = sim.net.request_count();
    commands.popup_command(21, popup_item::fix_location);
    drain();
    EXPECT_EQ(beacon->fixed_location, s.fixed);
    device_popup_facts f;
    ASSERT_TRUE(commands.popup_facts(21, f));
    EXPECT_EQ(f.fixed_location, s.fixed);
    const auto writes = seen(proto::kRegRoutedDevice, before);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, 21);
    EXPECT_EQ(writes[0].data.at(2), s.command_bits);
  }
}

namespace {

// The box as the operator answers it: a fixed entry, with what it asked.
struct answering_box : integer_input_box {
  int32_t entry = 0;
  std::vector<std::string> asked;
  void ask_int(const std::string& caption, int32_t, int32_t, int32_t, std::function<void(int32_t)> confirmed) override {
    asked.push_back(caption);
    confirmed(entry);
  }
};

}  // namespace

// The alarm popup's re-address items: the groups come from the system check's addresses
// and the awake devices on them; an item moves the answering unit with its own radio
// block, or another unit through the modem by its short CPU id; a device gone to sleep
// since the popup opened gets nothing.
TEST_F(map_device_commands_on_device_list_test, the_duplicated_address_items_move_the_chosen_unit) {
  trobot_vodudoduz_parameters* beacon = confirmed(21, kBeaconType);
  beacon->cpu_id = {0x11, 0, 0x22, 0, 0x33};
  beacon->other_units[1] = {0x0A, 0x0B, 0x0C};
  network_record_rows rows_link;
  const auto saved_rows = device_links().rows;
  device_links().rows = &rows_link;
  integer_input_box* saved_box = integer_input_box_link();
  answering_box box;
  integer_input_box_link() = &box;
  commands.duplicated_addresses = [] { return std::vector<int32_t>{21, 40}; };

  const std::vector<duplicate_address_group> groups = commands.duplicate_address_groups();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_TRUE(groups[0].awake_device);
  EXPECT_EQ(groups[0].connected_cpu_id, "332211");
  EXPECT_EQ(groups[0].units[1], (std::array<uint8_t, 3>{0x0A, 0x0B, 0x0C}));
  EXPECT_FALSE(groups[1].awake_device);  // no device answers on 40

  box.entry = 30;
  commands.change_duplicate_address(0, 1);
  drain();
  std::vector<std::vector<uint8_t>> moved;
  for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(255))
    if (c.reg == proto::kRegMisc && c.code == 51) moved.push_back(c.args);
  ASSERT_EQ(moved.size(), 1u);
  ASSERT_GE(moved[0].size(), 5u);
  EXPECT_EQ(std::vector<uint8_t>(moved[0].begin(), moved[0].begin() + 5), (std::vector<uint8_t>{21, 0x0A, 0x0B, 0x0C, 30}));

  box.entry = 22;
  size_t before = sim.net.request_count();
  commands.change_duplicate_address(0, -1);
  EXPECT_EQ(beacon->rows.device_address->value(), 22);
  drain();
  EXPECT_FALSE(seen(proto::kRegRadioItems, before).empty());

  // An empty unit slot, a group beyond the list and a sleeping device ask nothing.
  beacon->sleeping = true;
  box.asked.clear();
  before = sim.net.request_count();
  commands.change_duplicate_address(0, -1);
  commands.change_duplicate_address(0, 0);
  commands.change_duplicate_address(5, -1);
  drain();
  EXPECT_TRUE(box.asked.empty());
  EXPECT_EQ(sim.net.request_count(), before);

  integer_input_box_link() = saved_box;
  device_links().rows = saved_rows;
}
