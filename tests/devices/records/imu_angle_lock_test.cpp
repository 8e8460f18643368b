// The IMU angle lock on a stepped clock: taken by a low level more than 5 s after the last high
// one, released by a high level more than 30 s after the last low one.
#include <gtest/gtest.h>

#include "devices/records/imu_angle_lock.h"

namespace vz {
namespace {

constexpr double kStart = 1000;

// Reports `level` once a second from `from` for `seconds` reports; whether it was locked after each.
std::vector<bool> report_every_second(timu_angle_lock& lock, uint8_t level, double from, int seconds) {
  std::vector<bool> out;
  for (int i = 0; i < seconds; ++i) {
    lock.update_level(level, from + i);
    out.push_back(lock.locked);
  }
  return out;
}

TEST(imu_angle_lock, low_levels_lock_after_a_little_over_5_s) {
  timu_angle_lock lock;
  const std::vector<bool> locked = report_every_second(lock, 3, kStart, 8);
  // The first report starts the clock; the report at 6 s is the first more than 5 s later.
  EXPECT_EQ(locked, (std::vector<bool>{false, false, false, false, false, false, true, true}));
  EXPECT_TRUE(lock.level_below_15());
}

TEST(imu_angle_lock, high_levels_never_lock) {
  timu_angle_lock lock;
  for (bool l : report_every_second(lock, 20, kStart, 60)) EXPECT_FALSE(l);
  EXPECT_FALSE(lock.level_below_15());
}

TEST(imu_angle_lock, a_locked_device_unlocks_at_the_first_high_report_more_than_30_s_after_its_last_low) {
  timu_angle_lock lock;
  report_every_second(lock, 3, kStart, 8);
  ASSERT_TRUE(lock.locked);
  const double last_low = kStart + 7;
  lock.update_level(20, last_low + 30);  // exactly 30 s: still locked
  EXPECT_TRUE(lock.locked);
  lock.update_level(20, last_low + 30.5);
  EXPECT_FALSE(lock.locked);
}

TEST(imu_angle_lock, reset_clears_the_lock_and_restarts_the_clock) {
  timu_angle_lock lock;
  report_every_second(lock, 3, kStart, 8);
  lock.note_position(false);
  lock.reset();
  EXPECT_FALSE(lock.locked);
  EXPECT_EQ(lock.misses, 0);
  // Long after, a low report starts the 5-s clock again instead of locking at once.
  lock.update_level(3, kStart + 100);
  EXPECT_FALSE(lock.locked);
  lock.update_level(3, kStart + 105.5);
  EXPECT_TRUE(lock.locked);
}

TEST(imu_angle_lock, positions_without_a_fix_count_until_a_usable_one) {
  timu_angle_lock lock;
  for (int i = 0; i < 9; ++i) lock.note_position(false);
  EXPECT_TRUE(lock.unlocked_with_recent_fixes());
  lock.note_position(false);
  EXPECT_FALSE(lock.unlocked_with_recent_fixes());
  lock.note_position(true);
  EXPECT_TRUE(lock.unlocked_with_recent_fixes());
}

}  // namespace
}  // namespace vz
