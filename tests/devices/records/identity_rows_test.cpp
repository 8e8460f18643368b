// The rows of a record's tree that show what the device is: versions, architecture with
// its warning, the calibrated amplifier limit, the ultrasonic frequency, the register-log
// switch, and the Wi-Fi group with its password.
#include <gtest/gtest.h>

#include <string>

#include "base/settings/global_params.h"
#include "base/state/build_profile.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/link_fakes.h"
#include "devices/links/device_events.h"
#include "devices/records/robots_list.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/devices/records/identity_answer.h"

using namespace vz;

namespace {

// The low byte of a colour is red, so this is yellow, used below for a choice that cannot be
// selected and for the clickable limit.
constexpr color_t kYellow = 0x00FFFF;

// Each test builds records from made-up version answers and reads the texts and colours of their
// rows. The grid is declared before the list that is attached to it, so it is destroyed after the
// list.
class identity_rows : public ::testing::Test {
 protected:
  identity_rows() {
    testsupport::ensure_string_table();
    list.attach_to_presenter(&grid);
  }
  // A record shown in the panel with the identity given.
  trobot_vodudoduz_parameters& device(int address, uint8_t type, int32_t hw_code = 0, uint8_t variant = 0) {
    // Mind the argument order: this helper takes hw_code before variant, while identity() takes
    // the variant first. device(5, 30, 0x81) therefore sets hw_code, and an RHU needs an explicit
    // 0 before its variant.
    trobot_vodudoduz_parameters& d = *list.device(address);
    d.apply_version_answer(testsupport::identity(type, variant, hw_code), false, false);
    list.set_selected_device(&d);
    return d;
  }
  // Lays the shown tree out so that each row has its grid row.
  void lay_out(trobot_vodudoduz_parameters& d) {
    // The root and its groups are expanded before the layout, since a row inside a collapsed group
    // is not shown and the tests address rows by their grid row.
    d.root->expanded = true;
    for (auto& slot : d.root->children)
      if (auto* g = dynamic_cast<tvodudoduz_parameters_group*>(slot.row)) g->expanded = true;
    d.root->layout(0, true);
  }
  testsupport::recording_grid grid;
  trobots_list list;
};

TEST_F(identity_rows, firmware_version_reads_the_identity) {
  // No version answer has been applied to this record, so the row has no identity to show.
  trobot_vodudoduz_parameters& fresh = *list.device(3);
  EXPECT_EQ(fresh.rows.firmware_version->value_text(), "not read yet");
  trobot_vodudoduz_parameters& beacon = device(4, 30);
  EXPECT_EQ(beacon.rows.firmware_version->value_text(), "v8.47.1 Beacon HW v2.7");
  // Type and firmware equal those of the beacon above, so both the "i" after the version and the
  // closing word come from hw_code 0x81.
  trobot_vodudoduz_parameters& intermediate = device(5, 30, 0x81);
  EXPECT_EQ(intermediate.rows.firmware_version->value_text(), "v8.47.1i Beacon HW v2.7 INTERMEDIATE");
  editor_setup editor;
  // begin_edit() is given the row's grid row, so the tree has to be laid out first.
  lay_out(beacon);
  beacon.rows.firmware_version->begin_edit(beacon.rows.firmware_version->grid_row, editor);
  EXPECT_EQ(editor.kind, editor_kind::none);
}

TEST_F(identity_rows, embedded_version_or_its_absence) {
  trobot_vodudoduz_parameters& hubrex = device(0, 46);
  tvodudoduz_parameters_version_rpi& row = *hubrex.rows.high_level_software_version;
  // The three different numbers show the format: the minor part is padded to two digits and the
  // build is not, so 2, 3, 4 reads v2.03.4.
  hubrex.embedded_major = 2, hubrex.embedded_minor = 3, hubrex.embedded_build = 4;
  row.clear_no_data();
  EXPECT_EQ(row.value_text(), "v2.03.4");
  // The version fields still hold 2, 3 and 4, so the missing-data mark takes precedence over
  // stored numbers.
  row.set_no_data();
  EXPECT_EQ(row.value_text(), "Embedded computer not found");
  lay_out(hubrex);
  row.set_visible(true);
  // Laid out again because the row has only now been made visible, and the colour query below
  // needs its current grid row.
  lay_out(hubrex);
  color_t background = 0, font = 0;
  ASSERT_TRUE(row.colours(row.grid_row, background, font));
  EXPECT_EQ(font, 0xFFFFFFu) << "white on grey while nothing answers";
}

// The architecture row against the device's firmware: which choices turn the row yellow
// with " (can't select)", and the MF NIA choice the system check has not confirmed yet.
TEST_F(identity_rows, architecture_warns_when_the_choice_does_not_fit_the_firmware) {
  struct arch_case {
    const char* name;
    uint8_t type;
    int32_t hw_code;  // bit 0: IA firmware
    int32_t index;
    bool operator_choice;
    bool refused;
    color_t background;
    bool warned;
  };
  constexpr uint8_t kModem = 48, kHubrex = 46;
  // Index 0 is NIA, 1 is IA and 2 is MF NIA. With hw_code 0, index 1 warns; with hw_code 1,
  // indexes 0 and 2 warn. On NIA firmware, MF NIA warns only when refused, and a refusal outweighs
  // the queued colour of an operator's choice.
  const arch_case cases[] = {
      {"NIA firmware, NIA", kModem, 0, 0, false, false, kRowGrey, false},
      {"NIA firmware, IA", kModem, 0, 1, false, false, kYellow, true},
      {"IA firmware, IA", kModem, 1, 1, false, false, kRowGrey, false},
      {"IA firmware, NIA", kModem, 1, 0, false, false, kYellow, true},
      {"IA firmware, MF NIA", kModem, 1, 2, false, false, kYellow, true},
      {"a hubrex is never warned", kHubrex, 0, 1, false, false, kRowGrey, false},
      {"MF NIA refused", kModem, 0, 2, false, true, kYellow, true},
      {"MF NIA chosen, not confirmed", kModem, 0, 2, true, false, kRowQueued, false},
      {"MF NIA chosen and refused", kModem, 0, 2, true, true, kYellow, true},
  };
  for (const arch_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new list for each case, so that neither the modified mark nor the refusal of one case
    // reaches the next.
    trobots_list fresh(&grid);
    trobot_vodudoduz_parameters& d = *fresh.device(0);
    d.apply_version_answer(testsupport::identity(c.type, 0, c.hw_code), false, false);
    fresh.set_selected_device(&d);
    tvodudoduz_parameters_architecture& row = *d.rows.architecture;
    row.read_only = true;  // a steady grey to tell the warning from
    row.set_value(c.index);
    row.clear_no_data();
    // Marks the value as the operator's own choice. Without it the row would show its read-only
    // grey instead of the queued colour.
    if (c.operator_choice) row.set_modified_as(true, true);
    row.mf_nia_refused = c.refused;
    d.root->layout(0, true);
    color_t background = 0, font = 0;
    ASSERT_TRUE(row.colours(row.grid_row, background, font));
    EXPECT_EQ(background, c.background);
    EXPECT_EQ(row.warning_shown, c.warned);
    // The warning is appended to the entry's own caption, so the chosen name stays readable.
    const std::string entry = row.values->caption(c.index);
    EXPECT_EQ(row.value_text(), c.warned ? entry + " (can't select)" : entry);
  }
}

TEST_F(identity_rows, an_rhu_shows_the_systems_last_architecture) {
  global_params& p = gparams();
  // The parameters are global, so a full copy is kept and restored at the end.
  const global_params saved = p;
  p.rhu_arch_system = true;
  p.system_architecture_last = 2;
  trobot_vodudoduz_parameters& rhu = device(0, 48, 0, 0x20);  // variant 2x: an RHU
  // The device's own value is NIA, while the system's last one is MF NIA. The row shows the
  // system's value only while the switch is on, and its own value is still there when the switch
  // goes off.
  rhu.rows.architecture->set_value(0);
  rhu.rows.architecture->clear_no_data();
  EXPECT_EQ(rhu.rows.architecture->value_text(), "MF NIA");
  p.rhu_arch_system = false;
  EXPECT_EQ(rhu.rows.architecture->value_text(), "NIA");
  p = saved;
}

// The calibrated limit comes from the device only: no editor; a click opens the
// self-calibration window unless the row is read-only.
TEST_F(identity_rows, amplifier_limit_opens_the_calibration_window) {
  struct window {
    std::vector<int> opened;
  } calibration;
  // The listener writes into the calibration record by reference, so it is declared later and goes
  // out of scope first.
  scoped_listener asked(device_events().selfcal_window_asked, "self-calibration",
                        [&](const trobot_vodudoduz_parameters& d, int32_t mode) {
                          // Packs address and mode into one number: device 6 with mode 0 gives 60.
                          calibration.opened.push_back(d.radio_address * 10 + mode);
                        });
  trobot_vodudoduz_parameters& d = device(6, 42);
  tvodudoduz_parameters_amplifier_limit& row = *d.rows.amplifier_limitation_calibrated;
  EXPECT_EQ(row.value_text(), "No data");
  row.set_limit(1234);
  EXPECT_EQ(row.value_text(), "1234");
  row.set_visible(true);
  // Clears the states that could block a click or change the colour, so that read_only alone makes
  // the difference further down.
  row.not_applicable = row.reserved = row.read_only = false;
  lay_out(d);
  // Stops the test if the row was not laid out, since the calls below all need a valid grid row.
  ASSERT_GE(row.grid_row, 0);
  editor_setup editor;
  row.begin_edit(row.grid_row, editor);
  EXPECT_EQ(editor.kind, editor_kind::none);
  color_t background = 0, font = 0;
  ASSERT_TRUE(row.colours(row.grid_row, background, font));
  EXPECT_EQ(background, kYellow);
  bool relayout = false;
  EXPECT_TRUE(row.click(1, row.grid_row, relayout));
  EXPECT_EQ(calibration.opened, std::vector<int>{60});
  row.read_only = true;
  // The count stays at one after this click, so a read-only row sends no further request; its
  // yellow gives way to the button face colour.
  row.click(1, row.grid_row, relayout);
  EXPECT_EQ(calibration.opened.size(), 1u);
  ASSERT_TRUE(row.colours(row.grid_row, background, font));
  EXPECT_EQ(background, kSysColourBtnFace);
}

TEST_F(identity_rows, ultrasonic_frequency_is_tinted_and_warns) {
  // A reference to the live switch, not a copy: assigning to it changes what the row sees at its
  // next colour query, and the last line puts the old value back.
  bool& caution = current_profile().feature_switch[0];
  const bool saved = caution;
  caution = true;
  trobot_vodudoduz_parameters& d = device(6, 42);
  tvodudoduz_parameter_usound_frequency& row = *d.rows.ultrasonic_frequency;
  row.set_value(31000);
  row.clear_no_data();
  row.set_visible(true);
  row.read_only = row.not_applicable = row.reserved = false;
  lay_out(d);
  color_t background = 0, font = 0;
  ASSERT_TRUE(row.colours(row.grid_row, background, font));
  EXPECT_EQ(background, 0xF4F4F4u) << "grey blended into white at 0.7";
  EXPECT_NE(row.hint().find("attribute of beacon hardware"), std::string::npos);
  row.read_only = true;
  ASSERT_TRUE(row.colours(row.grid_row, background, font));
  // The caution is still on here, so it is the read-only state that removes the tint.
  EXPECT_EQ(background, kRowGrey) << "only the white cell is tinted";
  caution = false;
  row.read_only = false;
  ASSERT_TRUE(row.colours(row.grid_row, background, font));
  EXPECT_EQ(background, kRowEditable) << "no caution, no tint";
  caution = saved;
}

TEST_F(identity_rows, switching_the_register_log_off_closes_it) {
  struct log : live_stand_in {
    void debug_regs_log_close() override { ++closed; }
    int closed = 0;
  } live;
  testsupport::plugged<live_link> plug(device_links().live, live);
  // Built after the link is plugged in, so the close request from the row reaches the fake above.
  trobot_vodudoduz_parameters& d = device(6, 42);
  d.rows.save_debug_regs_log->set_enabled(true);
  // Switching the log on must not close anything; the single close expected below belongs to
  // switching it off.
  EXPECT_EQ(live.closed, 0);
  d.rows.save_debug_regs_log->set_enabled(false);
  EXPECT_EQ(live.closed, 1);
}

// The group shows the device's Wi-Fi state in green while the stream reports one.
TEST_F(identity_rows, wifi_group_shows_the_reported_state) {
  trobot_vodudoduz_parameters& d = device(0, 46);
  tvodudoduz_parameters_group_wifi_udp& group = *d.rows.wifi_udp;
  lay_out(d);
  group.expanded = false;
  // Taken while the group is collapsed and has no summary. The text depends on the expanded state,
  // so the group is collapsed again before the comparison at the end.
  const std::string plain = group.value_text();
  color_t background = 0, font = 0;
  ASSERT_TRUE(group.colours(group.grid_row, background, font));
  EXPECT_EQ(background, kGroupHeader);
  group.set_summary("connected to lab, -61 dBm", true);
  // The summary follows the expansion mark: (+) for a collapsed group and (-) for an expanded one.
  EXPECT_EQ(group.value_text(), "(+) connected to lab, -61 dBm");
  group.expanded = true;
  EXPECT_EQ(group.value_text(), "(-) connected to lab, -61 dBm");
  ASSERT_TRUE(group.colours(group.grid_row, background, font));
  EXPECT_EQ(background, 0x00FF00u);
  group.not_applicable = true;
  // Not applicable outranks a reported state: the summary is still set but is not shown.
  EXPECT_EQ(group.value_text(), "n/a");
  group.not_applicable = false;
  group.set_summary(std::string(400, 'x'), true);
  // A longer summary is cut, here from 400 to 255 characters, and not refused.
  EXPECT_EQ(group.summary.size(), 255u);
  // An empty summary with the flag off brings back the group's ordinary text.
  group.set_summary("", false);
  group.expanded = false;
  EXPECT_EQ(group.value_text(), plain);
}

TEST_F(identity_rows, wifi_password_shows_only_while_asked_to) {
  trobot_vodudoduz_parameters& d = device(0, 46);
  tvodudoduz_parameter_wifi_pwd_masked_text& pwd = *d.rows.wifi_password;
  pwd.set_text("s3cret");
  // The mask has one asterisk per character, so it reveals the length: six here and three for the
  // loose row below.
  EXPECT_EQ(pwd.value_text(), "******");
  d.rows.show_password->set_enabled(true);
  // The password row follows the switch at once, in both directions, without the text being set
  // again.
  EXPECT_EQ(pwd.value_text(), "s3cret");
  d.rows.show_password->set_enabled(false);
  EXPECT_EQ(pwd.value_text(), "******");
  // A password row that knows no "Show password" row never shows the text.
  tvodudoduz_parameter_wifi_pwd_masked_text loose(nullptr, nullptr, s_dbparam_wifi_password, 8);
  loose.set_text("abc");
  EXPECT_EQ(loose.value_text(), "***");
}

}  // namespace

namespace {

// Each "Profile" entry stands for its profile's band: the row keeps the band it selected
// (an entry without a profile keeps the last one) and the power captions follow.
TEST_F(identity_rows, the_profile_row_keeps_its_band_for_the_power_captions) {
  trobot_vodudoduz_parameters& d = device(6, 42);
  tvodudoduz_parameter_system_profile& profile = *d.rows.system_profile;
  tvodudoduz_parameter_patable& power = *d.radio_block.rows->patable;
  // A local table that the row only points to. The row belongs to the fixture's list and outlives
  // this test body, so its pointer is set back to the standard table in the last line.
  const tenumsvals two_profiles({"Office", "Lab"});
  profile.values = &two_profiles;
  profile.allowed.assign(2, 1);
  // The band of each entry by position: entry 0 selects band 2 and entry 1 selects band 3.
  profile.codes = {2, 3};
  profile.set_value(1);
  EXPECT_EQ(profile.band, 3);
  // The power row takes its captions from the selected band, although nothing was set on the power
  // row itself.
  EXPECT_EQ(power.values->caption(6), "-19 dBm");
  profile.set_value(0);
  EXPECT_EQ(profile.band, 2);
  EXPECT_EQ(power.values->caption(8), "-58 dBm");
  profile.codes.clear();  // no profiles: the band stays
  // Entry 1 meant band 3 before, but now it has no code, so band 2 from the previous selection
  // remains.
  profile.set_value(1);
  EXPECT_EQ(profile.band, 2);
  profile.values = &system_profile_values();
}

}  // namespace
