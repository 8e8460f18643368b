// The robot control window's rules without widgets: the run state a status reports and the
// run button's face, the robot-state messages, and when the robot panels are held back.
#include <gtest/gtest.h>

#include "robots/control/robot_window_rules.h"
#include "support/fake_clock.h"
#include "tests/robots/control/robot_fakes.h"

using namespace vz;
using testsupport::fake_clock;
using testsupport::scripted_robot_devices;
using testsupport::scripted_robot_payload;

TEST(robot_window_rules, status_flags_give_the_run_state_and_the_button_face) {
  struct row {
    uint8_t flags;
    bool lidars;
    const char* caption;
    uint32_t colour;
  };
  const row rows[] = {
      {0x04, true, "Continue (lidars)", 1237741},
      {0x0C, false, "Continue", 1237741},  // paused wins over running
      {0x0C, true, "Continue", 1237741},   // the lidars only change a running robot
      {0x04, false, "Pause", 13489705},
      {0x00, false, "Run", 3144707},
      {0x00, true, "Run", 3144707},
      {0xF3, false, "Run", 3144707},  // neither bit 2 nor bit 3
  };
  for (const row& r : rows) {
    const run_button_face face = run_button_face_of(run_state_from_status(r.flags, r.lidars));
    EXPECT_STREQ(face.caption, r.caption) << int(r.flags) << " " << r.lidars;
    EXPECT_EQ(face.colour, r.colour) << int(r.flags);
  }
  EXPECT_STREQ(run_button_face_of(-1).caption, "Run");
  EXPECT_STREQ(run_button_face_of(7).caption, "Run");
}

TEST(robot_window_rules, tracking_text_names_the_untracked_beacons) {
  EXPECT_EQ(beacons_tracking_text(7, true, false), "Right rovik not tracking: n6");
  EXPECT_EQ(beacons_tracking_text(7, false, true), "Left rovik not tracking: n7");
  EXPECT_EQ(beacons_tracking_text(7, false, false), "Left and right rovik not tracking: n7 and n6");
  EXPECT_EQ(beacons_tracking_text(7, true, true), "");
}

TEST(robot_window_rules, reboot_and_tracking_messages_follow_the_handler) {
  fake_clock clock;
  scripted_robot_devices devices;
  scripted_robot_payload k2(payload_class::kubrel2);
  devices.payloads[7] = &k2;

  // Heard just now: neither silent nor rebooting, both beacons tracked.
  k2.last_status = clock.now();
  robot_state_report r = robot_state_of(7, devices);
  EXPECT_TRUE(r.robot_handler);
  EXPECT_FALSE(r.silent);
  EXPECT_FALSE(r.rebooting);
  EXPECT_EQ(r.tracking_text, "");

  // Reset 10 s ago and silent for 48 s: 12 s of the countdown left.
  k2.reset_time = clock.now() - 10;
  k2.last_status = clock.now() - 48;
  devices.untracked = {6};
  r = robot_state_of(7, devices);
  EXPECT_TRUE(r.silent);
  EXPECT_TRUE(r.rebooting);
  EXPECT_EQ(r.reboot_text, "Robot is rebooting: 12");
  EXPECT_EQ(r.tracking_text, "Right rovik not tracking: n6");

  // The countdown ran out: the robot is reported not booted.
  k2.last_status = clock.now() - 60.2;
  r = robot_state_of(7, devices);
  EXPECT_EQ(r.reboot_text, "Robot not booted. Check power.");
  EXPECT_EQ(devices.boot_marks, 1);  // never heard: its boot check is asked again
  // It answers and failed its boot check: the card is suspected.
  devices.awake = true;
  devices.exchange_age = 2;
  devices.boot_ok = false;
  EXPECT_EQ(robot_state_of(7, devices).reboot_text, "Robot not booted. Check microSD.");
  EXPECT_EQ(devices.boot_marks, 1);
  // Unheard for over 30 s: the boot check is asked again, and power is blamed.
  devices.exchange_age = 31;
  EXPECT_EQ(robot_state_of(7, devices).reboot_text, "Robot not booted. Check power.");
  EXPECT_EQ(devices.boot_marks, 2);
}

TEST(robot_window_rules, other_models_and_addresses_raise_no_tracking_or_microsd_text) {
  fake_clock clock;
  scripted_robot_devices devices;
  scripted_robot_payload q58(payload_class::q58);
  devices.payloads[7] = &q58;
  devices.untracked = {6, 7};
  devices.awake = true;
  devices.exchange_age = 1;
  devices.boot_ok = false;
  q58.reset_time = clock.now() - 1;
  q58.last_status = clock.now() - 61;
  const robot_state_report r = robot_state_of(7, devices);
  EXPECT_EQ(r.tracking_text, "");
  EXPECT_EQ(r.reboot_text, "Robot not booted. Check power.");
  // Addresses 0 and 255 and robots without a handler show nothing.
  devices.payloads[0] = &q58;
  devices.payloads[255] = &q58;
  EXPECT_FALSE(robot_state_of(0, devices).robot_handler);
  EXPECT_FALSE(robot_state_of(255, devices).robot_handler);
  EXPECT_FALSE(robot_state_of(8, devices).robot_handler);
}

TEST(robot_window_rules, panels_are_held_back_while_silent_rebooting_or_writing_firmware) {
  fake_clock clock;
  scripted_robot_devices devices;
  scripted_robot_payload p;
  devices.payloads[3] = &p;
  p.last_status = clock.now();
  EXPECT_FALSE(robot_panels_blocked(3, devices));
  EXPECT_FALSE(robot_panels_blocked(4, devices));  // no handler: nothing to ask
  clock.advance(5.5);
  EXPECT_TRUE(robot_panels_blocked(3, devices));
  p.last_status = clock.now();
  devices.firmware_writing = true;
  EXPECT_TRUE(robot_panels_blocked(3, devices));
  EXPECT_TRUE(robot_panels_blocked(4, devices));
}
