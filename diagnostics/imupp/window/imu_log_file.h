// IMU log files: a recording of mobile-beacon IMU samples written as lines of the program's
// CSV log (gyroscope zeros, raw IMU samples, their ultrasound positions and the final track
// points of the post-processing), and read back from such a file or from any CSV log the
// program wrote. Lines carry the sample's own time, so a save and a load give back the same
// times whatever the IMU shift. Plain C++, GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/imupp_records.h"

namespace vz {

// The kinds of file names.
inline constexpr int32_t kImuLogOffered = 0;      // the Save button's proposal
inline constexpr int32_t kImuLogAutosave = 1;     // every 3 s during a search: one file a minute
inline constexpr int32_t kImuLogFinal = 2;        // a search that ended by itself
inline constexpr int32_t kImuLogInterrupted = 3;  // a search the operator stopped

// The CSV logs' file-name ending reduced to one file-name component: only letters, digits,
// '.', '_' and '-' stay, and no leading dot, so the setting can never lead a name out of
// its folder.
std::string imu_log_safe_ending(const std::string& ending);

// The file name without folder and extension at the local date-time `now`.
std::string imu_log_name(int32_t kind, const std::string& ending, double now);

// Writes the whole recording, replacing the file. final_track_of: a channel's final track
// for an address (null when the address has no channel). False when the file could not be
// written.
bool save_imu_log(const std::string& path, const std::vector<timu_log_item>& samples,
                  const std::function<const timu_point_array*(int32_t)>& final_track_of,
                  imupp_devices_link& devices);

// What a parsed line is.
inline constexpr int32_t kImuLineUnused = -1;
inline constexpr int32_t kImuLinePosition = 0;
inline constexpr int32_t kImuLineSample = 1;
inline constexpr int32_t kImuLineGyroZero = 2;
inline constexpr int32_t kImuLineFinalPoint = 3;

class imu_log_parser {
 public:
  imu_log_parser(imupp_devices_link& devices, int32_t imu_shift, const tvector_3d& gyro_scale,
                 bool modem_positions_usable);

  // One line into s (a final-track point's position goes to s.fix_position); the kind.
  int32_t parse_line(std::string_view line, timu_log_item& s);

  // Lines skipped because a field that must be a whole number was not one.
  int32_t bad_lines = 0;
  // The gyroscope zeros the file's zero lines gave, per address (raw units).
  std::array<tvector_3d, 256> log_gyro_zero{};

 private:
  int32_t parse_fields(timu_log_item& s);

  imupp_devices_link& devices_;
  int32_t imu_shift_;
  tvector_3d gyro_scale_;
  bool modem_positions_usable_;
  std::vector<std::string_view> fields_;
};

struct imu_log_loaded {
  std::vector<timu_log_item> samples;
  // The final tracks the file holds, per address in the order first met.
  std::vector<std::pair<int32_t, timu_point_array>> final_tracks;
  // Addresses that had samples or final-track points, in the order first met.
  std::vector<int32_t> addresses;
  int32_t bad_lines = 0;
};

// Reads the file; false when it cannot be opened. us_shift: ms between a fix and the sample
// that takes it as its secondary fix.
bool load_imu_log(const std::string& path, imu_log_parser& parser, int32_t us_shift, imu_log_loaded& out);

}  // namespace vz
