// The AI track log: training and check data for a learning position solver. Each track
// point that a rovik device streams becomes one CSV line with the time stamp, the air
// temperature, the latest accelerometer and gyroscope values, the position and three
// candidate distances to each of three beacons. A check file writes "no data" in place of
// the positions, so that a solver's output can be compared with the truth kept elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vz {

// The track-point record as the stream logger hands it over (59 bytes, little-endian).
constexpr size_t kTrackPointSize = 59;

struct track_point_beacon {
  uint8_t address = 0;
  std::array<int32_t, 3> candidates_mm{};
};

struct track_point {
  uint32_t timestamp_ms = 0;
  uint32_t time_reset_index = 0;
  std::array<int32_t, 3> position_mm{};
  std::array<track_point_beacon, 3> beacons{};  // A, B, C
};

// Decodes a record; bytes beyond `length` read as 0, so that a short record never reads
// past its end (a beacon it does not hold then has no data).
track_point decode_track_point(const uint8_t* data, size_t length);

struct imu_values {
  std::array<int32_t, 3> accel{};  // mg
  std::array<int32_t, 3> gyro{};   // 1/10 degree per second
};

// A raw gyroscope value in 1/10 degree per second: round(raw x 0.0175 x 10), halves to even.
int32_t gyro_tenths_dps(int32_t raw);

// The file's header, every line without its line end.
const std::vector<std::string>& ai_track_header_lines();
// One data line; `beacons` are the file's three beacon addresses.
std::string ai_track_data_line(const track_point& p, const std::array<uint8_t, 3>& beacons, int32_t temperature_c,
                               const imu_values& imu, bool check_mode);
// The file name: the time stamp with seconds, then "_ai_track_log_learn.csv", or
// "_ai_track_log_check" with the check index and ".csv".
std::string ai_track_file_name(const std::string& stamp, bool check_mode, int32_t check_index);

// One recording: the header and the beacons come with its first record.
class tai_track_file {
 public:
  ~tai_track_file();
  bool create(const std::string& path);  // replaces a file of that name
  void close();
  bool is_open() const { return file_ != nullptr; }
  void add(const track_point& p, int32_t temperature_c, const imu_values& imu, bool check_mode);
  int32_t written() const { return written_; }
  const std::array<uint8_t, 3>& beacons() const { return beacons_; }

 private:
  std::FILE* file_ = nullptr;
  int32_t written_ = 0;
  std::array<uint8_t, 3> beacons_{};
};

}  // namespace vz
