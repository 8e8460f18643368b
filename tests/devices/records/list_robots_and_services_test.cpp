// Robots in the device list, and the list's services: the virtual pen, the IMU records
// of the coordinates pack and the nailed beacons.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/request_fixture.h"
#include "wire/bytes.h"

using namespace vz;

namespace {

constexpr uint8_t kRovik = 31;

struct left_list : map_view_stand_in {
  std::vector<std::string> lines;
  void left_panel_message(const std::string& text, int, uint32_t) override { lines.push_back(text); }
};

struct imu_windows : imu_record_view {
  std::vector<std::string> seen;
  void track_sample(const imu_pack_record& r) override { seen.push_back("track " + std::to_string(r.address)); }
  void orientation(const imu_pack_record& r) override {
    seen.push_back("orientation " + std::to_string(r.quaternion[0]));
  }
  void sensor_samples(const imu_pack_record& r) override { seen.push_back("samples " + std::to_string(r.gyro[2])); }
};

std::array<uint8_t, kImuPackRecordSize> imu_record(uint8_t address, uint8_t kind) {
  std::array<uint8_t, kImuPackRecordSize> r{};
  r[0] = address;
  r[1] = kind;
  tessaro::store_le<int32_t>(r.data() + 28, -7);     // gyroscope z
  tessaro::store_le<int32_t>(r.data() + 56, 5000);   // quaternion w, scaled by 10000
  r[107] = 0xAB;
  return r;
}

}  // namespace

class list_robots : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    list.device0()->active = true;
    list.device0()->type_code = 48;
  }
};

TEST_F(list_robots, a_robot_seen_first_is_type_100_with_firmware_0_1_0_until_its_payload_says_more) {
  awake(9, kRovik);
  list.robot_seen(9, nullptr);
  trobot_vodudoduz_parameters_robot& r = *list.robot(9);
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.type_code, 100);
  EXPECT_EQ(r.firmware_major, 0);
  EXPECT_EQ(r.firmware_minor, 1);
  EXPECT_EQ(r.beacon_address, 9);
  EXPECT_EQ(r.rows.address_of_rovik_on_robot->value(), 9);
  EXPECT_TRUE(list.robot_initialised[8]);

  robot_payload_version real{.type_code = 38, .fw_major = 2, .fw_minor = 4, .fw_build = 1};
  list.robot_seen(9, &real);
  EXPECT_EQ(r.type_code, 38);
  EXPECT_EQ(r.firmware_version_number(), 2041);

  list.robot_gone(9);
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.beacon_address, 0);
}

// A robot record's tree is built where the record is first needed, and only there: the
// list's walks over all 255 robot records (bars, power, deactivation, selection's button
// pass) leave the records no robot was seen at without one. Asking for the record by its
// address is a need too.
TEST_F(list_robots, a_robot_record_gets_its_tree_where_it_is_first_needed_and_nowhere_else) {
  struct entry {
    const char* name;
    void (*use)(trobots_list&, trobot_vodudoduz_parameters_robot&);
  };
  const entry entries[] = {
      {"a robot seen at the address", [](trobots_list& l, trobot_vodudoduz_parameters_robot& r) {
         l.robot_seen(r.radio_address, nullptr);
       }},
      {"the record selected", [](trobots_list& l, trobot_vodudoduz_parameters_robot& r) { l.set_selected_device(&r); }},
      {"the record activated", [](trobots_list&, trobot_vodudoduz_parameters_robot& r) { r.set_active(true); }},
      {"the record asked for by address", [](trobots_list& l, trobot_vodudoduz_parameters_robot& r) {
         l.robot_by_address(r.radio_address);
       }},
  };
  for (const entry& e : entries) {
    SCOPED_TRACE(e.name);
    trobots_list fresh;
    fresh.device0()->active = true;
    fresh.device0()->type_code = 48;
    fresh.device(12)->active = true;
    fresh.device(12)->type_code = kRovik;
    trobot_vodudoduz_parameters_robot& r = *fresh.robot_record(12);
    EXPECT_FALSE(r.has_tree());
    e.use(fresh, r);
    ASSERT_TRUE(r.has_tree());
    ASSERT_NE(r.rows.device_address, nullptr);
    EXPECT_EQ(r.rows.device_address->value(), 12);

    fresh.set_robot_power_state(12, 7.5, 0.5, 80, 0);
    fresh.layout_robot_buttons(0, true);
    fresh.set_selected_device(nullptr);
    fresh.robot_gone(40);
    fresh.deactivate_all();
    int built = 0;
    for (int a = 1; a <= trobots_list::kRobotCount; ++a) built += fresh.robot_record(a)->has_tree();
    EXPECT_EQ(built, 1);
  }
}

// The button of a record without a tree names the record's own address, as the address
// row of a built tree would.
TEST_F(list_robots, a_robot_button_reads_the_same_before_and_after_its_tree_is_built) {
  trobot_vodudoduz_parameters_robot& r = *list.robot_record(21);
  ASSERT_FALSE(r.has_tree());
  r.type_code = kRovik;
  r.update_button();
  const std::string before = r.button->hint;
  r.ensure_tree();
  r.update_button();
  EXPECT_EQ(r.button->hint, before);
  EXPECT_NE(before.find("21"), std::string::npos) << before;
}

TEST_F(list_robots, addresses_outside_1_to_255_and_a_network_without_modem_are_ignored) {
  list.robot_seen(0, nullptr);
  list.robot_seen(256, nullptr);
  list.robot_gone(0);
  list.robot_gone(256);
  list.device0()->type_code = 30;
  list.robot_seen(5, nullptr);
  EXPECT_EQ(list.first_active_robot(), nullptr);
}

// A robot put to sleep stays marked sleeping for 3 s even while its beacon answers.
TEST_F(list_robots, a_sleeping_robot_stays_asleep_for_three_seconds) {
  awake(9, kRovik);
  list.robot_seen(9, nullptr);
  trobot_vodudoduz_parameters_robot& r = *list.robot(9);
  list.robot_sleep(r);
  robot_payload_version same{.type_code = 100, .fw_major = 0, .fw_minor = 1, .fw_build = 0};
  list.robot_seen(9, &same);
  EXPECT_TRUE(r.sleeping);
  r.sleep_confirm_deadline = now_local_days() - 1e-6;
  list.robot_seen(9, &same);
  EXPECT_FALSE(r.sleeping);
}

TEST_F(list_robots, selected_mobile_beacons_come_by_selection_pair_and_robot) {
  EXPECT_EQ(list.selected_rovik_indexes(), std::vector<int32_t>{-1});
  auto* a = awake(3, kRovik);
  auto* paired = awake(4, kRovik);
  auto* carried = awake(9, kRovik);
  a->rows.pairing_mode->set_value(1);
  a->rows.address_of_paired_rovik->set_value(4);
  list.set_selected_device(a);
  list.robot_seen(9, nullptr);
  EXPECT_EQ(list.selected_rovik_indexes(), (std::vector<int32_t>{3, -1}));
  EXPECT_FALSE(list.is_selected_rovik(paired));  // the pair counts only from the paired side
  list.set_selected_device(list.robot(9), true);
  EXPECT_TRUE(list.is_selected_rovik(carried));
}

class list_services : public testsupport::request_test {
 protected:
  void SetUp() override {
    request_test::SetUp();
    device_links().map_view = &messages;
  }
  left_list messages;
};

TEST_F(list_services, the_virtual_pen_is_the_first_rovik_that_does_not_sleep) {
  trobot_vodudoduz_parameters* pen = nullptr;
  EXPECT_FALSE(list.find_virtual_pen(false, pen));
  EXPECT_EQ(pen, nullptr);
  EXPECT_TRUE(messages.lines.empty());
  EXPECT_FALSE(list.find_virtual_pen(true, pen));
  EXPECT_EQ(messages.lines, std::vector<std::string>{"Rovik for virtual pen not ready. Wake the rovik"});

  list.device(5)->type_code = kRovik;  // inactive, not sleeping: still the pen
  list.device(6)->type_code = kRovik;
  list.device(6)->rows.virtual_pen_drawing->set_enabled(true);
  EXPECT_FALSE(list.find_virtual_pen(true, pen));
  EXPECT_EQ(pen, list.device(5));
  list.toggle_virtual_pen();
  EXPECT_TRUE(list.device(5)->rows.virtual_pen_drawing->is_enabled());
  EXPECT_TRUE(list.virtual_pen_ready(false));
}

TEST_F(list_services, a_missing_virtual_pen_file_is_named_and_nothing_is_loaded) {
  const std::string folder = defaults_folder();
  std::filesystem::create_directories(folder);
  const std::string files[] = {folder + "default_virtual_pen_beacon.ini", folder + "default_virtual_pen_rovik.ini"};
  for (const auto& f : files) std::ofstream(f) << "; test\n";
  EXPECT_FALSE(list.apply_virtual_pen_settings());
  EXPECT_EQ(messages.lines, std::vector<std::string>{"Virtual pen settings file not found: default_virtual_pen_modem.ini"});
  EXPECT_TRUE(list.pending_modem_defaults.empty());
  for (const auto& f : files) std::filesystem::remove(f);
}

// An IMU record goes to its device (all 108 bytes), to the track recorder when it holds
// raw values, and to the IMU windows only for the selected device; address 0 is empty.
TEST_F(list_services, imu_records_reach_their_device_and_the_selected_devices_windows) {
  imu_windows windows;
  list.imu_view = &windows;
  auto* d = awake(12, kRovik);
  list.take_pack_imu_record(imu_record(0, 1).data());
  list.take_pack_imu_record(imu_record(13, 1).data());  // every address has its record, active or not
  list.take_pack_imu_record(imu_record(12, 1).data());
  EXPECT_EQ(d->last_imu_record[107], 0xAB);
  list.set_selected_device(d);
  list.take_pack_imu_record(imu_record(12, 0).data());
  list.take_pack_imu_record(imu_record(12, 1).data());
  EXPECT_EQ(windows.seen, (std::vector<std::string>{"track 13", "track 12", "orientation 0.500000", "track 12",
                                                    "samples -7"}));
}

TEST_F(list_services, no_nailed_beacon_gives_an_empty_text) {
  std::string text = "x";
  EXPECT_EQ(list.nailed_beacons_text(text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(list.first_nailed_beacon(), nullptr);
}

TEST_F(list_services, forgetting_the_radio_devices_keeps_device_0) {
  list.device0()->active = true;
  awake(3);
  list.pending_modem_defaults = "x.ini";
  list.forget_radio_devices();
  EXPECT_TRUE(list.device0()->active);
  EXPECT_FALSE(list.device(3)->active);
  EXPECT_TRUE(list.pending_modem_defaults.empty());
}

// A device heard again after a quiet spell: its radio blocks are asked again, and the
// check follows the answers (both blocks on an IMU variant) and their 2 s overdue time.
TEST_F(list_services, a_comeback_reread_waits_for_every_radio_block_of_the_device) {
  double now = 100.0;
  mono_clock_hook() = [&] { return now; };
  struct restore {
    ~restore() { mono_clock_hook() = nullptr; }
  } restore_clock;

  EXPECT_EQ(list.comeback_reread_check(300), 3);  // no record for the address
  list.comeback_reread_start(300);                // and nothing to start

  struct kind {
    const char* name;
    uint8_t type_code;
    uint8_t variant;
    bool second_block;
  };
  for (const kind& k : {kind{"plain beacon", 32, 0, false}, kind{"IMU variant", 32, 22, true}}) {
    SCOPED_TRACE(k.name);
    trobot_vodudoduz_parameters& d = *list.device(5);
    d.type_code = k.type_code;
    d.variant = k.variant;
    d.radio_block.mark_answered();
    d.radio_tx_block.mark_answered();
    d.version_requested_answered = true;
    EXPECT_EQ(list.comeback_reread_check(5), 1);

    list.comeback_reread_start(5);
    EXPECT_FALSE(d.version_requested_answered) << "the version is read again";
    EXPECT_FALSE(d.radio_block.answered);
    EXPECT_EQ(d.radio_tx_block.answered, !k.second_block);
    EXPECT_EQ(list.comeback_reread_check(5), 0);
    now += 2.5;
    EXPECT_EQ(list.comeback_reread_check(5), 2);
    d.radio_block.mark_answered();
    EXPECT_EQ(list.comeback_reread_check(5), k.second_block ? 2 : 1);
    d.radio_tx_block.mark_answered();
    EXPECT_EQ(list.comeback_reread_check(5), 1);
  }
}
