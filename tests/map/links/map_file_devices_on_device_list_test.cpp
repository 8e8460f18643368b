// The device list's records written into a map file and read back into their rows: a
// beacon whose identification is done keeps its settings through the file; one whose
// reads are still pending writes no settings blocks and a read leaves its rows alone; the
// file's keys name rows, identity fields and the radio profile by its code.
#include "map/links/map_file_devices_on_device_list.h"

#include <gtest/gtest.h>

#include "base/settings/settings_readers.h"
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Runs the device link and the program's shared map saver against a real device list, both through
// saved text and by setting and reading single keys. The link is given a function that returns the
// list, so the fixture publishes its own list through a file-level pointer that the function hands
// back. The fixture plugs the link into the saver before each test and unplugs it afterwards.
trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

constexpr uint8_t kModem = 48;
constexpr uint8_t kBeacon = 30;

class map_file_devices_on_device_list_test : public ::testing::Test {
 protected:
  map_file_devices_on_device_list_test() {
    testsupport::qt_core_app();
    testsupport::ensure_string_table();
    the_list = &list;
    map_saver().set_devices(&devices);
    trobot_vodudoduz_parameters& d0 = *list.device0();
    d0.active = true;
    d0.type_code = kModem;
    d0.rows.device_address->set_value(1);
    // Both beacons are set up alike, so the reads marked done for 5 alone account for the
    // different sections the two get in the file.
    for (int a : {5, 6}) {
      trobot_vodudoduz_parameters& b = *list.device(a);
      b.active = true;
      b.type_code = kBeacon;
      b.set_init_confirmed(true);
    }
    identified(*list.device(5));
  }
  ~map_file_devices_on_device_list_test() override {
    // The saver outlives the fixture, so its pointer must be dropped here, before the members it
    // points to are destroyed.
    map_saver().set_devices(nullptr);
    main_submaps().clear(true);
    the_list = nullptr;
  }
  static void identified(trobot_vodudoduz_parameters& d) {
    d.ultrasound_read = d.control_read = d.routed_read = d.routed_ext2_read = d.imu_read = true;
    d.radio_block.answered = d.radio_tx_block.answered = true;
  }
  trobots_list list;
  map_file_devices_on_device_list devices{&list_of_test};
};

TEST_F(map_file_devices_on_device_list_test, rows_go_through_the_file_and_come_back) {
  tdevice_rows& b5 = list.device(5)->rows;
  tdevice_rows& b6 = list.device(6)->rows;
  // Not a whole number of centimetres on purpose: 1.237 m is 123.7 cm, goes into the text as 124
  // and comes back as 1.24.
  b5.pairing_pair_base->set_value(1.237);
  b5.virtual_pen_draw_diameter->set_value(12);
  b5.min_speed_of_raise->set_value(0.4);
  b5.uart_speed->set_value(3);
  b6.virtual_pen_draw_diameter->set_value(30);
  list.device0()->rows.max_deviation_for_case->set_value(21);

  const std::string text = map_saver().map_text(false);
  EXPECT_NE(text.find("modem1= 1"), std::string::npos);
  EXPECT_NE(text.find("beacon5= 1\r\nbeacon6= 1"), std::string::npos);
  // The cut runs from the section's header to the end of the text. A missing header makes substr
  // throw, which fails the test.
  const std::string s5 = text.substr(text.find("[beacon 5]"));
  EXPECT_NE(s5.find("Pair_Base_of_the_pair= 124\r\n"), std::string::npos) << "centimetres, rounded";
  EXPECT_NE(s5.find("Virtual_pen_draw_diameter= 12\r\n"), std::string::npos);
  const std::string s6 = text.substr(text.find("[beacon 6]"));
  EXPECT_NE(s6.find("US_settings_available= 0\r\n"), std::string::npos) << "reads still pending";
  EXPECT_EQ(s6.find("Virtual_pen_draw_diameter"), std::string::npos);

  // Each row gets a value other than the one saved, so a match after the load can only come from
  // the text. Beacon 6 gets 44 rather than its earlier 30, so a kept 44 shows that the load left
  // the row alone.
  b5.pairing_pair_base->set_value(0);
  b5.virtual_pen_draw_diameter->set_value(1);
  b5.min_speed_of_raise->set_value(1);
  b5.uart_speed->set_value(0);
  b6.virtual_pen_draw_diameter->set_value(44);
  list.device0()->rows.max_deviation_for_case->set_value(2);
  ASSERT_TRUE(map_saver().load_map_from(tlstring_inifile::from_text("m.ini", text), "m.ini", false));
  EXPECT_TRUE(map_saver().refusals().empty());
  EXPECT_DOUBLE_EQ(b5.pairing_pair_base->value(), 1.24);
  EXPECT_EQ(b5.virtual_pen_draw_diameter->value(), 12);
  EXPECT_NEAR(b5.min_speed_of_raise->value(), 0.4, 1e-6);
  EXPECT_EQ(b5.uart_speed->value(), 3);
  EXPECT_EQ(b6.virtual_pen_draw_diameter->value(), 44) << "its settings were not in the file";
  EXPECT_EQ(list.device0()->rows.max_deviation_for_case->value(), 21);
}

TEST_F(map_file_devices_on_device_list_test, keys_name_rows_and_identity_fields_and_the_radio_profile_goes_by_its_code) {
  trobot_vodudoduz_parameters& d5 = *list.device(5);
  tvodudoduz_parameter_enum* profile = d5.rows.radio_profile;
  ASSERT_NE(profile, nullptr);
  int entry = -1;
  // Takes the first entry whose code is not its index. With equal numbers, the checks below could
  // not tell a stored code from a stored index.
  for (int i = 0; i < profile->entry_count() && entry < 0; ++i)
    if (profile->code_at(i) != i) entry = i;
  ASSERT_GE(entry, 0) << "no profile whose code differs from its place in the list";
  const int32_t code = profile->code_at(entry);
  ASSERT_TRUE(devices.set_value(5, "Radio_profile", code));
  // The link takes the code, but the row holds the entry's place in the list; reading the key
  // turns that place back into the code.
  EXPECT_EQ(profile->index, entry);
  EXPECT_EQ(devices.value(5, "Radio_profile"), std::optional<double>(code));

  // The pair's base is kept in metres and named in whole centimetres.
  ASSERT_TRUE(devices.set_value(5, "Pair_Base_of_the_pair", 250));
  EXPECT_DOUBLE_EQ(d5.rows.pairing_pair_base->value(), 2.5);
  EXPECT_EQ(devices.value(5, "Pair_Base_of_the_pair"), std::optional<double>(250));

  // The identity is read from the record and never written; unknown keys are neither.
  d5.firmware_major = 4;
  const struct {
    uint8_t address;
    const char* key;
    std::optional<double> value;
  } reads[] = {{5, "FW_Version_major", 4}, {5, "FW_Device_type", kBeacon}, {5, "FW_Version_usecase", 0},
               {1, "FW_Device_type", kModem},  // device 0 answers at its address row
               {5, "No_such_key", std::nullopt}};
  for (const auto& r : reads) EXPECT_EQ(devices.value(r.address, r.key), r.value) << r.key;
  // A refused write returns false and must also leave the record at the 4 set above.
  EXPECT_FALSE(devices.set_value(5, "FW_Version_major", 9));
  EXPECT_EQ(d5.firmware_major, 4);
  EXPECT_FALSE(devices.set_value(5, "No_such_key", 1));
  // The address comes from the row the fixture set to 1, not from the device's place 0 in the
  // list.
  EXPECT_EQ(devices.device0_address(), std::optional<uint8_t>(1));
}

}  // namespace
