// The IMU log window's intake: which samples are recorded and how, where a position fix
// lands, the counters, and the beacon list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "diagnostics/imupp/imupp_intake.h"
#include "imupp_fixture.h"

namespace vz::imupp_test {
namespace {

// Feeds hand-built device records into the intake and checks what reaches its samples, labels and
// beacon list. IMU records have to come first, since a position fix is stored only on a sample
// already recorded for the same address. Where an IMU record goes depends on switches set
// beforehand: recording, gyro scale collection, gyro calibration and the accelerometer window. The
// fixture's window, devices and calibration supply the settings and catch what the intake passes
// on.
raw_imu imu_record(int32_t address, uint64_t time, std::array<int16_t, 3> accel = {0, 0, 1000},
                   std::array<int16_t, 3> gyro = {}) {
  raw_imu r;
  // Zeroing the whole record gives the fields that are not set below a defined value.
  std::memset(&r, 0, sizeof r);
  r.address = uint8_t(address);
  r.timestamp_ms = time;
  r.realtime_stamp = 1;
  for (size_t k = 0; k < 3; ++k) {
    r.accel[k] = accel[k];
    r.gyro[k] = gyro[k];
  }
  return r;
}

rovik_coordinates position_record(int32_t address, uint64_t time, int32_t x_mm, uint8_t flags = 0) {
  rovik_coordinates r;
  std::memset(&r, 0, sizeof r);
  r.address = uint8_t(address);
  r.timestamp_ms = time;
  r.realtime_stamp = 1;
  r.x_mm = x_mm;
  r.y_mm = 2000;
  r.z_mm = -500;
  r.flags = flags;
  return r;
}

struct intake_fixture : ::testing::Test {
  imupp_window_standin window;
  imupp_devices_standin devices;
  imupp_calibration_standin calibration;
  timu_log_intake intake{window, devices, calibration};

  void SetUp() override {
    devices.exists = true;
    devices.list = {{kBeacon, false, true, false, true, true, true}, {9, false, true, false, true, true, true}};
    intake.recording = true;
  }
  // Samples of the beacons, 20 ms apart from t0, address by the pattern.
  void feed(int32_t n, int64_t t0 = 10000, std::vector<int32_t> pattern = {kBeacon}) {
    // The pattern repeats, so {7, 9} puts beacon 7 on the even samples and 9 on the odd ones. The
    // batch size passed is 1, so the sample count label is refreshed with each sample and needs no
    // imu_batch_done.
    for (int32_t i = 0; i < n; ++i)
      intake.add_imu_sample(imu_record(pattern[size_t(i) % pattern.size()], uint64_t(t0 + 20 * i)), 1, 0);
  }
};

TEST_F(intake_fixture, a_recorded_sample_is_calibrated) {
  devices.zeros[kBeacon] = {10, -20, 0};
  intake.gyro_scale = {0.5, 0.5, 2};
  intake.imu_time_shift = -5;
  window.config.acc_offset_mg = {0, 0, 100};
  window.config.acc_scale = {1, 1, 2};
  intake.add_imu_sample(imu_record(kBeacon, 5000, {300, -400, 1000}, {30, 40, -50}), 1, 7);
  ASSERT_EQ(intake.samples.size(), 1u);
  const timu_log_item& s = intake.samples[0];
  // The device time is kept as received; the shift goes into corrected_time only, 5000 - 5 = 4995.
  EXPECT_EQ(s.time, 5000);
  EXPECT_EQ(s.corrected_time, 4995);
  EXPECT_EQ(s.address, kBeacon);
  EXPECT_DOUBLE_EQ(s.acceleration.x, 0.3);
  EXPECT_DOUBLE_EQ(s.scaled_rotation.z, -100);
  EXPECT_DOUBLE_EQ(s.calibrated_rotation.x, 10);   // (30 - 10) * 0.5
  EXPECT_DOUBLE_EQ(s.calibrated_rotation.y, 30);   // (40 + 20) * 0.5
  // |(0.3, -0.4, (1 - 0.1) * 2)|
  EXPECT_NEAR(s.static_indicator, std::sqrt(0.09 + 0.16 + 3.24), 1e-12);
  EXPECT_EQ(s.source_tag, 7);
  EXPECT_EQ(s.primary_fix_valid, 0);
  EXPECT_EQ(intake.scroll_position, 1);
  EXPECT_FALSE(intake.scroll_handlers_held);
}

TEST_F(intake_fixture, a_device_time_without_the_real_time_flag_is_32_bits) {
  // With realtime_stamp at 0 only the low 32 bits count, so 0x100000005 becomes 5.
  raw_imu r = imu_record(kBeacon, 0x100000005ull);
  r.realtime_stamp = 0;
  intake.add_imu_sample(r, 1, 0);
  EXPECT_EQ(intake.samples.at(0).time, 5);
}

struct routing_case {
  const char* name;
  bool recording, collecting_scale, acc_window, gyro_calibration_of_beacon;
  size_t recorded;
  int32_t acc_samples, gyro_samples, scale_steps;
};

class routing_test : public intake_fixture, public ::testing::WithParamInterface<routing_case> {};

TEST_P(routing_test, sends_each_sample_where_it_belongs) {
  const routing_case& c = GetParam();
  // The cases fix an order of precedence: a gyro calibration of this beacon takes the samples
  // before the accelerometer window does, and that window takes them before the recording.
  // Collecting the gyro scale diverts nothing: it records the 3 samples even with recording off
  // and counts 3 scale steps as well.
  intake.recording = c.recording;
  intake.gyro_scale_collecting = c.collecting_scale;
  calibration.acc_visible = c.acc_window;
  intake.gyro_calibration_running = c.gyro_calibration_of_beacon;
  intake.gyro_calibration_address = kBeacon;
  feed(3);
  EXPECT_EQ(intake.samples.size(), c.recorded);
  EXPECT_EQ(int32_t(calibration.acc_samples.size()), c.acc_samples);
  EXPECT_EQ(calibration.gyro_samples, c.gyro_samples);
  EXPECT_EQ(calibration.scale_steps, c.scale_steps);
}

INSTANTIATE_TEST_SUITE_P(
    routes, routing_test,
    ::testing::Values(routing_case{"recording", true, false, false, false, 3, 0, 0, 0},
                      routing_case{"idle", false, false, false, false, 0, 0, 0, 0},
                      routing_case{"collecting_gyro_scale", false, true, false, false, 3, 0, 0, 3},
                      routing_case{"acc_window_takes_them_even_while_recording", true, false, true, false, 0, 3, 0, 0},
                      routing_case{"acc_window_while_idle", false, false, true, false, 0, 3, 0, 0},
                      routing_case{"gyro_calibration_first", true, false, true, true, 0, 0, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(intake_fixture, the_accelerometer_calibration_gets_alternating_markers) {
  calibration.acc_visible = true;
  feed(3);
  ASSERT_EQ(calibration.acc_samples.size(), 3u);
  EXPECT_FALSE(calibration.acc_samples[0].marker);
  EXPECT_TRUE(calibration.acc_samples[1].marker);
  EXPECT_FALSE(calibration.acc_samples[2].marker);
  // The calibration gets the raw milli-g, whereas a recorded sample holds g.
  EXPECT_EQ(calibration.acc_samples[0].z, 1000.0f);
}

TEST_F(intake_fixture, samples_of_an_address_without_a_device_are_dropped) {
  intake.add_imu_sample(imu_record(42, 1000), 1, 0);
  EXPECT_TRUE(intake.samples.empty());
}

TEST_F(intake_fixture, with_auto_off_the_recording_stops_growing_at_its_limit) {
  intake.samples_auto = false;
  intake.samples_limit = 100;
  // One more than the limit, so the last sample is not stored. The label shows count/limit only
  // while auto is off.
  feed(101);
  EXPECT_EQ(intake.samples.size(), 100u);
  EXPECT_EQ(intake.samples_label.text, "100/100");
  EXPECT_TRUE(intake.recording);  // the recording itself goes on
  intake.samples_auto = true;
  intake.show_samples_count(100);
  EXPECT_EQ(intake.samples_label.text, "100");
}

TEST_F(intake_fixture, a_batch_refreshes_the_sample_count_once_at_its_end) {
  // The second argument is the batch size. With 5, the samples label stays empty until
  // imu_batch_done, while the update label already counts each sample.
  for (int i = 0; i < 5; ++i) intake.add_imu_sample(imu_record(kBeacon, uint64_t(1000 + 20 * i)), 5, 0);
  EXPECT_EQ(intake.samples_label.text, "");
  EXPECT_EQ(intake.update_label.text, "5");
  intake.imu_batch_done(5);
  EXPECT_EQ(intake.samples_label.text, "5");
}

TEST_F(intake_fixture, counters_change_colour_with_every_hundred) {
  // 199 and 200 lie in different hundreds and so get different colours, as do 150 and 99 on the
  // pass counter, which uses colours of its own.
  intake.show_update_count(199, true);
  EXPECT_EQ(intake.update_label.colour, kImuBlue);
  intake.show_update_count(200, true);
  EXPECT_EQ(intake.update_label.colour, kImuOlive);
  intake.show_pass_count(150);
  EXPECT_EQ(intake.update_search_label.text, "150");
  EXPECT_EQ(intake.update_search_label.colour, kImuTeal);
  intake.show_pass_count(99);
  EXPECT_EQ(intake.update_search_label.colour, kImuPurple);
}

TEST_F(intake_fixture, the_first_sample_of_a_device_asks_for_a_list_refresh) {
  feed(1);
  EXPECT_EQ(intake.list_refresh_countdown, 3);
  // Set to 0 by hand so that a new request would show. The second sample makes none, because the
  // device is already marked as having samples; clearing that mark asks for a refresh again.
  intake.list_refresh_countdown = 0;
  feed(1);
  EXPECT_EQ(intake.list_refresh_countdown, 0);
  intake.clear_devices_has_samples();
  EXPECT_FALSE(devices.find(kBeacon)->has_samples);
  EXPECT_EQ(intake.list_refresh_countdown, 3);
}

// ---- Position fixes ----

struct fix_case {
  const char* name;
  int64_t fix_time;  // the recording: beacon samples at 10000, 10040, ... 10000 + 40·49
  int32_t expected;  // index of the sample that takes it, -1 none
};

class fix_matching : public intake_fixture, public ::testing::WithParamInterface<fix_case> {};

TEST_P(fix_matching, lands_on_the_nearest_sample_of_its_beacon) {
  intake.imu_time_shift = 0;
  // The odd samples show that the address is checked: a fix at 11015 is 5 ms from sample 51, which
  // belongs to beacon 9, but must land on sample 50, 15 ms away.
  feed(100, 10000, {kBeacon, 9});  // the beacon on the even samples, 40 ms apart
  // The two reach cases have negative times: the newest beacon sample is at 11960, and 11960 -
  // 100500 = -88540. The value passes through uint64_t and must come back as the same signed
  // number for the distances to hold.
  intake.add_position_fix(position_record(kBeacon, uint64_t(GetParam().fix_time), 1500));
  int32_t got = -1;
  for (size_t i = 0; i < intake.samples.size(); ++i)
    if (intake.samples[i].primary_fix_valid) got = int32_t(i);
  EXPECT_EQ(got, GetParam().expected);
  if (got >= 0) {
    const timu_log_item& s = intake.samples[size_t(got)];
    EXPECT_EQ(s.address, kBeacon);
    EXPECT_DOUBLE_EQ(s.primary_fix.x, 1.5);
    EXPECT_DOUBLE_EQ(s.fix_position.z, -0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(
    times, fix_matching,
    ::testing::Values(fix_case{"after_the_newest", 10000 + 20 * 98 + 30, 98},
                      fix_case{"between_two", 10000 + 20 * 50 + 15, 50},
                      // 20 ms from both: the older sample takes it.
                      fix_case{"halfway", 10000 + 20 * 50 + 20, 50},
                      fix_case{"older_than_all", 9000, 0},
                      // The scan goes on while no sample is further than 100500 ms: from a
                      // newest sample exactly that far on to the oldest, which is nearest.
                      fix_case{"just_in_reach", 10000 + 20 * 98 - 100500, 0},
                      fix_case{"out_of_reach", 10000 + 20 * 98 - 100501, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(intake_fixture, a_fix_looks_at_no_more_than_100_samples_of_its_beacon) {
  feed(300);
  intake.imu_time_shift = 0;
  // Older than everything: the oldest of the last 100 takes it.
  intake.add_position_fix(position_record(kBeacon, 1000, 0));
  // The newest sample is at 10000 + 299 × 20 = 15980, only 14980 ms from the fix, so it is the
  // count of 100 and not the time reach that ends the scan at sample 200.
  EXPECT_EQ(intake.samples[200].primary_fix_valid, 1);
  EXPECT_EQ(intake.samples[0].primary_fix_valid, 0);
}

TEST_F(intake_fixture, a_fix_looks_no_further_back_than_2000_samples) {
  feed(1, 10000);
  // The fix matches sample 0 exactly, and the newest sample, at 20000 + 2499 × 20 = 69980, is
  // within the time reach. Only the 2000-sample limit keeps the fix out.
  feed(2500, 20000, {9});
  intake.add_position_fix(position_record(kBeacon, 10000, 0));
  EXPECT_EQ(intake.samples[0].primary_fix_valid, 0);
}

TEST_F(intake_fixture, fixes_are_dropped_when_unusable) {
  feed(10);
  intake.add_position_fix(position_record(kBeacon, 10000, 0, 1));  // flag: not for this window
  intake.add_position_fix(position_record(42, 10000, 0));          // no samples of it
  intake.recording = false;
  intake.add_position_fix(position_record(kBeacon, 10000, 0));
  for (const auto& s : intake.samples) EXPECT_EQ(s.primary_fix_valid, 0);
  // Done after the check above, which needs the ten samples. Recording goes back on so that the
  // lone sample is the only reason left to drop a fix that matches its time.
  intake.samples.resize(1);
  intake.recording = true;
  intake.add_position_fix(position_record(kBeacon, 10000, 0));  // fewer than 2 samples
  EXPECT_EQ(intake.samples[0].primary_fix_valid, 0);
}

// ---- The beacon list ----

TEST_F(intake_fixture, the_list_names_the_beacons_and_their_state) {
  devices.list = {{3, false, true, false, false, false, true},   // no IMU data
                  {4, false, true, false, true, false, false},   // not calibrated
                  {5, false, true, false, true, true, true},     // ready
                  {6, false, false, false, false, false, true},  // no IMU build, no samples: left out
                  {7, false, false, true, false, false, false},  // no IMU build but samples
                  {8, true, true, false, true, true, true}};     // an EXT unit
  // The items keep the device order 3, 4, 5, 7, which puts address 5 at index 2. As it is still
  // listed, the selection stands and its handler need not run.
  intake.selected_address = 5;
  const imupp_list_rebuild r = intake.rebuild_beacons_list();
  ASSERT_EQ(intake.beacon_items.size(), 4u);
  EXPECT_EQ(intake.beacon_items[0].text, "n3 (no IMU data)");
  EXPECT_EQ(intake.beacon_items[1].text, "n4 (not calibrated)");
  EXPECT_EQ(intake.beacon_items[2].text, "n5");
  EXPECT_EQ(intake.beacon_items[3].text, "n7(not active)");
  EXPECT_TRUE(intake.beacon_items[0].ticked);
  EXPECT_FALSE(intake.beacon_items[1].ticked);
  EXPECT_EQ(intake.selected_index, 2);
  EXPECT_FALSE(r.selection_changed);
  EXPECT_FALSE(r.run_selection_handler);
  EXPECT_FALSE(devices.find(7)->imu_capable);
}

TEST_F(intake_fixture, a_list_without_the_selected_beacon_selects_its_first_item) {
  intake.selected_address = 77;
  // Address 77 is not listed, so the first item and its address replace it, and the result asks
  // for the selection handler to be run. An emptied list has no first item, and the selected
  // address becomes -1.
  const imupp_list_rebuild r = intake.rebuild_beacons_list();
  EXPECT_EQ(intake.selected_index, 0);
  EXPECT_EQ(intake.selected_address, kBeacon);
  EXPECT_TRUE(r.run_selection_handler);
  EXPECT_TRUE(r.selection_changed);
  devices.list.clear();
  const imupp_list_rebuild empty = intake.rebuild_beacons_list();
  EXPECT_EQ(intake.selected_address, -1);
  EXPECT_TRUE(empty.selection_changed);
}

TEST_F(intake_fixture, the_main_units_accelerometer_calibration_is_taken_once) {
  intake.take_device_acc_calibration({1000, -2000, 500}, {1.0f, 1.5f, 2.0f});
  // Offsets are divided by 1000, -2000 giving -2, while scales are taken unchanged. The second
  // call is ignored: the x offset stays at 1 instead of becoming 0.
  EXPECT_EQ(window.config.acc_offset_mg.y, -2);
  EXPECT_EQ(window.config.acc_scale.y, 1.5);
  intake.take_device_acc_calibration({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(window.config.acc_offset_mg.x, 1);
}

}  // namespace
}  // namespace vz::imupp_test
