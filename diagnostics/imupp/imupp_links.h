// What the inertial post-processing needs of the rest of the program: the IMU log window's
// settings and run flags, the beacon list's ticks, the map's IMU dot path, and the final-track
// builder that runs at the end of a final pass. The window and the map plug theirs in; the
// stand-ins below serve until then and in the tests.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "base/util/colors.h"
#include "map/engine/vector_3d.h"

namespace vz {

class timu_post_processing_channel;
class tdrawitem_dotted_path;

enum class branch_mode : int32_t { angles = 0, velocity = 1, angles_and_velocity = 2 };

// The window's controls as the engine reads them at every pass.
struct imupp_settings {
  bool multi_imu_mode = true;         // "Multi IMU track"
  bool xy_only = false;               // "XY only": distances over x and y
  int32_t branch_us_points = 4;       // "US points", 2..30
  double kus = 1.0;                   // "K US": pull towards the fix in simple mode
  branch_mode branches_mode = branch_mode::angles_and_velocity;
  tvector_3d acc_offset_mg;           // accelerometer offsets, milli-g
  tvector_3d acc_scale{1, 1, 1};
  bool imu_track = true;              // "Show IMU track"
  bool show_current_case = false;     // "Show current case"
  bool final_imu_track = true;        // "Show IMU track" of the user view
  bool us_track = true;               // "Show ultrasonic track"
  bool rtp_track = true;              // "Show RTP track"
  bool show_acceleration = false;     // "Show acceleration vector"
};

// The window's values that passes write: a pass requested while another runs does nothing.
struct imupp_run_state {
  bool busy = false;
  bool simple_mode = false;  // only while "IMU+US simple" runs
  int32_t pass_counter = 0;
};

// How a beacon stands in the window's beacon list.
enum class beacon_listing { not_listed, unticked, ticked, ticked_selected };

// No time cut: every sample is drawn and kept.
inline constexpr int64_t kNoTimeCut = 0x1FFFFFFFFFFFFFFF;

// One dot of the map's IMU path. kind is the dot's form (kDotNormal or kDotSmall) and label
// the digit drawn beside it (-1 none).
struct imupp_dot {
  uint8_t address = 0;
  tvector_3d position;
  color_t colour = 0;
  int32_t kind = 0;
  int32_t label = -1;
};

class imupp_dot_sink {
 public:
  virtual ~imupp_dot_sink() = default;
  virtual void add_dot(const imupp_dot& dot) = 0;
  virtual void clear_dots() = 0;
};

class imupp_window_link {
 public:
  virtual ~imupp_window_link() = default;
  virtual const imupp_settings& settings() = 0;
  virtual imupp_run_state& run_state() = 0;
  // corrected_time of the sample at the log scroll's position; kNoTimeCut for none.
  virtual int64_t time_cut() = 0;
  virtual beacon_listing listing(int32_t address) = 0;
  virtual imupp_dot_sink& dots() = 0;
  // A final pass has gathered its fix contexts: blend them and build the corrected track.
  virtual void final_pass_done(timu_post_processing_channel& channel) = 0;
};

// Keeps every dot in order; the map's stand-in until the IMU path is plugged in.
class imupp_recorded_dots : public imupp_dot_sink {
 public:
  void add_dot(const imupp_dot& dot) override { dots.push_back(dot); }
  void clear_dots() override { dots.clear(); }
  std::vector<imupp_dot> dots;
};

// The map view's dot path: dots that stay until the path is cleared and never fade.
class imupp_map_path_dots : public imupp_dot_sink {
 public:
  explicit imupp_map_path_dots(tdrawitem_dotted_path& path) : path_(path) {}
  void add_dot(const imupp_dot& dot) override;
  void clear_dots() override;

 private:
  tdrawitem_dotted_path& path_;
};

// The window's stand-in: default settings, no time cut, every beacon ticked, dots recorded,
// no final-track builder.
class imupp_window_standin : public imupp_window_link {
 public:
  const imupp_settings& settings() override { return config; }
  imupp_run_state& run_state() override { return run; }
  int64_t time_cut() override { return cut; }
  beacon_listing listing(int32_t address) override;
  imupp_dot_sink& dots() override { return *sink; }
  void final_pass_done(timu_post_processing_channel&) override { ++final_passes; }

  imupp_settings config;
  imupp_run_state run;
  int64_t cut = kNoTimeCut;
  std::map<int32_t, beacon_listing> listings;  // missing: not listed
  imupp_recorded_dots recorded;
  imupp_dot_sink* sink = &recorded;
  int32_t final_passes = 0;
};

}  // namespace vz
