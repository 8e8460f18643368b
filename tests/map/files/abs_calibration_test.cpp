// The absolute calibration as a model: the content of device file 130 byte for byte, the
// .ccl file both ways, the averaging of a point's samples, the choice of a point for a
// mobile beacon, the automatic shift of the map origin to point A, and what a device file
// read back or a finished write does to the points.
#include "map/files/abs_calibration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/fake_clock.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

struct fake_devices : calibration_links {
  std::map<int32_t, int32_t> windows;  // address -> sliding window; a device exists when listed
  std::vector<std::pair<int32_t, tcoord_cal_array>> sent;  // address (-1 the modem), content
  std::vector<std::array<double, 3>> shifts;
  std::vector<int32_t> awake;
  bool device_exists(int32_t a) override { return windows.count(a) != 0; }
  int32_t sliding_window(int32_t a) override { return windows.count(a) ? windows[a] : 0; }
  bool send_calibration(int32_t a, const tcoord_cal_array& c) override {
    sent.emplace_back(a, c);
    return true;
  }
  bool send_calibration_to_modem(const tcoord_cal_array& c) override {
    sent.emplace_back(-1, c);
    return true;
  }
  void notify_map_origin_changed(double dx, double dy, double dz) override { shifts.push_back({dx, dy, dz}); }
  std::vector<int32_t> awake_roviks() override { return awake; }
};

const tcoord_cal_array kEmpty{0, 0};

class abs_calibration_test : public ::testing::Test {
 protected:
  void SetUp() override {
    cal.set_links(&devices);
    cal.shown = true;
  }
  testsupport::fake_clock clock;
  fake_devices devices;
  tabs_calibration cal;
  testsupport::temp_folder folder;
};

TEST(calibration_content, pairs_pack_little_endian_and_unpack_within_ten) {
  const tcoord_cal_array bytes = pack_calibration({{1000, -2, 0x01020304, -1}});
  const tcoord_cal_array expected = {0, 1, 0xE8, 0x03, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                                     4,  3, 2,    1,    0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(pack_calibration({}), kEmpty);

  std::vector<calibration_pair> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back({i, -i, 10 * i, 0});
  tcoord_cal_array cut = pack_calibration(twelve);
  cut.resize(2 + 16 * 3 + 5);
  const struct {
    const char* name;
    tcoord_cal_array content;
    size_t pairs;
  } cases[] = {
      {"twelve pairs fill ten", pack_calibration(twelve), 10},
      {"a format byte not 0", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"no pairs", kEmpty, 0},
      {"cut inside the fourth pair", cut, 3},
      {"one byte", {0}, 0},
  };
  for (const auto& c : cases) {
    const std::vector<calibration_pair> pairs = unpack_calibration(c.content);
    EXPECT_EQ(pairs.size(), c.pairs) << c.name;
    if (!pairs.empty()) {
      EXPECT_EQ(pairs.back(), twelve[pairs.size() - 1]) << c.name;
    }
  }
}

TEST(calibration_file, ccl_lines_number_the_used_points_and_read_back_in_millimetres) {
  testsupport::temp_folder folder;
  const std::string path = folder.file("a.ccl");
  ASSERT_TRUE(write_ccl_file(path, {{1.5, -2, 1.4567, -2.0004}, {10, 0.001, 9.9996, 0}}, nullptr));
  EXPECT_EQ(testsupport::read_file(path),
            "POINT1_XR= 1.500\nPOINT1_YR= -2.000\nPOINT1_XM= 1.457\nPOINT1_YM= -2.000\n\n"
            "POINT2_XR= 10.000\nPOINT2_YR= 0.001\nPOINT2_XM= 10.000\nPOINT2_YM= 0.000\n\n");
  EXPECT_EQ(unpack_calibration(read_ccl_file(path)),
            (std::vector<calibration_pair>{{1500, -2000, 1457, -2000}, {10000, 1, 10000, 0}}));

  // POINT0 counts; a pair missing a value, or one beyond the 32-bit field, is skipped.
  std::ofstream(folder.file("b.ccl"))
      << "POINT0_XR= 1\nPOINT0_YR= 2,5\nPOINT0_XM= 3\nPOINT0_YM= 4\n"
         "POINT1_XR= 1\nPOINT1_YR= 1\nPOINT1_XM= 1\n"
         "POINT2_XR= 9e9\nPOINT2_YR= 1\nPOINT2_XM= 1\nPOINT2_YM= 1\n"
         "POINT10_XR= -0.0004\nPOINT10_YR= 0.0016\nPOINT10_XM= 0\nPOINT10_YM= 0\n";
  EXPECT_EQ(unpack_calibration(read_ccl_file(folder.file("b.ccl"))),
            (std::vector<calibration_pair>{{1000, 2500, 3000, 4000}, {0, 2, 0, 0}}));
  EXPECT_EQ(read_ccl_file(folder.file("missing.ccl")), kEmpty);
}

// Window size N = 1: the first sample refills the window, the second is not yet stable
// (one sample since), every later one is. An outlier past 0.3 m is left out and unsettles.
TEST_F(abs_calibration_test, averaging_settles_after_the_window_and_drops_outliers) {
  tabs_calibrate_point& p = cal.points[1];
  p.rovik = 7;
  const struct {
    int32_t window;
    std::vector<std::array<float, 3>> samples;
    std::vector<bool> stable;
    std::array<float, 3> last;
  } cases[] = {
      {1, {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, {false, false, true}, {3, 3, 0}},
      {4, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {false, false, false, false, false, true},
       {0, 0, 0}},
      // Eight slots, one of them 1 m out: the mean is 0.125 m, the outlier 0.875 m from it.
      {8, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
           {1, 0, 0}},
       {false, false, false, false, false, false, false, false, false, true, false},
       {0, 0, 0}},
      // Two slots 1 m apart: both lie past 0.3 m from their mean, none is left, the
      // sample passes as it came.
      {2, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {false, false, false, false}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    devices.windows[7] = c.window;
    p.reset_window();
    std::array<float, 3> v{};
    for (size_t i = 0; i < c.samples.size(); ++i) {
      v = c.samples[i];
      EXPECT_EQ(cal.average_window(p, v[0], v[1], v[2]), c.stable[i]) << "window " << c.window << " sample " << i;
    }
    EXPECT_EQ(v, c.last) << c.window;
  }
  // Without a device the sample passes as it is and never settles.
  devices.windows.erase(7);
  float x = 5, y = 6, z = 7;
  EXPECT_FALSE(cal.average_window(p, x, y, z));
  EXPECT_EQ(x, 5);
}

// A window longer than 256 samples turns over every slot: an old position leaves it.
TEST_F(abs_calibration_test, a_long_window_forgets_its_oldest_samples) {
  tabs_calibrate_point& p = cal.points[0];
  p.rovik = 7;
  devices.windows[7] = 300;
  float x = 10, y = 0, z = 0;
  cal.average_window(p, x, y, z);  // fills the window with 10
  bool stable = false;
  for (int i = 0; i < 301; ++i) {
    x = 20, y = 0, z = 0;
    stable = cal.average_window(p, x, y, z);
  }
  EXPECT_TRUE(stable);
  EXPECT_FLOAT_EQ(x, 20);
}

// Point A's real position entered, a mobile beacon reports near it: the beacon is given to
// A, its calibration and the modem's are emptied, and once the average settles (5 s after
// the choice, 2 s after the edit) the map origin moves once by measured - real. An edit of
// A arms the shift again; a written calibration disarms it.
TEST_F(abs_calibration_test, point_a_takes_the_reporting_beacon_and_shifts_the_map_once) {
  devices.windows[12] = 1;
  tabs_calibrate_point& a = cal.points[0];
  cal.edit_changed(a, 1.0, 2.0);
  cal.edit_changed(cal.points[1], 8.0, 2.0);
  clock.advance(1);
  cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  EXPECT_EQ(a.rovik, 12);
  EXPECT_EQ(cal.points[1].rovik, -1);
  EXPECT_EQ(devices.sent, (std::vector<std::pair<int32_t, tcoord_cal_array>>{{12, kEmpty}, {-1, kEmpty}}));
  EXPECT_EQ(a.measured_text(false), "1.250");

  for (int i = 0; i < 3; ++i) cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  EXPECT_TRUE(devices.shifts.empty()) << "stable, but not yet 5 s after the choice";
  clock.advance(5.5);
  cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  ASSERT_EQ(devices.shifts.size(), 1u);
  EXPECT_DOUBLE_EQ(devices.shifts[0][0], 0.25);
  EXPECT_DOUBLE_EQ(devices.shifts[0][1], 0.5);

  cal.edit_changed(a, 1.0, 2.25);
  cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  EXPECT_EQ(devices.shifts.size(), 1u) << "less than 2 s after the edit";
  clock.advance(3);
  cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  ASSERT_EQ(devices.shifts.size(), 2u);
  EXPECT_DOUBLE_EQ(devices.shifts[1][1], 0.25);

  cal.file_written(true, 2);
  EXPECT_TRUE(cal.calibrated);
  EXPECT_EQ(cal.message, "Calibration is executed");
  cal.edit_changed(a, 0, 0);
  clock.advance(10);
  for (int i = 0; i < 3; ++i) cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  EXPECT_EQ(devices.shifts.size(), 2u) << "no shift after a calibration was written";

  // The empty calibration written: the wait is over at once, A's window starts afresh.
  cal.file_written(true, 0);
  EXPECT_TRUE(a.window.empty());
  for (int i = 0; i < 3; ++i) cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  EXPECT_EQ(devices.shifts.size(), 3u);

  // With the operator's automatic shift switched off nothing moves.
  cal.auto_shift_enabled = false;
  cal.edit_changed(a, 1, 2);
  clock.advance(3);
  for (int i = 0; i < 3; ++i) cal.add_position_sample(12, 1.25f, 2.5f, 0.5f);
  EXPECT_EQ(devices.shifts.size(), 3u);
}

// A locked point keeps its measured values and hands its beacon on to the nearest free
// used point; a hidden window takes no samples.
TEST_F(abs_calibration_test, locking_freezes_the_point_and_frees_its_beacon) {
  devices.windows[12] = 1;
  cal.edit_changed(cal.points[0], 0, 0);
  cal.edit_changed(cal.points[2], 10, 0);
  cal.edit_changed(cal.points[3], 30, 0);
  cal.add_position_sample(12, 0.5f, 0, 0);
  ASSERT_EQ(cal.points[0].rovik, 12);
  cal.lock(cal.points[0], true);
  cal.add_position_sample(12, 11, 0, 0);
  EXPECT_EQ(cal.points[2].rovik, 12);
  EXPECT_EQ(cal.points[3].rovik, -1);
  EXPECT_EQ(cal.points[0].measured_text(false), "0.500");
  EXPECT_FLOAT_EQ(cal.points[0].last_x, 11) << "the locked point's last sample goes on";

  cal.shown = false;
  cal.add_position_sample(13, 30, 0, 0);
  EXPECT_EQ(cal.points[3].rovik, -1);
}

// Calibrate writes the used points to a .ccl file and sends its content to the modem;
// fewer than two points say so and send nothing.
TEST_F(abs_calibration_test, calibrate_needs_two_points_and_sends_what_the_file_holds) {
  cal.edit_changed(cal.points[0], 1, 2);
  EXPECT_FALSE(cal.calibrate(folder.path(), nullptr));
  EXPECT_EQ(cal.message, "Two or more points needed for calibration");
  EXPECT_TRUE(devices.sent.empty());
  clock.advance(6);
  cal.tick();
  EXPECT_EQ(cal.message, "");

  cal.edit_changed(cal.points[2], 3, 4);
  cal.points[2].measured_x = 3.5f;
  std::string written;
  ASSERT_TRUE(cal.calibrate(folder.path(), &written));
  EXPECT_TRUE(written.ends_with(".ccl"));
  EXPECT_NE(testsupport::read_file(written).find("POINT2_XM= 3.500"), std::string::npos);
  ASSERT_EQ(devices.sent.size(), 1u);
  EXPECT_EQ(devices.sent[0].first, -1);
  EXPECT_EQ(unpack_calibration(devices.sent[0].second),
            (std::vector<calibration_pair>{{1000, 2000, 0, 0}, {3000, 4000, 3500, 0}}));
}

// A device file 130 read back fills the points locked with the device's address; a
// malformed one leaves them all reset. Clear keeps point A's beacon.
TEST_F(abs_calibration_test, a_file_read_back_fills_the_points_and_clear_resets_them) {
  cal.edit_changed(cal.points[5], 4, 4);
  cal.load_from_device_file(30, pack_calibration({{1000, -500, 1100, -400}, {2000, 0, 2000, 1}}));
  EXPECT_FALSE(cal.points[5].used);
  ASSERT_TRUE(cal.points[1].locked);
  EXPECT_EQ(cal.points[1].rovik, 30);
  EXPECT_DOUBLE_EQ(cal.points[0].real_y, -0.5);
  EXPECT_EQ(cal.points[0].measured_text(true), "-0.400");
  EXPECT_EQ(cal.points[1].caption(), "Point B: n30");

  cal.load_from_device_file(30, {1, 1});
  EXPECT_EQ(cal.used_count(), 0);
  EXPECT_EQ(cal.points[0].measured_text(false), "n/d");

  cal.points[0].rovik = 12;
  cal.points[1].rovik = 13;
  cal.edit_changed(cal.points[1], 1, 1);
  cal.clear();
  EXPECT_EQ(cal.points[0].rovik, 12);
  EXPECT_EQ(cal.points[1].rovik, -1);
  EXPECT_EQ(cal.used_count(), 0);
  EXPECT_EQ(devices.sent, (std::vector<std::pair<int32_t, tcoord_cal_array>>{{-1, kEmpty}}));
}

}  // namespace
}  // namespace vz
