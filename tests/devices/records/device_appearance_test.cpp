// How a device record is drawn and described: its colours, the operator's choices kept
// in the per-address settings, the direction and sensor predicates, and the reason
// shown for a radio block that has not come back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "devices/link_fakes.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"

using namespace vz;

namespace {

constexpr color_t kGreen = 0x008000, kBlue = 0xFF0000, kCyan = 0xFFFF00, kPurple = 0x800080;
// Red sits in the lowest byte, so 0xFF0000 is blue. Full green here is 0x00FF00, not the 0x008000
// of kGreen, so a colour taken from the frequency cannot pass for the fixed one.
constexpr color_t kFreq31k = rgb_color(0, 255, 0);  // 31 kHz in the frequency table

class device_appearance : public ::testing::Test {
 protected:
  // The file is removed last, so settings_written() starts out false whatever an earlier test or
  // the reset left on disk.
  void SetUp() override {
    set_global_params_defaults();
    std::filesystem::remove(global_params_path());
  }
  // Links and busy lists are global and may still refer to a test's locals, such as the lambda
  // that the radio block test registers by reference; both are set up anew before the next test.
  void TearDown() override {
    reset_device_links();
    busy_lists_init();
    set_global_params_defaults();
    std::filesystem::remove(global_params_path());
  }
  // Tells only that the file exists, not when it was written, so a test that expects no further
  // write has to delete the file first.
  static bool settings_written() { return std::filesystem::exists(global_params_path()); }
  static std::string settings_text() {
    std::ifstream in(global_params_path());
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  trobots_list list;
};

TEST_F(device_appearance, default_and_ultrasound_colours) {
  struct colour_case {
    const char* name;
    int32_t scheme;
    uint8_t type;
    bool ia;
    uint16_t hw_code;
    color_t expected_default, expected_usound;
  };
  const color_t freq = usound_freq_color(22000);
  // The first row is the baseline and the others change one input each. Bit 5 is 0x20 in the
  // hardware code. The IA row swaps the roles: the default turns blue and the ultrasound colour
  // takes the frequency, where every other row has the fixed green.
  const colour_case cases[] = {
      {"plain beacon: its frequency", 0, 22, false, 0, freq, kGreen},
      {"IA device: blue, ultrasound by frequency", 0, 22, true, 0, kBlue, freq},
      {"capability bit 5", 0, 22, false, 0x20, kBlue, kGreen},
      {"Tisk-RX", 0, 32, false, 0, kBlue, kGreen},
      {"type 47", 0, 47, false, 0, kBlue, kGreen},
      {"scheme 4 keeps the frequency", 4, 22, false, 0, freq, kGreen},
      {"scheme 5 draws everything blue", 5, 22, false, 0, kBlue, kGreen},
  };
  auto* d = list.device(6);
  d->rows.ultrasonic_frequency->set_value(22000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One record serves all rows, so each pass writes all four inputs; one left out would keep the
    // value of the row before.
    list.list_rows().beacons_view->set_value(c.scheme);
    d->type_code = c.type;
    d->ia_flag = c.ia;
    d->hardware_code = c.hw_code;
    EXPECT_EQ(d->default_colour(), c.expected_default);
    EXPECT_EQ(d->usound_colour(), c.expected_usound);
    EXPECT_EQ(d->device_colour(), c.expected_default);
  }
}

TEST_F(device_appearance, the_colour_dialog_then_the_custom_colour_override_the_default) {
  auto* d = list.device(6);
  auto* other = list.device(7);
  d->type_code = other->type_code = 32;
  d->set_custom_colour(0x123456);
  EXPECT_EQ(d->device_colour(), 0x123456u);
  EXPECT_EQ(d->robot_colour(), 0x00FF00u);  // the robot colour is a colour of its own

  {
    struct colour_dialog : record_rows_stand_in {
      const trobot_vodudoduz_parameters* edited;
      std::optional<uint32_t> colour_dialog_pick(const trobot_vodudoduz_parameters* r) override {
        if (r == edited) return 0x0000AA;
        return std::nullopt;
      }
    } dialog;
    // Set before the plug goes in, since the pointer has no initial value and each query compares
    // against it.
    dialog.edited = d;
    testsupport::plugged<record_rows_link> plug(device_links().rows, dialog);
    EXPECT_EQ(d->device_colour(), 0x0000AAu);
    EXPECT_EQ(d->robot_colour(), 0x0000AAu);
    EXPECT_EQ(other->device_colour(), kBlue);  // the dialog edits only its own record
  }

  // The inner block has ended and taken the dialog with it, so clearing the custom colour brings
  // back the blue of type 32.
  d->clear_custom_colour();
  EXPECT_EQ(d->device_colour(), kBlue);
}

TEST_F(device_appearance, map_marker_colour_rules_in_order) {
  struct marker_case {
    const char* name;
    bool custom;
    int32_t ext_control, pairing, location, partner_ext_control, fault;
    bool ia, playback;
    color_t expected;
  };
  // Rows with several conditions set prove the order. The first has them all and the custom colour
  // wins; the second also has a fault and the IA flag, yet stays cyan; the third has a fault and
  // stays purple. The pair colour needs pairing on, location 0 and a partner under external
  // control.
  const marker_case cases[] = {
      {"custom colour wins over everything", true, 1, 1, 0, 1, 1, true, true, 0x123456},
      {"externally controlled", false, 1, 0, 0, 0, 1, true, false, kCyan},
      {"paired with a controlled partner", false, 0, 1, 0, 1, 1, false, false, kPurple},
      {"paired on the left side: no pair colour", false, 0, 1, 1, 1, 0, false, false, kFreq31k},
      {"partner not controlled", false, 0, 1, 0, 0, 0, false, false, kFreq31k},
      {"pairing fault", false, 0, 0, 0, 0, 1, false, false, kBlue},
      {"IA device", false, 0, 0, 0, 0, 0, true, false, kBlue},
      {"log playback", false, 0, 0, 0, 0, 0, false, true, kBlue},
      {"nothing special: the device colour", false, 0, 0, 0, 0, 0, false, false, kFreq31k},
  };
  struct player : live_stand_in {
    bool playing = false;
    bool log_player_active() override { return playing; }
  } log_player;
  testsupport::plugged<live_link> plug(device_links().live, log_player);
  auto* d = list.device(6);
  auto* partner = list.device(9);
  d->rows.ultrasonic_frequency->set_value(31000);
  d->rows.address_of_paired_rovik->set_value(9);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.custom) {
      d->set_custom_colour(0x123456);
    } else {
      // The first row leaves a custom colour on the shared record, and it would win in every later
      // row if it stayed.
      d->clear_custom_colour();
    }
    d->rows.external_device_control->set_value(c.ext_control);
    d->rows.pairing_mode->set_value(c.pairing);
    d->rows.location_against_center->set_value(c.location);
    partner->rows.external_device_control->set_value(c.partner_ext_control);
    d->pairing_fault = c.fault;
    d->ia_flag = c.ia;
    log_player.playing = c.playback;
    EXPECT_EQ(d->map_marker_colour(), c.expected);
  }
}

TEST_F(device_appearance, a_pair_partner_outside_the_list_gives_no_pair_colour) {
  auto* d = list.device(6);
  d->rows.pairing_mode->set_value(1);
  d->rows.address_of_paired_rovik->set_value(255);  // no record at this address
  d->rows.ultrasonic_frequency->set_value(31000);
  EXPECT_EQ(d->map_marker_colour(), kFreq31k);
  trobot_vodudoduz_parameters alone(6);  // no list at all
  alone.rows = d->rows;
  EXPECT_EQ(alone.map_marker_colour(), kFreq31k);
}

TEST_F(device_appearance, custom_colour_and_name_are_saved_only_when_they_change) {
  auto* d = list.device(6);
  d->set_custom_colour(kDeviceDefaultColour);  // what the slot holds already
  // Choosing the default colour still counts as a custom choice: the flag goes up although the
  // value, and so the file, does not change.
  EXPECT_TRUE(d->custom_colour_set);
  EXPECT_FALSE(settings_written());

  d->set_custom_colour(0x123456);
  ASSERT_TRUE(settings_written());
  EXPECT_EQ(gparams().rovik_settings[6].colour, 0x123456);
  // The file holds the colour as a decimal number: 0x123456 is looked for as 1193046.
  EXPECT_NE(settings_text().find(std::to_string(0x123456)), std::string::npos);
  std::filesystem::remove(global_params_path());
  d->set_custom_colour(0x123456);
  EXPECT_FALSE(settings_written());

  d->set_device_name("");  // equal to the slot's empty name
  EXPECT_FALSE(settings_written());
  d->set_device_name("north wall");
  EXPECT_TRUE(settings_written());
  EXPECT_EQ(gparams().rovik_settings[6].name, "north wall");
  std::filesystem::remove(global_params_path());
  d->set_device_name("north wall");
  EXPECT_FALSE(settings_written());
}

TEST_F(device_appearance, a_device_name_keeps_at_most_255_characters) {
  struct name_case {
    const char* name;
    std::string text;
    std::string kept;
  };
  const std::string a255(255, 'a');
  std::string umlauts;
  // 300 characters take 600 bytes and the kept 255 take 510. A cut at 255 bytes would leave 127
  // whole characters and half of one more.
  for (int i = 0; i < 300; ++i) umlauts += "\xC3\xA4";  // two bytes each
  std::string umlauts255;
  for (int i = 0; i < 255; ++i) umlauts255 += "\xC3\xA4";
  const name_case cases[] = {
      {"exactly 255", a255, a255},
      {"longer", a255 + "bcd", a255},
      {"multi-byte characters are counted, not split", umlauts, umlauts255},
  };
  auto* d = list.device(6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d->set_device_name(c.text);
    EXPECT_EQ(d->device_name, c.kept);
    EXPECT_EQ(gparams().rovik_settings[6].name, c.kept);
  }
}

// A write needs a changed colour or a slot not yet loaded: the first call saves on the second
// ground, the repeat on neither, and 0x00AA00 on the first.
TEST_F(device_appearance, the_robot_colour_marks_its_slot_loaded) {
  auto* d = list.device(6);
  d->set_robot_colour(kDeviceDefaultColour);  // same colour, but the slot was never loaded
  EXPECT_TRUE(gparams().robot_settings[6].loaded);
  EXPECT_TRUE(settings_written());
  std::filesystem::remove(global_params_path());
  d->set_robot_colour(kDeviceDefaultColour);
  EXPECT_FALSE(settings_written());
  d->set_robot_colour(0x00AA00);
  EXPECT_TRUE(settings_written());
  EXPECT_EQ(gparams().robot_settings[6].colour, 0x00AA00);
  EXPECT_EQ(d->robot_colour(), 0x00AA00u);
}

TEST_F(device_appearance, show_on_map_reaches_the_slot_and_the_address_table_only_on_a_change) {
  struct map_flags : map_view_stand_in {
    std::vector<std::pair<int32_t, bool>> told;
    void show_on_map_flag(int32_t address, bool shown) override { told.emplace_back(address, shown); }
  } map;
  testsupport::plugged<map_view_link> plug(device_links().map_view, map);
  auto& told = map.told;
  auto* d = list.device(6);
  d->set_show_on_map(true);  // already shown
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(settings_written());

  d->set_show_on_map(false);
  EXPECT_FALSE(d->track_visible);
  EXPECT_FALSE(gparams().rovik_settings[6].track_visible);
  EXPECT_TRUE(settings_written());
  // The extra parentheses keep the commas of the template arguments from being read as separators
  // of macro arguments.
  EXPECT_EQ(told, (std::vector<std::pair<int32_t, bool>>{{6, false}}));
  std::filesystem::remove(global_params_path());
  d->set_show_on_map(false);
  EXPECT_FALSE(settings_written());
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(device_appearance, transmit_receive_direction_by_type) {
  struct direction_case {
    const char* name;
    uint8_t type, variant;
    bool switchable;
    int32_t mode_when_set_to_receive;
  };
  const direction_case cases[] = {
      {"Tisk-TX of the newer family: never switches", 36, 1, false, 0},
      {"Tisk-TX", 36, 0, false, 0},
      {"lumetor beacon follows its direction mode", 42, 0, true, 1},
      {"lumetor rovik", 57, 0, true, 1},
      {"Tisk-RX receives", 32, 0, false, 1},
      {"gravik RX receives", 41, 0, false, 1},
      {"older beacon transmits", 22, 0, false, 0},
  };
  trobot_vodudoduz_parameters d(6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d.type_code = c.type;
    d.variant = c.variant;
    d.beacon_direction_mode = 1;
    EXPECT_EQ(d.is_tx_switchable(), c.switchable);
    EXPECT_EQ(d.beacon_rx_tx_mode(), c.mode_when_set_to_receive);
    d.beacon_direction_mode = 0;
    // Type 42 gives 1 and then 0 as the mode changes, while type 32 gives 1 both times and type 22
    // gives 0 both times.
    EXPECT_EQ(d.beacon_rx_tx_mode(), c.switchable ? 0 : c.mode_when_set_to_receive);
  }
}

TEST_F(device_appearance, pen_draw_mode) {
  struct draw_case {
    const char* name;
    int32_t pen_mode;
    bool window, left, right;
    uint8_t expected;
  };
  // Left held gives 0, right held 2, neither 1. The last row holds the left button with no main
  // window and still gets 1, so the buttons count only once the window exists.
  const draw_case cases[] = {
      {"by orientation: the device's draw byte", 0, true, true, false, 7},
      {"by mouse, left held", 1, true, true, true, 0},
      {"by mouse, right held", 1, true, false, true, 2},
      {"by mouse, no button", 1, true, false, false, 1},
      {"by mouse before the main window exists", 1, false, true, false, 1},
  };
  struct desktop : shell_link {
    bool window = false, left = false, right = false;
    bool main_window_exists() override { return window; }
    bool left_mouse_held() override { return left; }
    bool right_mouse_held() override { return right; }
  } shell;
  testsupport::plugged<shell_link> plug(device_links().shell, shell);
  trobot_vodudoduz_parameters d(6);
  d.draw_byte = 7;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d.rows.virtual_pen_mode_selection->set_value(c.pen_mode);
    shell.window = c.window;
    shell.left = c.left;
    shell.right = c.right;
    EXPECT_EQ(d.imu_draw_mode(), c.expected);
  }
}

TEST_F(device_appearance, sensors_pairing_control_and_calibration_predicates) {
  trobot_vodudoduz_parameters d(6);
  // Beacons HW v2.7 report missing sensors in their state data, others by the IMU type.
  d.type_code = 30;
  // Type 30 goes by this flag even though the IMU type is 2. For type 42 the flag stays set but is
  // ignored: IMU type 2 counts as present, and 0 means both sensors are missing.
  d.accel_fail = true;
  d.rows.imu_type->set_value(2);
  EXPECT_TRUE(d.accel_magnetometer_missing());
  EXPECT_FALSE(d.gyroscope_missing());
  d.type_code = 42;
  EXPECT_FALSE(d.accel_magnetometer_missing());
  d.rows.imu_type->set_value(0);
  EXPECT_TRUE(d.accel_magnetometer_missing());
  EXPECT_TRUE(d.gyroscope_missing());

  d.rows.device_address->set_value(6);
  d.rows.address_of_paired_rovik->set_value(6);
  EXPECT_FALSE(d.paired_address_is_own());  // not paired
  d.rows.pairing_mode->set_value(1);
  EXPECT_TRUE(d.paired_address_is_own());
  d.rows.address_of_paired_rovik->set_value(7);
  EXPECT_FALSE(d.paired_address_is_own());

  d.type_code = 43;  // a rovik
  EXPECT_FALSE(d.is_robot_or_ext_controlled_rovik());
  d.rows.external_device_control->set_value(2);  // worker
  EXPECT_FALSE(d.is_robot_or_ext_controlled_rovik());
  d.rows.external_device_control->set_value(1);
  EXPECT_TRUE(d.is_robot_or_ext_controlled_rovik());

  EXPECT_FALSE(d.selfcal_flag_set());  // 4000 until the first answer
  EXPECT_EQ(d.selfcal_value(), 4000);
  // The top bit is the flag and the bits below it the value: 0x8000 | 1234 is 0x84D2, which reads
  // back as set and 1234. The initial 4000 is 0x0FA0, with the top bit clear.
  d.selfcal_word = 0x8000 | 1234;
  EXPECT_TRUE(d.selfcal_flag_set());
  EXPECT_EQ(d.selfcal_value(), 1234);

  d.nailed_to_floorplan = true;
  EXPECT_FALSE(d.is_nailed_to_floorplan());  // no floor plan shown
  struct floor_plan : map_view_stand_in {
    bool floor_plan_shown() override { return true; }
  } map;
  // The record's own flag was set before, so plugging in a map that shows a floor plan is what
  // turns the answer; both are needed.
  testsupport::plugged<map_view_link> plug(device_links().map_view, map);
  EXPECT_TRUE(d.is_nailed_to_floorplan());

  d.type_code = 24;
  d.rows.rssi->set_value(-70);
  EXPECT_TRUE(d.rssi_is_weak());
}

TEST_F(device_appearance, why_the_radio_block_has_not_come_back) {
  const std::string control_missing =
      "the control-parameters read has not come back yet, so the radio-settings read is not being requested at all";
  const std::string not_answering =
      "the radio register block is being re-requested every pass and the device is not answering it";
  struct reason_case {
    const char* name;
    bool held, lost, control_read, fw_window;
    std::string text;
  };
  // The reasons take precedence in the order of the columns. The first row has everything set and
  // reports held polling, the second reports the lost link although the control parameters were
  // read, and after that control_read chooses between the last two texts. The open firmware window
  // merely adds a clause to the not-answering text.
  const reason_case cases[] = {
      {"polling held", true, true, true, true,
       "the Vodudoduz is not polling right now (firmware update / stream holds the link)"},
      {"lost", false, true, true, true, "no link to the device - the exchanges themselves are failing"},
      {"control read, device silent", false, false, true, false, not_answering},
      {"control read, firmware window open", false, false, true, true,
       not_answering +
           "; the firmware update window is open, which holds off the automatic USB port recovery"
           " - close that window to let the Vodudoduz re-open the port"},
      {"control not read", false, false, false, true, control_missing},
  };
  struct stream : live_stand_in {
    bool held = false;
    bool stream_or_playback_active() override { return held; }
  } live;
  struct lost_list : device_list_stand_in {
    const trobot_vodudoduz_parameters* lost = nullptr;
    bool device_is_lost(const trobot_vodudoduz_parameters* r) override { return r == lost; }
  } devices;
  testsupport::plugged<live_link> plug_live(device_links().live, live);
  testsupport::plugged<device_list_link> plug_list(device_links().device_list, devices);
  bool fw_window = false;
  // Registered once by reference, so each row only changes the local. The predicate must not be
  // asked after this function returns.
  fw_window_busy_register([&] { return fw_window; });
  auto* d = list.device(6);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    live.held = c.held;
    devices.lost = c.lost ? d : nullptr;
    fw_window = c.fw_window;
    d->control_read = c.control_read;
    EXPECT_EQ(d->radio_block_pending_reason(), c.text);
  }
}

}  // namespace
