// Reset tracking, the clock-drift estimate and the RSSI-low detector, on a stepped clock.
#include <gtest/gtest.h>

#include <cmath>

#include "live/trackers/device_health.h"
#include "live/live_fixture.h"

using namespace vz;

namespace {

// Gives the tracker its answers from plain fields. A negative device0 means there is no device 0,
// and has_record starts false, so the uptime confirms nothing until a test sets it. The address
// passed to uptime() is ignored: each device gets the same values.
class fake_reset_devices : public reset_devices {
 public:
  bool device0_address(int32_t& address) override {
    address = device0;
    return device0 >= 0;
  }
  bool uptime(int32_t, bool, double& u, double& changed) override {
    u = uptime_s;
    changed = changed_s;
    return has_record;
  }
  void beep() override { ++beeps; }
  int32_t device0 = 1;
  bool has_record = false;
  double uptime_s = 0, changed_s = 0;
  int beeps = 0;
};

class reset_tracking_test : public livetest::live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    t.devices = &devices;
  }
  reset_tracker t;
  fake_reset_devices devices;
};

TEST_F(reset_tracking_test, a_frame_counter_that_starts_again_within_0_4_s_confirms_the_reset) {
  struct case_ {
    int32_t counter_after;
    bool confirmed;
  };
  // The frames are 400 ms apart with the reset 100 ms after the first. Both 10 and 500 are far
  // below 30000, but only 10 is low enough for a counter that started again in that time, so a
  // mere drop does not confirm.
  for (const case_ c : {case_{10, true}, case_{500, false}}) {
    SCOPED_TRACE(c.counter_after);
    t.reset();
    t.on_stream_frame(9, 30000);
    advance_ms(100);
    t.sent(9, "rovik 9", false);
    advance_ms(300);
    t.on_stream_frame(9, c.counter_after);
    EXPECT_EQ(t.active_slots(), c.confirmed ? 0 : 1);
    if (c.confirmed) {
      EXPECT_EQ(t.banner().text, "Reset rovik 9: done - the device restarted");
    }
  }
  EXPECT_EQ(journal.lines.front(), "RESET: Reset rovik 9: sent - waiting for the device to restart");
  // The count runs over both cases, since t.reset() clears the tracker and not the fake.
  EXPECT_EQ(devices.beeps, 2);
}

TEST_F(reset_tracking_test, without_evidence_the_reset_is_not_confirmed_after_the_timeout) {
  t.sent(9, "rovik 9", false);
  // Drops what sent() put on the map, so the message looked at below must come from check().
  map.messages.clear();
  // At exactly 20000 ms the slot still waits; one millisecond more ends it.
  advance_ms(20000);
  t.check();
  EXPECT_EQ(t.active_slots(), 1);
  ASSERT_FALSE(map.messages.empty());
  EXPECT_EQ(map.messages.back().text, "Reset rovik 9: sent - waiting for the device to restart");
  EXPECT_EQ(map.messages.back().colour, 0x0080FFu);  // orange as 0x00BBGGRR
  advance_ms(1);
  t.check();
  EXPECT_EQ(t.active_slots(), 0);
  ASSERT_GE(journal.lines.size(), 3u);
  // The fake has no record, so the line about the failed reset gives that as the reason the uptime
  // could not help.
  EXPECT_EQ(journal.lines[1], "RESET: rovik 9 unconfirmed (uptime check: no record of the device)");
  EXPECT_EQ(t.banner().text, "Reset rovik 9: NOT confirmed - the device did not restart within 20 s");
  EXPECT_EQ(t.banner().rgb, 0xFF0000u);
}

TEST_F(reset_tracking_test, each_kind_of_evidence_confirms_its_own_slots) {
  // Over radio and over USB the same device takes two slots.
  t.sent(9, "rovik 9", false);
  t.sent(9, "rovik 9 usb", true);
  EXPECT_EQ(t.active_slots(), 2);
  // Refreshed USB units are evidence for the USB slot only. The radio slot of the same device
  // stays until an event with its own address arrives; the event of device 8 does not touch it.
  t.on_usb_units_refreshed();
  EXPECT_EQ(t.active_slots(), 1);
  t.on_device_event(8);
  EXPECT_EQ(t.active_slots(), 1);
  t.on_device_event(9);
  EXPECT_EQ(t.active_slots(), 0);
  // The uptime row read after the reset and younger than the time since it.
  t.sent(9, "rovik 9", false);
  devices.has_record = true;
  devices.uptime_s = 3;
  // The row was read 1 s ago, so after the reset at both checks. Only the time since the reset
  // differs, 2000 ms and then 2500 ms.
  devices.changed_s = 1;
  advance_ms(2000);
  t.check();
  EXPECT_EQ(t.active_slots(), 1);  // not more than 2 s yet
  advance_ms(500);
  t.check();
  EXPECT_EQ(t.active_slots(), 0);
  // The RHU's uptime after a USB reset.
  t.sent(20, "rhu", true);
  advance_ms(4000);
  // An uptime of 60 s cannot belong to a unit restarted 4 s ago. The 5 s below is accepted
  // although it is one second over, so the comparison leaves some slack.
  t.on_usb_uptime(60);
  EXPECT_EQ(t.active_slots(), 1);
  t.on_usb_uptime(5);
  EXPECT_EQ(t.active_slots(), 0);
}

TEST(clock_drift_test, ten_samples_over_two_seconds_give_the_drift_in_ppm) {
  clock_drift_estimator d;
  // The samples span 8 s, which is long enough; their number alone keeps the drift unknown.
  for (int i = 0; i < 9; ++i) d.sample(1000000 + i * 1000 + 500 + i / 20, 1000000 + i * 1000);
  EXPECT_FALSE(d.known());  // 9 samples
  clock_drift_estimator e;
  // Here the number is enough and the span is not: steps of 200 ms put the tenth sample at 1800
  // ms.
  for (int i = 0; i < 10; ++i) e.sample(int64_t(500 + 1000 * i * (1 + 100e-6)), 1000 * i / 5);  // 1.8 s span
  EXPECT_FALSE(e.known());
  clock_drift_estimator f;
  for (int i = 0; i < 10; ++i) {
    const int64_t pc = 1000000 + 1000 * i;
    // The integer division gives 0 for i below 10, so the difference stays at 300 ms and the drift
    // is 0.
    f.sample(pc + 300 + i / 10, pc);  // steady
  }
  EXPECT_TRUE(f.known());
  EXPECT_NEAR(f.ppm(), 0, 1e-6);
  clock_drift_estimator g;
  for (int i = 0; i < 10; ++i) {
    const int64_t pc = 2000000 + 10000 * i;
    g.sample(pc + 300 + i, pc);  // 1 ms more every 10 s: 100 ppm
  }
  EXPECT_NEAR(g.ppm(), 100, 1e-6);
  EXPECT_EQ(g.samples(), 10);
  EXPECT_EQ(g.span_ms(), 90000);
  // A clock write keeps the drift and notes the first difference after it.
  g.mark_written(2100000);
  EXPECT_TRUE(g.known());
  EXPECT_NEAR(g.ppm(), 100, 1e-6);
  EXPECT_EQ(g.samples(), 0);
  // The first sample after the write has the modem 2 ms ahead. first_sample() hands over this step
  // once, together with the time of the write, and returns false when asked again.
  g.sample(2100050 + 2, 2100050);
  int64_t write_time = 0, step_pc = 0;
  double diff = 0;
  EXPECT_TRUE(g.first_sample(write_time, step_pc, diff));
  EXPECT_EQ(write_time, 2100000);
  EXPECT_EQ(step_pc, 2100050);
  EXPECT_EQ(diff, 2);
  EXPECT_FALSE(g.first_sample(write_time, step_pc, diff));
  EXPECT_EQ(g.writes(), 1);
}

TEST(rssi_low_test, width_0_compares_the_average_itself_without_dwell) {
  rssi_low_detector d;
  // The values are the threshold in dBm, the averaging time in seconds, the width in dB and the
  // dwell in seconds. The dwell of 10 has no effect while the width is 0.
  d.configure(-75, 30, 0, 10);
  EXPECT_EQ(d.sample(3, -70, 0), kRssiNothing);
  int32_t turned = -1;
  for (int i = 1; i < 100 && turned < 0; ++i)
    if (d.sample(3, -80, i) == kRssiBelow) turned = i;
  ASSERT_GT(turned, 0);
  // The first sample whose average is under -75: the average before it was not.
  const double k = 1 - std::exp(-1.0 / 30);
  double average = -70;
  int expected = 0;
  for (int i = 1; expected == 0; ++i) {
    average += (-80 - average) * k;
    if (average < -75) expected = i;
  }
  EXPECT_EQ(turned, expected);
  EXPECT_EQ(d.event_text(3, kRssiBelow).substr(0, 8), "RSSI n3:");
  EXPECT_TRUE(d.event_text(3, kRssiBelow).ends_with(" dBm below -75 (30 s)")) << d.event_text(3, kRssiBelow);
}

TEST(rssi_low_test, a_drop_from_minus_60_to_minus_90_is_flagged_after_the_state_passes_half_and_the_dwell) {
  rssi_low_detector d;
  d.configure(-75, 30, 3, 10);
  // A minute at a steady -60 settles the average well above the threshold and must raise nothing.
  for (int t = 0; t <= 60; ++t) EXPECT_EQ(d.sample(3, -60, t), kRssiNothing);
  // From t = 61 on -90 dBm: the state rises towards 1 with the 30 s time constant.
  double state = 0;
  double crossed = -1;
  int flagged = -1;
  for (int t = 61; t < 200 && flagged < 0; ++t) {
    const int32_t event = d.sample(3, -90, t);
    // The crossing is taken from the detector's own state, so the check below measures only the
    // dwell: 10 samples, one second apart, between passing 0.5 and the event.
    if (crossed < 0 && d.of(3).state > 0.5) crossed = t;
    if (event == kRssiBelow) flagged = t;
    state = d.of(3).state;
  }
  ASSERT_GT(crossed, 0);
  EXPECT_EQ(flagged, crossed + 10);
  EXPECT_GT(state, 0.5);
  EXPECT_EQ(d.of(3).below_events, 1);
  EXPECT_NE(d.event_text(3, kRssiBelow).find(", width 3.0 dB, held 10.0 s, state "), std::string::npos);
  EXPECT_NE(d.status_text(200).find("\r\n  n3: avg="), std::string::npos);
  rssi_low_detector fresh;
  EXPECT_TRUE(fresh.status_text(0).ends_with("\r\n  (no device has streamed telemetry yet)"));
}

}  // namespace
