// The record's one version answer: activation, what an unchanged answer leaves alone,
// the embedded computer's boot countdown, and the version read that goes through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/blocks/identification.h"
#include "devices/link_fakes.h"
#include "devices/links/device_links.h"
#include "devices/params/text_rows.h"
#include "devices/records/robots_list.h"
#include "tests/devices/records/identity_answer.h"
#include "support/fake_clock.h"

using namespace vz;

namespace {

using answer = testsupport::version_answer;
using testsupport::identity;

// The map window's lists as the record posts to them.
class message_capture : public map_view_stand_in {
 public:
  void info_message(const std::string& text, int, uint32_t colour) override { info.push_back({text, colour}); }
  void left_panel_message(const std::string& text, int, uint32_t colour) override { panel.push_back({text, colour}); }
  struct line {
    std::string text;
    uint32_t colour;
  };
  std::vector<line> info, panel;
};

}  // namespace

// The unit on the main port is activated by its version answer, whichever way it comes:
// nothing else makes device 0 present for the polling and the device bar.
TEST(version_answer, device0_is_activated_by_its_version_answer) {
  trobots_list list;
  trobot_vodudoduz_parameters& d0 = *list.device0();
  ASSERT_FALSE(d0.active);
  versions_and_id read{};
  read.fw_major = 8, read.fw_minor = 47, read.device_type = 48, read.hw_variant = 0x45;
  read.cpu_id[0] = 1;
  apply_version_answer(d0, read);
  EXPECT_TRUE(d0.active);
  EXPECT_TRUE(d0.version_known);
  EXPECT_EQ(d0.type_code, 48);
  EXPECT_TRUE(d0.version_requested_answered);  // the version read is not asked again
  EXPECT_EQ(list.selected_device(), &d0);     // nothing else selected: device 0 is shown

  d0.set_active(false);
  ASSERT_FALSE(d0.active);
  d0.apply_version_answer(identity(48), false, false);
  EXPECT_TRUE(d0.active);
}

// The version read activates a device without checking its use box: a unit is admitted
// by the operator or by the address-by-CPU rule, never by answering.
TEST(version_answer, the_version_read_leaves_the_use_box_alone) {
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(9);
  ASSERT_TRUE(d.use_checkbox);
  versions_and_id read{};
  read.fw_major = 8, read.fw_minor = 47, read.device_type = 42;
  apply_version_answer(d, read);
  EXPECT_TRUE(d.active);
  EXPECT_FALSE(d.use_checkbox->checked);
  EXPECT_EQ(d.use_box_writes, 0);
  // The routed list's activation does check it.
  trobot_vodudoduz_parameters& routed = *list.device(10);
  routed.apply_version_answer(identity(42), false, false);
  EXPECT_TRUE(routed.use_checkbox->checked);
}

TEST(version_answer, unreported_fields_and_sleeping_devices_keep_what_the_record_holds) {
  trobots_list list;
  trobot_vodudoduz_parameters& d = *list.device(5);
  d.apply_version_answer(identity(43, 0, 0x03), false, false);
  ASSERT_TRUE(d.ia_flag && d.channel_mask_capable);
  ASSERT_EQ(d.firmware_build, 1);

  answer no_build = identity(43, 0, -1);
  no_build.fw_build = -1;
  d.identification_pending = false;
  d.apply_version_answer(no_build, false, false);
  EXPECT_EQ(d.firmware_build, 1);
  EXPECT_EQ(d.hardware_code & 0xFF, 0x03);
  EXPECT_FALSE(d.identification_pending);  // nothing changed: the blocks are not asked again

  // Asleep, the hardware-code bits are not taken over.
  d.apply_version_answer(identity(43, 0, 0x00), true, false);
  EXPECT_TRUE(d.sleeping);
  EXPECT_TRUE(d.ia_flag && d.channel_mask_capable);

  // A robot record keeps its own sleeping flag.
  trobot_vodudoduz_parameters_robot& r = *list.robot(3);
  r.sleeping = false;
  r.apply_version_answer(identity(100), true, false);
  EXPECT_FALSE(r.sleeping);
}

// A hubrex whose embedded computer does not run is given a minute to boot, then
// reported missing; a later answer with it running re-arms the countdown.
TEST(version_answer, a_silent_embedded_computer_counts_down_a_minute_then_is_missing) {
  testsupport::fake_clock clock;
  message_capture messages;
  testsupport::plugged<map_view_link> plug(device_links().map_view, messages);
  trobots_list list;
  trobot_vodudoduz_parameters& d0 = *list.device0();
  answer silent = identity(46);
  silent.embedded_reported = true;  // both state bytes 0

  struct step {
    double advance;
    const char* info;   // empty: none
    const char* panel;  // empty: none
  };
  const step steps[] = {
      {0, "hubrex's embedded computer booting: 60", ""},
      {20.4, "hubrex's embedded computer booting: 40", ""},
      {39.0, "hubrex's embedded computer booting: 1", ""},
      {0.6, "", "hubrex's embedded computer not found"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.advance);
    clock.advance(s.advance);
    messages.info.clear();
    messages.panel.clear();
    d0.apply_version_answer(silent, false, false);
    EXPECT_TRUE(d0.embedded_absent);
    EXPECT_TRUE(d0.rows.high_level_software_version->no_data);
    if (*s.info) {
      ASSERT_EQ(messages.info.size(), 1u);
      EXPECT_EQ(messages.info[0].text, s.info);
      EXPECT_EQ(messages.info[0].colour, 0x1158B8u);
    } else {
      EXPECT_TRUE(messages.info.empty());
    }
    if (*s.panel) {
      ASSERT_EQ(messages.panel.size(), 1u);
      EXPECT_EQ(messages.panel[0].text, s.panel);
      EXPECT_EQ(messages.panel[0].colour, 0x0000FFu);
    } else {
      EXPECT_TRUE(messages.panel.empty());
    }
  }
  answer running = silent;
  running.embedded_major = 1;
  messages.info.clear();
  d0.apply_version_answer(running, false, false);
  EXPECT_FALSE(d0.embedded_absent);
  EXPECT_FALSE(d0.rows.high_level_software_version->no_data);
  clock.advance(10);
  d0.apply_version_answer(silent, false, false);
  ASSERT_EQ(messages.info.size(), 1u);
  EXPECT_EQ(messages.info[0].text, "hubrex's embedded computer booting: 50");
  // Another kind of device, or an answer that does not report the computer: no countdown.
  messages.info.clear();
  list.device(4)->apply_version_answer(identity(42), false, false);
  answer routed = identity(46);
  list.device(6)->apply_version_answer(routed, false, false);
  EXPECT_TRUE(messages.info.empty());
  EXPECT_FALSE(list.device(6)->embedded_absent);
}

TEST(version_answer, intermediate_firmware_is_reported_while_awake) {
  message_capture messages;
  testsupport::plugged<map_view_link> plug(device_links().map_view, messages);
  trobots_list list;
  list.device(12)->apply_version_answer(identity(42, 0, 0x80), true, false);
  EXPECT_TRUE(messages.panel.empty());
  list.device(12)->apply_version_answer(identity(42, 0, 0x80), false, false);
  ASSERT_EQ(messages.panel.size(), 1u);
  EXPECT_EQ(messages.panel[0].text, "Device with INTERMEDIATE firmware, flash the full firmware: address 12");
}

// Radio beacons, mobile beacons and odometers behind the modem are polled with the short
// telemetry read (they get no state read): their identity sets the flag, any other clears it.
TEST(version_answer, beacons_behind_the_modem_are_polled_with_the_short_telemetry) {
  trobots_list list;
  struct flag_case {
    int address;
    uint8_t type;
    bool polled;
  };
  for (const flag_case& c : {flag_case{3, 56, true}, flag_case{4, 43, true}, flag_case{5, 40, true},
                             flag_case{6, 48, false}, flag_case{0, 43, false}}) {
    SCOPED_TRACE(c.address);
    trobot_vodudoduz_parameters& d = c.address == 0 ? *list.device0() : *list.device(c.address);
    d.apply_version_answer(identity(c.type), false, false);
    EXPECT_EQ(d.short_telemetry, c.polled);
  }
  // A beacon whose address turns out to hold a modem stops being polled so.
  trobot_vodudoduz_parameters& d = *list.device(3);
  d.apply_version_answer(identity(48), false, false);
  EXPECT_FALSE(d.short_telemetry);
}
