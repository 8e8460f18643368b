// Dead reckoning over synthetic recordings whose tracks are known in closed form. The beacon
// starts at its first smoothed fix; the first step integrates from the sample after it.
#include <cmath>

#include "imupp_fixture.h"

namespace vz::imupp_test {
namespace {

struct reckoning_case {
  const char* name;
  recording_shape shape;
  float start_yaw_deg;
  tvector_3d expected_end;  // metres from the start fix
  double tolerance;
};

// n integration steps of dt with constant world acceleration a (g): the velocity is advanced
// before the position, so x = 10·a·dt²·n(n+1)/2.
double reckoned(double a_g, double dt, int n) { return 10.0 * a_g * dt * dt * n * (n + 1) / 2.0; }

class dead_reckoning : public channel_fixture, public ::testing::WithParamInterface<reckoning_case> {};

TEST_P(dead_reckoning, ends_where_the_motion_takes_the_beacon) {
  const reckoning_case& c = GetParam();
  window.config.multi_imu_mode = false;
  channel.samples = make_recording(c.shape);
  const tvector_3d start{2, 3, 1};
  put_fix(channel.samples[0], start);
  channel.start_angles = {0, 0, c.start_yaw_deg};
  run_pass(channel);
  ASSERT_EQ(channel.track.size(), size_t(c.shape.samples - 2));
  const tvector_3d end = vector_3d_sub(channel.position, start);
  EXPECT_NEAR(end.x, c.expected_end.x, c.tolerance);
  EXPECT_NEAR(end.y, c.expected_end.y, c.tolerance);
  EXPECT_NEAR(end.z, c.expected_end.z, c.tolerance);
}

// 101 samples 20 ms apart: 99 steps, 1.98 s of integration.
INSTANTIATE_TEST_SUITE_P(
    motions, dead_reckoning,
    ::testing::Values(
        // Gravity is removed: a level beacon at rest stays put.
        reckoning_case{"at_rest", {101, 20, {0, 0, 1}, {}, 0}, 0, {0, 0, 0}, 1e-4},
        // 0.1 g along the sensor's x: x = a·t²/2 in the engine's discrete form.
        reckoning_case{"forward", {101, 20, {0.1, 0, 1}, {}, 0}, 0, {reckoned(0.1, 0.02, 99), 0, 0}, 1e-4},
        // Facing +y (yaw 90°), the same push moves the beacon along y.
        reckoning_case{"facing_y", {101, 20, {0.1, 0, 1}, {}, 0}, 90, {0, reckoned(0.1, 0.02, 99), 0}, 1e-4},
        // Turning about the vertical does not move a beacon whose only force is gravity.
        reckoning_case{"turning_in_place", {101, 20, {0, 0, 1}, {0, 0, 45}, 0}, 0, {0, 0, 0}, 1e-4},
        // Static samples hold the beacon whatever the accelerometer says.
        reckoning_case{"static", {101, 20, {0.5, 0.5, 1}, {}, kImuStatic}, 0, {0, 0, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(channel_fixture, constant_acceleration_matches_half_a_t_squared) {
  window.config.multi_imu_mode = false;
  channel.samples = make_recording({501, 10, {0.2, 0, 1}, {}, 0});
  put_fix(channel.samples[0], {});
  run_pass(channel);
  // 499 steps of 10 ms: 2 m/s² for 4.99 s; the discrete sum differs from a·t²/2 by a·t·dt/2.
  const double t = 4.99;
  EXPECT_NEAR(channel.position.x, 2.0 * t * t / 2.0, 2.0 * t * 0.01 / 2.0 + 1e-4);
  EXPECT_NEAR(channel.velocity.x, 2.0 * t, 1e-6);
}

TEST_F(channel_fixture, a_constant_turn_rate_turns_the_heading_by_its_integral) {
  window.config.multi_imu_mode = false;
  // 9 °/s for 10 s after the first step: 90°.
  channel.samples = make_recording({1002, 10, {0, 0, 1}, {0, 0, 9}, 0});
  put_fix(channel.samples[0], {});
  run_pass(channel);
  EXPECT_NEAR(channel.euler.z * 180 / kPi, 90.0, 0.05);
  EXPECT_NEAR(channel.euler.x, 0, 1e-9);
  EXPECT_NEAR(channel.euler.y, 0, 1e-9);
}

TEST_F(channel_fixture, roll_turn_rate_rolls_and_gravity_stays_removed) {
  window.config.multi_imu_mode = false;
  // Rolling at 30 °/s while the accelerometer keeps showing the tilted vertical: the sensor
  // reads gravity along its rotated frame, which the step must remove at every orientation.
  channel.samples = make_recording({201, 10, {0, 0, 1}, {30, 0, 0}, 0});
  for (size_t i = 2; i < channel.samples.size(); ++i) {
    const double roll = 30.0 * double(i - 1) * 0.01 * kPi / 180;
    channel.samples[i].acceleration = {0, std::sin(roll), std::cos(roll)};
  }
  put_fix(channel.samples[0], {});
  run_pass(channel);
  EXPECT_NEAR(channel.euler.x * 180 / kPi, 30.0 * 1.99, 0.05);
  EXPECT_LT(vector_3d_length(channel.position, kDistance3d), 0.01);
}

struct gap_case {
  int64_t period_ms;
  bool moves;
};

class imu_gap : public channel_fixture, public ::testing::WithParamInterface<gap_case> {};

// 100 ms is already a gap: the single-precision dt of exactly 100 ms lies above 0.1 s.
TEST_P(imu_gap, stops_the_velocity_from_100_ms_on) {
  window.config.multi_imu_mode = false;
  channel.samples = make_recording({10, GetParam().period_ms, {0.1, 0, 1}, {}, 0});
  put_fix(channel.samples[0], {});
  run_pass(channel);
  if (GetParam().moves)
    EXPECT_GT(channel.position.x, 0.01);
  else
    EXPECT_EQ(channel.position.x, 0);
}

INSTANTIATE_TEST_SUITE_P(periods, imu_gap, ::testing::Values(gap_case{99, true}, gap_case{100, false}));

TEST_F(channel_fixture, nothing_is_integrated_before_the_first_smoothed_fix) {
  window.config.multi_imu_mode = false;
  channel.samples = make_recording({50, 20, {0.3, 0, 1}, {}, 0});
  // A fix that the smoothing dropped does not start the dead reckoning.
  put_fix(channel.samples[5], {1, 1, 0}, false);
  run_pass(channel);
  EXPECT_TRUE(channel.track.empty());
  EXPECT_EQ(channel.points_count, 0);
  EXPECT_EQ(channel.start_cost, 0);
  EXPECT_EQ(channel.segment_cost, 0);
  EXPECT_EQ(channel.position.x, 0);
}

TEST_F(channel_fixture, samples_of_other_beacons_are_skipped) {
  window.config.multi_imu_mode = false;
  channel.samples = make_recording({101, 20, {0.1, 0, 1}, {}, 0});
  put_fix(channel.samples[0], {});
  // A stranger's sample with a violent reading in the middle changes nothing.
  timu_log_item stranger = channel.samples[50];
  stranger.address = kBeacon + 1;
  stranger.acceleration = {50, 50, 50};
  channel.samples.insert(channel.samples.begin() + 50, stranger);
  run_pass(channel);
  EXPECT_NEAR(channel.position.x, reckoned(0.1, 0.02, 99), 1e-6);
}

TEST_F(channel_fixture, accelerometer_offsets_and_scales_calibrate_the_reading) {
  window.config.multi_imu_mode = false;
  // The raw reading overstates x by 50 milli-g and the scale halves it: (0.25 − 0.05) × 0.5.
  window.config.acc_offset_mg = {50, 0, 0};
  window.config.acc_scale = {0.5, 1, 1};
  channel.samples = make_recording({101, 20, {0.25, 0, 1}, {}, 0});
  put_fix(channel.samples[0], {});
  run_pass(channel);
  EXPECT_NEAR(channel.position.x, reckoned(0.1, 0.02, 99), 1e-6);
}

TEST_F(channel_fixture, a_pass_while_another_runs_does_nothing) {
  channel.samples = make_recording({20, 20, {0.1, 0, 1}, {}, 0});
  put_fix(channel.samples[0], {});
  window.run.busy = true;
  run_pass(channel);
  EXPECT_TRUE(channel.track.empty());
  EXPECT_EQ(window.run.pass_counter, 0);
  EXPECT_TRUE(window.run.busy);
  window.run.busy = false;
  run_pass(channel);
  EXPECT_FALSE(channel.track.empty());
  EXPECT_EQ(window.run.pass_counter, 1);
  EXPECT_FALSE(window.run.busy);
}

TEST(imupp_orientation, stored_angles_rebuild_the_orientation_they_came_from) {
  imupp_window_standin window;
  imupp_track_display display{window};
  timu_post_processing_channel channel{kBeacon, window, display};
  for (const tvector_3d deg : {tvector_3d{10, -20, 170}, tvector_3d{-45, 30, -120}, tvector_3d{0, 0, -179.9}}) {
    channel.euler = vector_3d_scale(deg, kPi / 180);
    channel.orientation_from_euler();
    tquaternion q = channel.orientation;
    quaternion_to_euler(q);
    EXPECT_NEAR(q.roll, channel.euler.x, 1e-12);
    EXPECT_NEAR(q.pitch, channel.euler.y, 1e-12);
    EXPECT_NEAR(q.yaw, channel.euler.z, 1e-12);
  }
}

TEST(imupp_step_seconds, takes_the_interval_in_single_precision) {
  EXPECT_GT(double(imu_step_seconds(1100, 1000)), 0.1);
  EXPECT_LT(double(imu_step_seconds(1099, 1000)), 0.1);
  EXPECT_EQ(imu_step_seconds(5, 5), 0.0f);
}

}  // namespace
}  // namespace vz::imupp_test
