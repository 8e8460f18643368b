/*
 * Drives the apply of Default settings that follows a firmware update, one second of fake time per
 * tick. A test arms it for a CPU id; each tick then runs post_update_default_check, which asks
 * fake_devices about the unit and calls back to act, show messages and write traces. The fake
 * records these calls, and tests change its unit between ticks to play a sleeping, restarting or
 * confirmed device. The apply's state lives outside the fixture, so it is reset before and after
 * each test.
 */
#include "firmware/fw_post_update_defaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "firmware/fw_post_update_defaults_links.h"
#include "support/fake_clock.h"

namespace {

using namespace vz;

// Colours carry red in the lowest byte and blue in the highest of the three.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kBlue = 0xFF0000;

struct posted {
  std::string text;
  uint32_t colour;
};

// One device of the list, and what the apply did to it.
struct fake_devices : post_update_default_links {
  pud_device unit;
  bool modem_at_default = false;
  bool rearm_on_action = false;  // the Default uploads a defaults file, which re-arms
  std::vector<int> action_ticks;
  // Taken at the moment of the action, because the mark is cleared once the apply ends.
  std::vector<bool> keep_radio_at_action;
  std::vector<posted> messages;
  std::vector<std::string> traces;
  int rereads = 0;
  int tick = 0;

  fake_devices() {
    unit.present = unit.active = true;
    unit.cpu_id = "A1B2C3";
    unit.display_name = "Beacon12";
    unit.beacon = true;
    unit.class_name = "trobot_vodudoduz_parameters";
    unit.type_code = 31;
  }
  pud_device device(const std::string& cpu) override {
    // Both spellings of the usual id find the unit, as does whatever id a test gives it; another
    // id gets a record with default fields.
    return cpu == "A1B2C3" || cpu == "a1b2c3" || cpu == unit.cpu_id ? unit : pud_device{};
  }
  bool device0_at_default() override { return modem_at_default; }
  void default_action(const std::string& cpu) override {
    action_ticks.push_back(tick);
    keep_radio_at_action.push_back(post_update_default_keep_radio());
    // The re-arm arrives from inside the action, while the check that called it is still running.
    if (rearm_on_action) post_update_default_rearm(cpu);
  }
  void reread_radio(const std::string&) override { ++rereads; }
  void message(const std::string& text, uint32_t colour) override { messages.push_back({text, colour}); }
  void trace(const std::string& text) override { traces.push_back(text); }

  // n ticks of timer 1, a second each.
  void run(testsupport::fake_clock& clock, int n) {
    for (int i = 0; i < n; ++i) {
      // The count goes up before the check, so the first check after an arming at tick 0 is tick
      // 1.
      ++tick;
      clock.advance(1);
      post_update_default_check();
    }
  }
  int count_traces(const std::string& text) const {
    int n = 0;
    for (const auto& t : traces) n += t == "apply_monitor: " + text;
    return n;
  }
};

class post_update_defaults_test : public ::testing::Test {
 protected:
  void SetUp() override {
    set_global_params_defaults();
    post_update_default_reset();
    post_update_default_link() = &devices;
  }
  void TearDown() override {
    // The link points at a member of this fixture, so it is taken back before the fixture goes.
    reset_post_update_default_link();
    post_update_default_reset();
    set_global_params_defaults();
  }
  testsupport::fake_clock clock;
  fake_devices devices;
};

TEST_F(post_update_defaults_test, attempts_back_off_and_a_uploaded_default_comes_every_second_tick) {
  gparams().default_apply_max_attempts = 0;  // no limit
  post_update_default_schedule("A1B2C3");
  EXPECT_TRUE(post_update_default_active_for("a1b2c3"));
  EXPECT_EQ(devices.messages.at(0).text, "Applying \"Default\" to Beacon12 ...");
  EXPECT_EQ(devices.messages.at(0).colour, 0x0060C0u);
  devices.run(clock, 520);
  // The gap doubles from 2 to 128 ticks and stays there: 1 + 2 = 3, 3 + 4 = 7, up to 127 + 128 =
  // 255, then 383 and 511. At that pace the next attempt would come at 639, after the 520 ticks
  // run here.
  EXPECT_EQ(devices.action_ticks, (std::vector<int>{1, 3, 7, 15, 31, 63, 127, 255, 383, 511}));
  EXPECT_TRUE(post_update_default_active_for("A1B2C3"));

  post_update_default_cancel();
  EXPECT_FALSE(post_update_default_active_for("A1B2C3"));
  devices.action_ticks.clear();
  devices.tick = 0;
  devices.rearm_on_action = true;
  post_update_default_schedule("A1B2C3");
  devices.run(clock, 12);
  // Each re-arm puts the back-off at its start again, so the gap stays at 2 and 12 ticks bring six
  // attempts.
  EXPECT_EQ(devices.action_ticks, (std::vector<int>{1, 3, 5, 7, 9, 11}));
  // The re-arm keeps the count for the same unit.
  EXPECT_EQ(post_update_default_state().applies, 6);
}

TEST_F(post_update_defaults_test, gives_up_after_the_limit_with_a_red_message) {
  post_update_default_schedule("A1B2C3");
  devices.run(clock, 300);
  // The default limit is five. The attempts fall on ticks 1, 3, 7, 15 and 31, and 300 ticks run
  // well past tick 63, where a sixth would be due.
  EXPECT_EQ(devices.action_ticks.size(), 5u);
  EXPECT_EQ(devices.keep_radio_at_action, std::vector<bool>(5, true));
  EXPECT_FALSE(post_update_default_active_for("A1B2C3"));
  // The mark goes with the apply: a Default sent by hand later keeps no radio by it.
  EXPECT_FALSE(post_update_default_keep_radio());
  EXPECT_EQ(devices.count_traces("cpu A1B2C3 - GIVEN UP after 5 applies"), 1);
  EXPECT_EQ(devices.messages.back().text,
            "\"Default\" NOT applied to Beacon12 after 5 attempts - press Default on the device");
  EXPECT_EQ(devices.messages.back().colour, kRed);
  // The end stays readable (the firmware window shows it as the run's failure) until the
  // next arming.
  EXPECT_EQ(post_update_default_state().failure, devices.messages.back().text);
  post_update_default_schedule("A1B2C3");
  EXPECT_EQ(post_update_default_state().failure, "");
}

// An id that names no unit (a device that had not told its id yet shows all zeros) is never
// armed: the apply would go to any device that shows no id either, the modem among them.
TEST_F(post_update_defaults_test, an_id_that_names_no_unit_is_refused_and_told) {
  devices.unit.cpu_id = "000000";  // a device (the modem) that shows no id either
  for (const std::string id : {"000000", "", "00000G"}) {
    SCOPED_TRACE("id \"" + id + "\"");
    devices.messages.clear();
    post_update_default_schedule_ex(id, true);
    EXPECT_FALSE(post_update_default_state().active);
    devices.run(clock, 40);
    EXPECT_TRUE(devices.action_ticks.empty());
    // The refusal comes at the arming. Forty more ticks add no second message, so the 30 s
    // reminder does not run for an apply that was not armed.
    ASSERT_EQ(devices.messages.size(), 1u);
    EXPECT_EQ(devices.messages[0].text,
              "\"Default\" NOT applied: the updated device's CPU id is not known - press Default on the device");
    EXPECT_EQ(devices.messages[0].colour, kRed);
    EXPECT_EQ(post_update_default_state().failure, devices.messages[0].text);
  }
}

// The device restarts after the Default and comes back with default settings.
TEST_F(post_update_defaults_test, the_device_coming_back_at_default_ends_the_apply) {
  post_update_default_schedule("A1B2C3");
  devices.run(clock, 1);
  ASSERT_EQ(devices.action_ticks.size(), 1u);
  // Still there and at default, but it never went away: no confirmation by the -d rule.
  devices.unit.settings_default_state = 1;
  devices.run(clock, 1);
  EXPECT_TRUE(post_update_default_active_for("A1B2C3"));
  // It restarts: gone for a while, then back at default.
  devices.unit.active = false;
  devices.unit.settings_default_state = 0;
  devices.run(clock, 4);
  EXPECT_EQ(devices.count_traces("cpu A1B2C3 - device is NOT ACTIVE"), 1);  // once per change
  devices.unit.active = true;
  devices.unit.settings_default_state = 1;
  // Default state alone was not enough; having been away since the action makes it count. A second
  // attempt fell due at tick 3 while the unit was gone, and at tick 7 the confirmation comes
  // first, so a single action remains.
  devices.run(clock, 1);
  EXPECT_FALSE(post_update_default_active_for("A1B2C3"));
  EXPECT_FALSE(post_update_default_keep_radio());
  EXPECT_EQ(devices.action_ticks.size(), 1u);
  EXPECT_EQ(devices.rereads, 1);
  EXPECT_EQ(devices.count_traces(
                "cpu A1B2C3 - restarted after the apply and reports -d itself: CONFIRMED by the device"),
            1);
  EXPECT_EQ(devices.messages.back().text, "\"Default\" was applied to Beacon12 (confirmed by the device: -d)");
  EXPECT_EQ(devices.messages.back().colour, kBlue);
}

TEST_F(post_update_defaults_test, without_the_device_word_only_the_write_confirms) {
  gparams().default_confirm_by_device_d = false;
  post_update_default_schedule("A1B2C3");
  devices.run(clock, 1);
  devices.unit.active = false;
  devices.run(clock, 2);
  devices.unit.active = true;
  devices.unit.settings_default_state = 1;
  // The same restart that confirmed the apply in the test above now leaves it open; only
  // post_update_default_confirm with this unit's id, in either letter case, ends it.
  devices.run(clock, 2);
  EXPECT_TRUE(post_update_default_active_for("A1B2C3"));
  post_update_default_confirm("B00000");  // another unit: nothing
  EXPECT_TRUE(post_update_default_active_for("A1B2C3"));
  post_update_default_confirm("a1b2c3");
  EXPECT_FALSE(post_update_default_active_for("A1B2C3"));
  EXPECT_EQ(devices.rereads, 1);
}

// What holds the attempt back, and the 30 s message that names it.
TEST_F(post_update_defaults_test, a_device_not_ready_delays_and_the_reason_is_shown_after_30_s) {
  struct hold_case {
    void (*set)(pud_device&);
    std::string trace;
  };
  const std::vector<hold_case> cases = {
      {[](pud_device& d) { d.present = false; }, "cpu A1B2C3 - NO ACTIVE DEVICE carries that CPU id: nothing to apply to"},
      {[](pud_device& d) { d.active = false; }, "cpu A1B2C3 - device is NOT ACTIVE"},
      {[](pud_device& d) { d.sleeping = true; }, "cpu A1B2C3 - device is SLEEPING"},
      {[](pud_device& d) { d.reads_pending = true; }, "cpu A1B2C3 - critical settings are still being READ"},
      {[](pud_device& d) { d.misc_queued = true; }, "cpu A1B2C3 - a misc command is already queued"},
  };
  for (const hold_case& c : cases) {
    fake_devices fresh;
    c.set(fresh.unit);
    post_update_default_link() = &fresh;
    post_update_default_schedule("A1B2C3");
    // 31 ticks go past the 30 s mark. The hold lasts the whole time but is traced once, and no
    // attempt is sent.
    fresh.run(clock, 31);
    EXPECT_TRUE(fresh.action_ticks.empty()) << c.trace;
    EXPECT_EQ(fresh.count_traces(c.trace), 1) << c.trace;
    // The message uses the display name only for a unit that is present and active, otherwise the
    // CPU id.
    const std::string label = fresh.unit.present && fresh.unit.active ? "Beacon12" : "cpu A1B2C3";
    ASSERT_FALSE(fresh.messages.empty());
    EXPECT_EQ(fresh.messages.back().text, "\"Default\" NOT applied yet to " + label + ": " + c.trace + " (still trying)");
    EXPECT_EQ(fresh.messages.back().colour, kRed);
  }
  // Each fresh is destroyed at the end of its turn, so the link must get a living object again.
  post_update_default_link() = &devices;
}

TEST_F(post_update_defaults_test, hanging_reads_are_passed_only_by_a_full_apply_after_20_s) {
  devices.unit.reads_pending = true;
  post_update_default_schedule_ex("A1B2C3", true);
  devices.run(clock, 20);
  EXPECT_TRUE(devices.action_ticks.empty());
  // Tick 20 is exactly 20 s and still waits; tick 21 is past it. The true given at the arming asks
  // for a full apply, which does not need the pending reads and does not keep the radio settings.
  devices.run(clock, 1);
  EXPECT_EQ(devices.action_ticks, std::vector<int>{21});
  EXPECT_EQ(devices.count_traces("cpu A1B2C3 - read stuck > 20 s, FULL apply needs no prior read - PROCEEDING"), 1);
  EXPECT_FALSE(devices.keep_radio_at_action.at(0));
}

TEST_F(post_update_defaults_test, rearming_keeps_the_count_for_the_same_unit_only) {
  post_update_default_schedule_ex("A1B2C3", true);
  devices.run(clock, 3);
  devices.unit.active = false;
  devices.run(clock, 1);
  // Attempts at ticks 1 and 3 make two; the unit then goes inactive at tick 4.
  ASSERT_EQ(post_update_default_state().applies, 2);
  ASSERT_TRUE(post_update_default_state().went_inactive);
  // For the same id, letter case aside, the count, the absence and the full radio choice carry
  // over while the back-off returns to 1. Keeping the count lets an attempt limit hold across
  // re-arms; another id starts from nothing.
  post_update_default_rearm("a1b2c3");
  EXPECT_EQ(post_update_default_state().applies, 2);
  EXPECT_TRUE(post_update_default_state().went_inactive);
  EXPECT_TRUE(post_update_default_state().full_radio_carried);
  EXPECT_EQ(post_update_default_state().backoff, 1);
  EXPECT_EQ(devices.count_traces("RE-ARMED for cpu a1b2c3 (full_radio carried over = True)"), 1);
  post_update_default_rearm("D4E5F6");
  EXPECT_EQ(post_update_default_state().applies, 0);
  EXPECT_FALSE(post_update_default_state().went_inactive);
  EXPECT_FALSE(post_update_default_state().full_radio_carried);
  EXPECT_TRUE(post_update_default_active_for("D4E5F6"));
}

// Whether the Default leaves the radio settings as they are.
TEST_F(post_update_defaults_test, radio_settings_kept_or_included) {
  struct radio_case {
    const char* name;
    bool device0, beacon, modem, rovik, full_carried, full_request, modem_at_default, full_when_modem, full_roviks;
    bool keep_radio;
  };
  // The radio settings are kept unless the unit is device 0, full radio was carried or requested,
  // or the modem is at default and the unit is a beacon or rovik. That last reason can be switched
  // off: by default_full_when_modem_default for the beacon and by default_full_roviks for the
  // rovik. A modem behind keeps its radio even with the modem at default.
  const std::vector<radio_case> cases = {
      {"plain beacon", false, true, false, false, false, false, false, true, true, true},
      {"device 0", true, false, true, false, false, false, false, true, true, false},
      {"carried full radio", false, true, false, false, true, false, false, true, true, false},
      {"full radio request", false, true, false, false, false, true, false, true, true, false},
      {"beacon, modem at default", false, true, false, false, false, false, true, true, true, false},
      {"beacon, modem at default, setting off", false, true, false, false, false, false, true, false, true, true},
      {"modem behind, modem at default", false, false, true, false, false, false, true, true, true, true},
      {"rovik, modem at default", false, false, false, true, false, false, true, true, true, false},
      {"rovik, modem at default, roviks off", false, false, false, true, false, false, true, true, false, true},
  };
  for (const radio_case& c : cases) {
    fake_devices fresh;
    fresh.unit.device0 = c.device0;
    fresh.unit.beacon = c.beacon;
    fresh.unit.modem = c.modem;
    fresh.unit.rovik = c.rovik;
    fresh.modem_at_default = c.modem_at_default;
    gparams().default_full_when_modem_default = c.full_when_modem;
    gparams().default_full_roviks = c.full_roviks;
    post_update_default_link() = &fresh;
    // The request is given apart from the arming, so it is switched off again after the case to
    // keep it out of the next one.
    post_update_default_set_full_radio_request(c.full_request);
    post_update_default_schedule_ex("A1B2C3", c.full_carried);
    fresh.run(clock, 1);
    ASSERT_EQ(fresh.keep_radio_at_action.size(), 1u) << c.name;
    EXPECT_EQ(fresh.keep_radio_at_action[0], c.keep_radio) << c.name;
    post_update_default_set_full_radio_request(false);
  }
  post_update_default_link() = &devices;
  post_update_default_clear_keep_radio();
  EXPECT_FALSE(post_update_default_keep_radio());
}

TEST_F(post_update_defaults_test, a_device_neither_beacon_nor_modem_gets_one_attempt) {
  devices.unit.beacon = false;
  devices.unit.rovik = true;
  // With no limit a beacon would go on trying, at tick 3 next; this rovik stops after tick 1, and
  // the apply is closed rather than left waiting.
  gparams().default_apply_max_attempts = 0;
  post_update_default_schedule("A1B2C3");
  devices.run(clock, 50);
  EXPECT_EQ(devices.action_ticks, std::vector<int>{1});
  EXPECT_FALSE(post_update_default_active_for("A1B2C3"));
  EXPECT_EQ(devices.count_traces("APPLYING to Beacon12 (trobot_vodudoduz_parameters, rhu=False, type=31, usecase=0, "
                                 "cpu=A1B2C3, keep_radio_force=True)"),
            1);
}

}  // namespace
