// IMU log files: names, the save/load round trip, the line rules of the loader and the
// damaged lines it skips.
#include <gtest/gtest.h>

#include <fstream>

#include "base/util/date_time.h"
#include "diagnostics/imupp/window/imu_log_file.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// Saves recordings into a temporary folder and loads them back, and feeds hand-written lines to
// the loader. A load goes through an imu_log_parser, which holds the device list, the time shift,
// the rotation scales and the choice of position source; load_imu_log runs the file through it and
// fills an imu_log_loaded with samples, final tracks and the count of bad lines. The parser is
// made anew for every load, so nothing carries over from one file to the next.
constexpr int32_t kA = 7, kB = 9;

struct file_fixture : ::testing::Test {
  void SetUp() override {
    devices.exists = true;
    devices.list = {{kA, false, true, true, true, true, true}, {kB, false, true, true, true, true, true}};
    // Only beacon A gets a zero, so the tests can tell a zero applied to the right beacon from one
    // applied to both.
    devices.zeros[kA] = {12, -4, 3};
  }

  static timu_log_item sample(int32_t address, int64_t time, int32_t shift, double ax) {
    timu_log_item s;
    s.address = address;
    s.time = time;
    s.corrected_time = time + shift;
    s.raw_acceleration = {ax, -20, 1000};
    s.raw_rotation = {13, -5, 40};
    return s;
  }

  // Every call overwrites the same log.csv, so a text has to be loaded before the next one is
  // written. Binary mode keeps the line ends as they are in the string.
  std::string write(const std::string& text) {
    const std::string path = folder.file("log.csv");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // us_shift is the distance in ms from a primary fix to the secondary fix the loader marks. A
  // failed load is reported but does not stop the test; the caller then gets whatever out holds.
  imu_log_loaded load(const std::string& path, int32_t shift, bool modem_positions = true, int32_t us_shift = 20) {
    imu_log_parser parser(devices, shift, {0.0175, 0.0175, 0.0175}, modem_positions);
    imu_log_loaded out;
    EXPECT_TRUE(load_imu_log(path, parser, us_shift, out));
    return out;
  }

  testsupport::temp_folder folder;
  imupp_devices_standin devices;
};

TEST(imu_log_name, ending_is_one_file_name_component) {
  struct row {
    const char* setting;
    const char* ending;
  };
  // Slashes, backslashes, spaces and colons are dropped, and so are dots at the front, while dots,
  // hyphens and underscores inside the name stay: run-1.x_2 passes unchanged.
  for (const row& r : {row{"hall2", "hall2"}, row{"../../etc/passwd", "etcpasswd"}, row{".hidden", "hidden"},
                       row{"a b\\c:d", "abcd"}, row{"run-1.x_2", "run-1.x_2"}, row{"..", ""}, row{"/", ""}}) {
    EXPECT_EQ(imu_log_safe_ending(r.setting), r.ending) << r.setting;
    EXPECT_EQ(imu_log_name(kImuLogOffered, r.setting, 0).find('/'), std::string::npos) << r.setting;
  }
}

TEST(imu_log_name, kinds_at_a_known_time) {
  // 2025-03-01 14:05:09
  const double t = unix_ms_to_datetime(1740837909000);
  EXPECT_EQ(imu_log_name(kImuLogOffered, "hall2", t), "2025_03_01__140509__hall2_IMU_post_processing");
  // The automatic save writes XX for the seconds, so 14:05:09 becomes 1405XX and later saves of
  // that minute replace the file.
  EXPECT_EQ(imu_log_name(kImuLogAutosave, "hall2", t), "2025_03_01__1405XX__hall2_IMU_post_processing_autosave");
  EXPECT_EQ(imu_log_name(kImuLogFinal, "hall2", t), "2025_03_01__140509__hall2_IMU_post_processing_final");
  EXPECT_EQ(imu_log_name(kImuLogInterrupted, "hall2", t),
            "2025_03_01__140509__hall2_IMU_post_processing_interrupted");
  // Every automatic save of one minute writes the same file.
  EXPECT_EQ(imu_log_name(kImuLogAutosave, "x", unix_ms_to_datetime(1740837900000)),
            imu_log_name(kImuLogAutosave, "x", unix_ms_to_datetime(1740837959999)));
}

TEST_F(file_fixture, save_then_load_keeps_times_samples_and_fixes) {
  constexpr int32_t shift = -5;
  std::vector<timu_log_item> rec;
  for (int i = 0; i < 50; ++i) {
    // Both beacons sample in the same millisecond; device times and real-time stamps mix,
    // one of them on a midnight.
    const int64_t t = (i % 2 ? 1740873600000 : 5000) + i * 10;
    rec.push_back(sample(kA, t, shift, i));
    // A and B alternate, so even indexes are beacon A and odd ones beacon B; index 10 is A's
    // sample of i = 5.
    rec.push_back(sample(kB, t, shift, -i));
  }
  rec[10].primary_fix = rec[10].fix_position = {1.25, -3.5, 0.75};
  rec[10].primary_fix_valid = 1;
  const std::string path = folder.file("rt.csv");
  ASSERT_TRUE(save_imu_log(path, rec, nullptr, devices));

  // The file is loaded with the shift it was recorded with and with another one. The device time
  // must come back unchanged while corrected_time follows the shift of this load: the first
  // sample, at 5000, gets 4995 and then 5040.
  for (const int32_t load_shift : {shift, 40}) {
    SCOPED_TRACE(load_shift);
    const imu_log_loaded got = load(path, load_shift);
    ASSERT_EQ(got.samples.size(), rec.size());
    EXPECT_EQ(got.bad_lines, 0);
    for (size_t i = 0; i < rec.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got.samples[i].time, rec[i].time);
      EXPECT_EQ(got.samples[i].corrected_time, rec[i].time + load_shift);
      EXPECT_EQ(got.samples[i].address, rec[i].address);
      EXPECT_EQ(got.samples[i].raw_acceleration.x, rec[i].raw_acceleration.x);
      EXPECT_EQ(got.samples[i].raw_rotation.z, rec[i].raw_rotation.z);
      // Compared for every sample, so a fix that slipped to a neighbour of sample 10 fails here.
      EXPECT_EQ(got.samples[i].primary_fix_valid, rec[i].primary_fix_valid);
    }
    EXPECT_NEAR(got.samples[10].primary_fix.x, 1.25, 1e-6);
    EXPECT_NEAR(got.samples[10].primary_fix.y, -3.5, 1e-6);
    // The file's zero of beacon A turns its raw rotation into the calibrated one.
    EXPECT_NEAR(got.samples[0].calibrated_rotation.x, (13 - 12) * 0.0175, 1e-12);
    // Sample 1 is beacon B, which has no zero: 13 * 0.0175 = 0.2275, against 1 * 0.0175 for A.
    EXPECT_NEAR(got.samples[1].calibrated_rotation.x, 13 * 0.0175, 1e-12);
  }
}

TEST_F(file_fixture, final_track_points_travel_with_their_samples) {
  std::vector<timu_log_item> rec{sample(kA, 1000, 0, 1), sample(kA, 1010, 0, 2), sample(kA, 1020, 0, 3)};
  // Two points for three samples: the sample at 1010 has none, and the load must not make one up
  // for it.
  timu_point_array track(2);
  track[0].corrected_time = 1000;
  track[0].position = {1, 2, 3};
  track[1].corrected_time = 1020;
  track[1].position = {4, 5, 6};
  const std::string path = folder.file("track.csv");
  // The track is looked up by beacon address, and null means that the beacon has no track to save.
  ASSERT_TRUE(save_imu_log(path, rec, [&](int32_t a) { return a == kA ? &track : nullptr; }, devices));
  const imu_log_loaded got = load(path, 0);
  ASSERT_EQ(got.final_tracks.size(), 1u);
  EXPECT_EQ(got.final_tracks[0].first, kA);
  ASSERT_EQ(got.final_tracks[0].second.size(), 2u);
  EXPECT_EQ(got.final_tracks[0].second[1].corrected_time, 1020);
  EXPECT_NEAR(got.final_tracks[0].second[1].position.z, 6, 1e-6);
}

TEST_F(file_fixture, loader_line_rules) {
  // Raw IMU lines: beacon A and B in the same millisecond stay both; A twice is one sample.
  const std::string imu_a = "T2025_03_01__140509_007,user,41,131,7,1,2,1000,3,4,5\n";
  const std::string imu_b = "T2025_03_01__140509_007,user,41,131,9,1,2,1000,3,4,5\n";
  const std::string imu_a2 = "T2025_03_01__140509_017,user,41,131,7,1,2,1000,3,4,5\n";
  {
    // The third line repeats the address and time of the first and is dropped, though a line of B
    // stands between them; the fourth is 10 ms later and stays.
    const imu_log_loaded got = load(write(imu_a + imu_b + imu_a + imu_a2), 0);
    ASSERT_EQ(got.samples.size(), 3u);
    EXPECT_EQ(got.samples[1].address, kB);
  }
  struct row {
    const char* what;
    std::string position;
    bool modem_positions;
    bool fix;
  };
  // The flag picks which line kind gives fixes: 129 counts only while modem positions are usable,
  // 138 only while they are not. The last field is a set of bits: for 129, 3 has bit 0 set and is
  // refused, while 2 passes; for 138, bit 0 must be set and bit 2 clear, so 1 passes and 5 = 4 + 1
  // does not.
  const std::vector<row> rows = {
      {"129 usable", "T2025_03_01__140509_010,user,41,129,7,1.5,2.5,0.5,2\n", true, true},
      {"129 flags bit 0", "T2025_03_01__140509_010,user,41,129,7,1.5,2.5,0.5,3\n", true, false},
      {"129 while not usable", "T2025_03_01__140509_010,user,41,129,7,1.5,2.5,0.5,2\n", false, false},
      {"138 usable flags", "T2025_03_01__140509_010,user,41,138,7,0,1.5,2.5,0.5,x,1\n", false, true},
      {"138 bit 2", "T2025_03_01__140509_010,user,41,138,7,0,1.5,2.5,0.5,x,5\n", false, false},
      {"138 no bit 0", "T2025_03_01__140509_010,user,41,138,7,0,1.5,2.5,0.5,x,0\n", false, false},
      {"138 while usable", "T2025_03_01__140509_010,user,41,138,7,0,1.5,2.5,0.5,x,1\n", true, false},
      {"z not a number", "T2025_03_01__140509_010,user,41,129,7,1.5,2.5,na,2\n", true, false},
  };
  for (const row& r : rows) {
    const imu_log_loaded got = load(write(imu_a + r.position + imu_a2), 0, r.modem_positions);
    // A position line adds no sample of its own, whether its fix is taken or refused.
    ASSERT_EQ(got.samples.size(), 2u) << r.what;
    EXPECT_EQ(got.samples[1].primary_fix_valid != 0, r.fix) << r.what;
    if (r.fix) EXPECT_NEAR(got.samples[1].primary_fix.y, 2.5, 1e-6) << r.what;
  }
}

TEST_F(file_fixture, a_bad_number_skips_and_counts_its_line_and_the_load_goes_on) {
  const std::string text =
      "T2025_03_01__140509_007,user,41,131,7,1,2,1000,3,4,5\n"
      "T2025_03_01__140509_017,user,41,131,7,1,two,1000,3,4,5\n"
      "T2025_03_01__140509_027,user,4x,131,7,1,2,1000,3,4,5\n"
      "T2025_03_01__1405a9_037,user,41,131,7,1,2,1000,3,4,5\n"
      "T2025_03_01__140509_047,user,49,7,zero,0,0\n"
      "T2025_03_01__140509_057,user,41,131,7,1,2,1000,3,4,5\n"
      "header line without a time\n"
      "T2025_03_01__140509_067,user,41,131,8,1,2,1000,3,4,5\n";  // no device 8: not counted
  // Of the eight lines two become samples and four are counted as bad: those with two, 4x, 1405a9
  // and zero. The header and the unknown device are passed over without being counted.
  const imu_log_loaded got = load(write(text), 0);
  ASSERT_EQ(got.samples.size(), 2u);
  EXPECT_EQ(got.samples[1].time % 1000, 57);
  EXPECT_EQ(got.bad_lines, 4);
}

TEST_F(file_fixture, a_fix_goes_to_the_sample_near_it_and_marks_a_secondary_fix) {
  std::string text;
  for (int i = 0; i < 6; ++i)
    text += "T1970_01_01__000001_" + std::to_string(100 + i * 20) + ",user,41,131,7,0,0,1000,0,0,0\n";
  // A fix at 1.125 s arrives after the sample of 1.180 s: it goes back to the sample of 1.120 s.
  const std::string fix = "T1970_01_01__000001_125,user,41,129,7,1,1,1,0\n";
  std::string lines = text;
  const size_t at = lines.find("T1970_01_01__000001_180");
  lines.insert(at, fix);
  // When the fix is read, the samples from 1.100 to 1.160 are already there. 1.125 is 5 ms from
  // 1.120 and 15 ms from 1.140, so index 1 takes it.
  const imu_log_loaded got = load(write(lines), 0, true, 40);
  ASSERT_EQ(got.samples.size(), 6u);
  EXPECT_EQ(got.samples[1].primary_fix_valid, 1);
  // 1.120 + 40 ms is nearest to 1.160.
  EXPECT_EQ(got.samples[3].secondary_fix_valid, 1);
  EXPECT_EQ(got.samples[2].secondary_fix_valid, 0);
}

TEST_F(file_fixture, missing_file_and_unwritable_path) {
  imu_log_parser parser(devices, 0, {1, 1, 1}, true);
  imu_log_loaded out;
  EXPECT_FALSE(load_imu_log(folder.file("none.csv"), parser, 0, out));
  // The folder does not exist and is not created; the save reports the failure by its result.
  EXPECT_FALSE(save_imu_log(folder.file("no/such/folder.csv"), {sample(kA, 1, 0, 0)}, nullptr, devices));
}

}  // namespace
}  // namespace vz
