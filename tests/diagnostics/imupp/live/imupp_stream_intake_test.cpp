// The IMU log intake behind the live data: a reader thread hands raw IMU packets to the
// stream processor while the GUI thread drains it into the intake. Every sample arrives once,
// in order; radio levels are no samples; positions find their samples.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "diagnostics/imupp/imupp_intake.h"
#include "live/live_fixture.h"

using namespace vz;
using namespace livetest;

namespace {

constexpr int32_t kBeacon = 7;

class intake_for_live : public live_imu_log {
 public:
  explicit intake_for_live(timu_log_intake& intake) : intake_(intake) {}
  void add_imu_sample(const raw_imu& r, int32_t batch, int32_t tag) override { intake_.add_imu_sample(r, batch, tag); }
  void imu_batch_done(int32_t batch) override {
    intake_.imu_batch_done(batch);
    ++batches;
  }
  void add_position_fix(const rovik_coordinates& r) override { intake_.add_position_fix(r); }
  int32_t batches = 0;

 private:
  timu_log_intake& intake_;
};

class stream_intake : public live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    devices.exists = true;
    devices.list = {{kBeacon, false, true, false, true, true, true}};
    intake.recording = true;
    intake.imu_time_shift = 0;
    live_links().imu_log = &link;
  }

  static raw_imu sample(int64_t t, uint8_t kind = 0) {
    raw_imu r{};
    r.address = kBeacon;
    r.timestamp_ms = uint64_t(t);
    r.realtime_stamp = 1;
    r.accel[0] = int16_t(t % 30000);
    r.accel[2] = 1000;
    r.aux_byte = kind;
    return r;
  }

  imupp_window_standin window;
  imupp_devices_standin devices;
  imupp_calibration_standin calibration;
  timu_log_intake intake{window, devices, calibration};
  intake_for_live link{intake};
};

TEST_F(stream_intake, samples_from_a_reader_thread_arrive_once_each_and_in_order) {
  live_clocks() = live_clock_hooks{};  // the reader stamps records while the test drains
  tstream_process_main processor;
  // Below the ring's 4096: a slow drain may not lose any.
  constexpr int32_t kSamples = 4000;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (int32_t i = 0; i < kSamples; ++i) {
      const raw_imu r = sample(100000 + i);
      tstream_process_class::packet_callback(&processor, 0x0083, &r);
      if (i % 64 == 0) std::this_thread::yield();
    }
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((!done.load() || int32_t(intake.samples.size()) < kSamples) && std::chrono::steady_clock::now() < deadline)
    processor.drain();
  reader.join();
  processor.drain();
  ASSERT_EQ(intake.samples.size(), size_t(kSamples));
  for (int32_t i = 0; i < kSamples; ++i) {
    ASSERT_EQ(intake.samples[size_t(i)].time, 100000 + i) << i;
    ASSERT_EQ(intake.samples[size_t(i)].raw_acceleration.x, double((100000 + i) % 30000)) << i;
  }
  EXPECT_GE(link.batches, 1);
  EXPECT_EQ(intake.update_label.text, std::to_string(kSamples));
}

TEST_F(stream_intake, a_radio_level_is_not_recorded) {
  tstream_process_main processor;
  const raw_imu level = sample(1000, 24), motion = sample(1020);
  tstream_process_class::packet_callback(&processor, 0x0083, &level);
  tstream_process_class::packet_callback(&processor, 0x0083, &motion);
  processor.drain();
  ASSERT_EQ(intake.samples.size(), 1u);
  EXPECT_EQ(intake.samples[0].time, 1020);
  // One batch of two records: the count is refreshed once, after it.
  EXPECT_EQ(intake.samples_label.text, "1");
}

TEST_F(stream_intake, a_drained_position_lands_on_the_nearest_sample) {
  tstream_process_main processor;
  for (int64_t t = 1000; t < 1200; t += 20) {
    const raw_imu r = sample(t);
    tstream_process_class::packet_callback(&processor, 0x0083, &r);
  }
  rovik_coordinates p = position(kBeacon, 2500);
  p.timestamp_ms = 1105;
  p.realtime_stamp = 1;
  tstream_process_class::packet_callback(&processor, 0x0011, &p);
  processor.drain();
  ASSERT_EQ(intake.samples.size(), 10u);
  EXPECT_EQ(intake.samples[5].primary_fix_valid, 1);  // 1100, 5 ms away
  EXPECT_DOUBLE_EQ(intake.samples[5].primary_fix.x, 2.5);
}

}  // namespace
