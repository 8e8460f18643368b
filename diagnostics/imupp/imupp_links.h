// What the inertial post-processing needs of the rest of the program: the IMU log window's
// settings and run flags, the beacon list's ticks, the map's IMU dot path, the real-time
// player in its post-processing mode, the stage timing marks, the log saves the search
// makes, and a way onto the GUI thread for the pacing thread. The window and the map plug
// theirs in; the stand-ins below serve until then and in the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "base/util/colors.h"
#include "base/util/vector_3d.h"
#include "diagnostics/imupp/imupp_stage_timings.h"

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
  // Static detection: the window in samples and the spread below which it is static (g).
  int32_t static_np = 8;      // "Np", 1..100
  double static_sigma = 0.005;  // "Sigma, g"
  // The search.
  int32_t start_max_search = 200;   // start-angle iterations before it may end
  int32_t start_best_search = 500;  // start-angle local iterations after an improvement
  int32_t max_search = 200;         // iterations per restart fix before it may end
  int32_t best_search = 50;         // restart-fix local iterations after an improvement
  double ang_sigma = 0.3;           // degrees
  double v_sigma = 0.1;             // m/s
  bool auto_continue = true;        // "Auto continue"
  bool smooth_jumps = true;         // "Jumps smoothing"
};

// The window's values that passes write: a pass requested while another runs does nothing.
struct imupp_run_state {
  bool busy = false;
  bool simple_mode = false;  // only while "IMU+US simple" runs
  int32_t pass_counter = 0;
};

// How a beacon stands in the window's beacon list.
enum class beacon_listing { not_listed, unticked, ticked, ticked_selected };

struct beacon_ticks {
  int32_t listed = 0;
  int32_t ticked = 0;
};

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
  // The path empties itself at its next dot and takes dots again.
  virtual void request_clear() = 0;
  // While suspended the path drops every dot.
  virtual void set_suspended(bool on) = 0;
};

// One output point of the post-processing player.
struct imupp_smoothed_point {
  int64_t time = 0;
  tvector_3d position;
};

// The real-time player in its post-processing mode: it smooths a beacon's accepted fixes and
// stamps each output point with the next time of its output time list.
class imupp_post_player {
 public:
  virtual ~imupp_post_player() = default;
  // Player cleared, no jitter, time list emptied, post-processing mode on.
  virtual void begin() = 0;
  virtual void add_output_time(int64_t t) = 0;
  // Recorded samples per secondary fix (rounded).
  virtual void set_secondary_fix_ratio(int32_t ratio) = 0;
  virtual void add_point(int32_t address, float x, float y, float z, int64_t t) = 0;
  // The beacon's output points, oldest first; empty when the player has no stream of it.
  virtual std::vector<imupp_smoothed_point> output(int32_t address) = 0;
  // Time list emptied, post-processing mode off.
  virtual void end() = 0;
};

// The player's stand-in: every point is put out unchanged at its own time.
class imupp_echo_player : public imupp_post_player {
 public:
  void begin() override;
  void add_output_time(int64_t t) override { times.push_back(t); }
  void set_secondary_fix_ratio(int32_t r) override { ratio = r; }
  void add_point(int32_t address, float x, float y, float z, int64_t t) override;
  std::vector<imupp_smoothed_point> output(int32_t address) override;
  void end() override;

  struct input {
    int32_t address;
    tvector_3d position;
    int64_t time;
  };
  std::vector<input> inputs;
  std::vector<int64_t> times;
  int32_t ratio = -1;
  bool post_mode = false;
  int32_t runs = 0;
};

class imupp_window_link {
 public:
  virtual ~imupp_window_link() = default;
  virtual const imupp_settings& settings() = 0;
  // The accelerometer calibration the settings hold from now on (offsets milli-g).
  virtual void set_acc_calibration(const tvector_3d& offset_mg, const tvector_3d& scale) = 0;
  virtual imupp_run_state& run_state() = 0;
  // corrected_time of the sample at the log scroll's position; kNoTimeCut for none.
  virtual int64_t time_cut() = 0;
  virtual beacon_listing listing(int32_t address) = 0;
  virtual imupp_dot_sink& dots() = 0;
  // How many beacons the list holds and how many of them are ticked.
  virtual beacon_ticks list_ticks() = 0;
  virtual imupp_post_player& post_player() = 0;
  // The window's stage-timing switch and store: marks are made only while it is on, and
  // the search button turns it on when the timing window is open.
  virtual imu_stage_timing_switch& stage_timings() = 0;
  virtual bool timing_window_visible() = 0;
  // The log saves of the search: every 3 s while it runs, and once when it ends (stopped:
  // the operator ended it).
  virtual void save_log_auto() = 0;
  virtual void save_log_final(bool stopped) = 0;
};

// A way onto the GUI thread: the call runs there later, in posting order.
class imupp_gui_thread {
 public:
  virtual ~imupp_gui_thread() = default;
  virtual void post(std::function<void()> call) = 0;
};

// Holds posted calls until the owner runs them on its own thread (tests, and a program
// without an event loop).
class imupp_posted_calls : public imupp_gui_thread {
 public:
  void post(std::function<void()> call) override;
  // Runs the calls waiting now; how many ran.
  int32_t run_pending();

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> calls_;
};

// Keeps every dot in order; the tests' map.
class imupp_recorded_dots : public imupp_dot_sink {
 public:
  void add_dot(const imupp_dot& dot) override;
  void clear_dots() override { dots.clear(); }
  void request_clear() override {
    clear_pending = true;
    suspended = false;
  }
  void set_suspended(bool on) override { suspended = on; }
  std::vector<imupp_dot> dots;
  bool clear_pending = false;
  bool suspended = false;
};

// The map view's dot path: dots that stay until the path is cleared and never fade.
class imupp_map_path_dots : public imupp_dot_sink {
 public:
  explicit imupp_map_path_dots(tdrawitem_dotted_path& path) : path_(path) {}
  void add_dot(const imupp_dot& dot) override;
  void clear_dots() override;
  void request_clear() override;
  void set_suspended(bool on) override;

 private:
  tdrawitem_dotted_path& path_;
};

// The window's stand-in: default settings, no time cut, beacons listed as the map says
// (none: not listed), dots recorded, the echo player, timing marks off, saves counted.
class imupp_window_standin : public imupp_window_link {
 public:
  const imupp_settings& settings() override { return config; }
  void set_acc_calibration(const tvector_3d& offset_mg, const tvector_3d& scale) override {
    config.acc_offset_mg = offset_mg;
    config.acc_scale = scale;
  }
  imupp_run_state& run_state() override { return run; }
  int64_t time_cut() override { return cut; }
  beacon_listing listing(int32_t address) override;
  imupp_dot_sink& dots() override { return *sink; }
  imupp_post_player& post_player() override { return *player; }
  beacon_ticks list_ticks() override;
  imu_stage_timing_switch& stage_timings() override { return timing; }
  bool timing_window_visible() override { return timing_window; }
  void save_log_auto() override { ++auto_saves; }
  void save_log_final(bool stopped) override { final_saves.push_back(stopped); }

  imupp_settings config;
  imupp_run_state run;
  int64_t cut = kNoTimeCut;
  std::map<int32_t, beacon_listing> listings;  // missing: not listed
  imupp_recorded_dots recorded;
  imupp_dot_sink* sink = &recorded;
  imupp_echo_player echo;
  imupp_post_player* player = &echo;
  imu_stage_timing_switch timing;
  bool timing_window = false;
  int32_t auto_saves = 0;
  std::vector<bool> final_saves;
};

}  // namespace vz
