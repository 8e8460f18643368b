// The loggers hand usable positions to the track curves: real-time fusion frames with a
// position (received or restored) and usable own fixes; the rest is not recorded.
#include <gtest/gtest.h>

#include "live/curves/track_curves.h"
#include "live/live_fixture.h"

using namespace vz;
using namespace livetest;

namespace {

// Feeds the two entry points, log_imu_fusion and the own-fix distributor, and reads the result
// back through the track curve calls. The curves outlive a single test, so they are cleared before
// and after each one; otherwise the exact counts would include leftover fixes.
class track_recording_test : public live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    track_curve_pick_clear();
    track_curve_clear_all();
  }
  void TearDown() override {
    track_curve_clear_all();
    live_test::TearDown();
  }
};

TEST_F(track_recording_test, fusion_frames_reach_the_ring_of_their_origin) {
  struct row {
    int32_t origin;
    uint8_t realtime, flags;
    int32_t ring;  // -1: not recorded
    int32_t heading;
  };
  // Origin picks the ring, and flag 0x10 costs a frame only its heading, not its place in the
  // ring. Flag 1 or a missing real-time stamp keeps the frame out.
  const row rows[] = {{0, 1, 0, kRingFrames, -50},
                      {0, 1, 0x10, kRingFrames, kHeadingAbsent},
                      {1, 1, 0, kRingFilledFrames, kHeadingAbsent},
                      {0, 1, 1, -1, 0},
                      {0, 0, 0, -1, 0}};
  for (const row& r : rows) {
    track_curve_clear_all();
    processed_imu f{};
    f.address = 26;
    f.timestamp_ms = 1700000000123;
    f.realtime_stamp = r.realtime;
    f.fusion_flags = r.flags;
    f.x_mm = 1500;
    f.velocity_mm_s[1] = -250;
    // The field is unsigned, so -50 is stored as 65486; the first row proves it is read back as
    // signed.
    f.heading_tenths_deg = uint16_t(int16_t(-50));
    log_imu_fusion(46000.5, 5, f, r.origin, 0, 0, -1);
    // Checking all three rings also catches a frame filed in the wrong one, and with ring -1 each
    // count must be 0.
    for (int32_t ring = 0; ring < 3; ++ring)
      EXPECT_EQ(track_curve_fix_count(26, ring), ring == r.ring ? 1 : 0) << r.origin << " " << int(r.flags);
    track_fix_record rec;
    if (r.ring < 0 || !track_curve_get_fix(26, r.ring, 0, rec)) continue;
    EXPECT_EQ(rec.time, 1700000000123);
    EXPECT_DOUBLE_EQ(rec.x, 1.5);
    EXPECT_DOUBLE_EQ(rec.vy, -0.25);
    EXPECT_EQ(rec.heading, r.heading);
  }
}

TEST_F(track_recording_test, only_usable_own_fixes_are_recorded) {
  own_fix_distributor d;
  own_fix f;
  f.address = 12;
  f.stamp = 5000;
  f.x = 2000;
  f.fix_flags = 1;
  d.distribute_own_fix(f);
  f.stamp = 6000;
  // 5 keeps bit 0 of the accepted fix and adds bit 2, so bit 2 alone decides the refusal.
  f.fix_flags = 5;  // a fix the device itself marks as not to be used
  d.distribute_own_fix(f);
  ASSERT_EQ(track_curve_fix_count(12, kRingUsFixes), 1);
  track_fix_record rec;
  ASSERT_TRUE(track_curve_get_fix(12, kRingUsFixes, 0, rec));
  EXPECT_EQ(rec.time, 5000);
  EXPECT_DOUBLE_EQ(rec.x, 2.0);
}

}  // namespace
