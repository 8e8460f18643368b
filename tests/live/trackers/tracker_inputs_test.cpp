// What the drain and the loggers hand the trackers: recorder rows and IMU periods, radio
// levels, RSSI samples, device events of the modem stream, the RHU's uptime.
#include <gtest/gtest.h>

#include "live/live_fixture.h"
#include "live/stream/radio_relay.h"
#include "live/stream/stream_supervisors.h"
#include "live/trackers/comeback.h"
#include "live/trackers/device_health.h"
#include "live/trackers/recorder.h"

using namespace vz;

namespace {

class reads_log : public comeback_device_reads {
 public:
  void start(int32_t address, int64_t) override { started.push_back(address); }
  int32_t check(int32_t) override { return 0; }
  std::vector<int32_t> started;
};

class tracker_inputs : public livetest::live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    recorder().reset();
    radio_levels().clear();
    rssi_low().clear();
    comeback().reset();
    reset_tracking().reset();
    saved_ = comeback_reads();
    comeback_reads() = &reads;
  }
  void TearDown() override {
    comeback_reads() = saved_;
    recorder().reset();
    comeback().reset();
    reset_tracking().reset();
    live_test::TearDown();
  }
  reads_log reads;
  comeback_device_reads* saved_ = nullptr;
};

TEST_F(tracker_inputs, raw_and_fused_records_feed_the_recorder_and_the_radio_levels) {
  tstream_process_class p;
  raw_imu row{};
  row.address = 9;
  row.aux_byte = 3;
  row.unavailable = 0x80;
  livetest::feed(p, 0x0083, row);
  raw_imu level{};
  level.address = 9;
  level.aux_byte = 24;
  level.accel[1] = 12;
  level.accel[2] = -71;
  livetest::feed(p, 0x0083, level);
  processed_imu fused{};
  fused.address = 9;
  fused.fix_monitor = 0x54;  // IMU period 4 ms
  livetest::feed(p, 0x0085, fused);
  p.drain();
  const recorder_status s = recorder().get_status(9);
  EXPECT_TRUE(s.draining);
  EXPECT_EQ(s.rows, 1);
  EXPECT_EQ(s.imu_period, 4);
  EXPECT_EQ(radio_levels().text(9), "n12 -71 dBm");
}

// The mobile beacon the RHU's RSSI rows speak of: the last to send a real-time fused record;
// the other fused kinds do not change it.
TEST_F(tracker_inputs, the_last_real_time_fused_record_names_the_fusing_rovik) {
  const int32_t saved = last_fusion_rovik_address();
  last_fusion_rovik_address() = 0;
  tstream_process_class p;
  processed_imu fused{};
  fused.address = 9;
  livetest::feed(p, 0x0085, fused);
  p.drain();
  EXPECT_EQ(last_fusion_rovik_address(), 9);
  fused.address = 12;
  livetest::feed(p, 0x0005, fused);
  p.drain();
  EXPECT_EQ(last_fusion_rovik_address(), 9) << "not a real-time fused record";
  last_fusion_rovik_address() = saved;
}

TEST_F(tracker_inputs, telemetry_below_the_threshold_reaches_the_journal) {
  gparams().rssi_low_width_db = 0;
  tstream_process_main p;
  telemetry t{};
  t.address = 4;
  t.rssi_dbm = -90;
  livetest::feed(p, 0x0006, t);
  p.drain();
  ASSERT_FALSE(journal.lines.empty());
  EXPECT_EQ(journal.lines.back(), "RSSI n4: -90.0 dBm below -75 (30 s)");
  // A time constant of 0 switches the detector off.
  gparams().rssi_low_event_s = 0;
  t.address = 5;
  livetest::feed(p, 0x0006, t);
  p.drain();
  EXPECT_FALSE(rssi_low().of(5).seen);
}

TEST_F(tracker_inputs, device_events_start_re_reads_and_confirm_resets) {
  const std::vector<uint8_t> found = {12, 2};
  log_beacon_event(1.0, found.data(), int(found.size()));
  EXPECT_EQ(reads.started, std::vector<int32_t>{12});
  gparams().comeback_reread_mode = 0;
  log_beacon_event(1.0, found.data(), int(found.size()));
  EXPECT_EQ(reads.started, (std::vector<int32_t>{12, 12}));  // at once, by the older rule
  reset_tracking().sent(12, "beacon 12", false);
  const std::vector<uint8_t> first = {12, 10, 1, 5, 0, 0}, second = {12, 10, 1, 6, 0, 0};
  log_beacon_event(1.0, first.data(), int(first.size()));
  EXPECT_EQ(reset_tracking().active_slots(), 1);  // the first report only stores its counter
  log_beacon_event(1.0, second.data(), int(second.size()));
  EXPECT_EQ(reset_tracking().active_slots(), 0);
}

TEST_F(tracker_inputs, real_time_positions_feed_the_clock_drift_estimate) {
  clock_drift().reset();
  tstream_process_main p;
  for (int i = 0; i < 10; ++i) {
    rovik_coordinates r = livetest::position(9, 1000);
    r.realtime_stamp = 1;
    r.timestamp_ms = uint64_t(pc_clock_ms() + 500 + i);  // 1 ms more every 300 ms
    livetest::feed(p, 0x0081, r);
    advance_ms(300);
  }
  EXPECT_EQ(clock_drift().samples(), 10);
  EXPECT_EQ(clock_drift().span_ms(), 2700);
  ASSERT_TRUE(clock_drift().known());
  EXPECT_NEAR(clock_drift().ppm(), 1e6 / 300, 1e-3);
  clock_drift().reset();
}

}  // namespace
