// The stage timing store: what a run's stage marks leave in it, on a stepped clock.
#include <gtest/gtest.h>

#include "diagnostics/imupp/imupp_stage_timings.h"

namespace vz {
namespace {

// Drives the timing store with a clock in seconds that moves only when a test adds to now, so the
// expected microseconds can be worked out by hand. A start remembers the elapsed time for its
// stage, and the matching stop writes one entry and moves the write position on, so entries lie in
// the order of their stops. reset() sets the time that elapsed values count from, and SetUp calls
// it before each test.
struct timings_fixture : ::testing::Test {
  double now = 100.0;
  // now is declared first, so it already holds 100 if the store reads its clock while it is being
  // built.
  imu_stage_timings store{[this] { return now; }};
  void SetUp() override { store.reset(); }
};

TEST_F(timings_fixture, a_stage_started_at_the_reference_time_is_still_stored) {
  // A start time of 0 must not be mistaken for a stage that was never started.
  store.start(timu_timing_stage::start_angles);  // elapsed 0
  now += 0.25;
  store.stop(timu_timing_stage::start_angles);
  ASSERT_EQ(store.write_position(), 1);
  const imu_stage_timing_entry& e = store.entries()[0];
  EXPECT_EQ(e.stage, 3);
  EXPECT_EQ(e.start, 0);
  EXPECT_EQ(e.stop, 250000);
  EXPECT_TRUE(store.redraw_needed());
}

TEST_F(timings_fixture, a_stop_without_its_start_stores_nothing_and_neither_does_a_second_stop) {
  store.stop(timu_timing_stage::rtp);
  EXPECT_EQ(store.write_position(), 0);
  EXPECT_FALSE(store.redraw_needed());
  store.start(timu_timing_stage::rtp);
  store.stop(timu_timing_stage::rtp);
  store.stop(timu_timing_stage::rtp);
  EXPECT_EQ(store.write_position(), 1);
  // Another stage's start does not stand for this one's.
  store.start(timu_timing_stage::branches);
  store.stop(timu_timing_stage::final_track);
  EXPECT_EQ(store.write_position(), 1);
}

TEST_F(timings_fixture, stages_overlap_each_with_its_own_entry) {
  now += 0.001;
  store.start(timu_timing_stage::branches);
  now += 0.002;
  store.start(timu_timing_stage::final_track);
  now += 0.003;
  store.stop(timu_timing_stage::final_track);
  now += 0.004;
  store.stop(timu_timing_stage::branches);
  ASSERT_EQ(store.write_position(), 2);
  // final_track stops first and takes slot 0: it starts at 1 + 2 = 3 ms and stops 3 ms later, at
  // 6000 us.
  EXPECT_EQ(store.entries()[0].stage, 1);
  EXPECT_EQ(store.entries()[0].start, 3000);
  EXPECT_EQ(store.entries()[0].stop, 6000);
  EXPECT_EQ(store.entries()[1].stage, 0);
  EXPECT_EQ(store.entries()[1].start, 1000);
  EXPECT_EQ(store.entries()[1].stop, 10000);
}

TEST_F(timings_fixture, elapsed_time_rounds_to_the_nearest_microsecond) {
  now += 1.4e-6;
  EXPECT_EQ(store.elapsed_us(), 1);
  // The sum is now 1.6 us, which rounds up to 2; cutting off the fraction would give 1.
  now += 0.2e-6;
  EXPECT_EQ(store.elapsed_us(), 2);
}

TEST_F(timings_fixture, after_a_thousand_entries_the_store_wraps_to_its_first_slot) {
  for (int i = 0; i < 1003; ++i) {
    now += 0.001;
    store.start(timu_timing_stage::rtp);
    store.stop(timu_timing_stage::rtp);
  }
  // 1003 entries in 1000 slots leave the position at 1003 - 1000 = 3.
  EXPECT_EQ(store.write_position(), 3);
  // Slots 0..2 hold the newest three, slot 3 the oldest kept.
  EXPECT_GT(store.entries()[2].start, store.entries()[999].start);
  EXPECT_LT(store.entries()[3].start, store.entries()[4].start);
}

TEST_F(timings_fixture, a_full_run_keeps_its_first_entry) {
  for (int i = 0; i < imu_stage_timings::kCapacity; ++i) {
    store.start(timu_timing_stage::final_track);
    now += 0.001;
    store.stop(timu_timing_stage::final_track);
  }
  // Exactly kCapacity entries bring the position back to 0 with slot 0 not yet overwritten, so
  // position 0 does not by itself mean an empty store.
  EXPECT_EQ(store.write_position(), 0);
  EXPECT_EQ(store.entries()[0].start, 0);
  EXPECT_EQ(store.entries()[999].stop, 1000000);
}

TEST_F(timings_fixture, a_reset_starts_the_store_and_the_clock_over) {
  const int32_t run = store.run_number();
  store.start(timu_timing_stage::rtp);
  now += 1;
  store.stop(timu_timing_stage::rtp);
  EXPECT_TRUE(store.data());
  store.reset();
  EXPECT_EQ(store.write_position(), 0);
  EXPECT_EQ(store.elapsed_us(), 0);
  EXPECT_EQ(store.run_number(), run + 1);
}

TEST_F(timings_fixture, the_switch_marks_only_while_on) {
  imu_stage_timing_switch off{&store, false};
  off.start(timu_timing_stage::rtp);
  off.stop(timu_timing_stage::rtp);
  EXPECT_EQ(store.write_position(), 0);
  EXPECT_FALSE(store.data());
  imu_stage_timing_switch on{&store, true};
  on.start(timu_timing_stage::rtp);
  on.stop(timu_timing_stage::rtp);
  EXPECT_EQ(store.write_position(), 1);
  imu_stage_timing_switch no_store{nullptr, true};
  no_store.start(timu_timing_stage::rtp);  // no store: nothing, and no crash
}

}  // namespace
}  // namespace vz
