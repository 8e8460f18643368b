// The real-time player: turns the irregular positions of a mobile beacon (a few fixes a
// second, each with its own time) into a smooth track on a 10 ms grid. One stream per
// device key keeps a short history of raw samples; every new sample fits a low-order
// polynomial in time to the recent history and produces output points from the newest
// output point onwards. The player is passive: its owners feed it and read the output
// list on the GUI thread; nothing here locks.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <queue>
#include <vector>

#include "base/util/matrix.h"

namespace vz {

// One raw sample or one output point.
struct trealtime_player_log_item {
  double x = 0, y = 0, z = 0;  // metres
  float angle = 0;             // degrees
  uint8_t angle_valid = 0;     // raw samples only
  int64_t time = 0;            // Unix ms
  int32_t count = 0;           // raw: the player's forward count; computed: samples in the fit
  int32_t flags = 0;
  uint8_t raw = 0;  // 1: a raw sample passed through unchanged
  int32_t tag = 0;
};

// Flags of an output point.
constexpr int32_t kRtpJumpFlag = 8;
constexpr int32_t kRtpSplineSegmentStart = 1;
constexpr int32_t kRtpSplineMark = 3;

// A key's low 8 bits are the device address; this bit marks a second source of positions.
constexpr int32_t kRtpSecondSource = 0x400;

constexpr int kRtpRawCapacity = 40;
constexpr int kRtpBlendSlots = 2500;  // 25 s of the 10 ms grid
constexpr int32_t kRtpOutputCapacity = 6000;

// Modes of add_point_by_mode.
constexpr int32_t kRtpModeImuSmoothed = 0;
constexpr int32_t kRtpModeSmoothed = 1;
constexpr int32_t kRtpModeSpline = 2;
constexpr int32_t kRtpModeAnchored = 3;
// Options of the smoothed law.
constexpr int32_t kRtpOptionNoOutput = 1;
constexpr int32_t kRtpOptionLinear = 4;

// Program-wide switches shared by every player. The IMU log window's post-processing fills
// the timestamps and switches timestamps mode on for its run; its counts and smoothing
// factor feed the smoothed law in mode 0.
struct rtp_control_state {
  std::vector<int64_t> timestamps;
  int32_t next_timestamp = 0;
  bool timestamps_mode = false;
  bool no_jitter = false;
  int32_t imu_forward = 0;
  int32_t imu_backward = 0;
  float imu_smoothing = 0;
};
rtp_control_state& rtp_control();

// Where a flush draws, re-positions and logs the new points: the map view's track paths and
// device items, and the CSV log. Declared here for the owner of the map feed to implement.
class rtp_track_target {
 public:
  virtual ~rtp_track_target() = default;
  // Get-or-create of the device item of the address; false when there is none.
  virtual bool device_item(int32_t address) = 0;
  // The item's dots buffer adjusts its size.
  virtual void adjust_dots(int32_t address) = 0;
  // A track dot on ultrasound track path `path` (0 the first, 2 the third); true when added.
  virtual bool add_track_dot(int32_t path, int32_t address, const trealtime_player_log_item& p, int32_t colour,
                             float dot_size, int64_t dot_time) = 0;
  // The dot just added is recorded in the item's dots buffer under the time.
  virtual void record_dot(int32_t address, int64_t time) = 0;
  // The item's dots buffer restarts its search just after its write position.
  virtual void restart_dot_search(int32_t address) = 0;
  // The dot of the device's track within 5 ms of the time takes the position (and the
  // highlight colour when asked).
  virtual void move_dot(int32_t address, int64_t time, double x, double y, double z, bool coloured) = 0;
  // One line of the player's points in the CSV log; `when` is a day-based date-time (UTC).
  virtual void log_point(double when, uint8_t address, int32_t second_source, double x, double y, double z) = 0;
};

class trealtime_player;

class trealtime_player_stream {
 public:
  trealtime_player_stream(trealtime_player& player, int32_t key);

  int32_t key() const { return key_; }
  int32_t new_point_count() const { return new_points_; }
  const std::vector<trealtime_player_log_item>& raw_samples() const { return raw_; }
  // Oldest first; the owners read it directly.
  const std::deque<trealtime_player_log_item>& output() const { return output_; }
  const trealtime_player_log_item& last_result() const { return last_result_; }
  const mat2& normal_matrix() const { return normal_; }
  bool live() const { return live_; }
  // The blend slot of a grid time (a multiple of 10 ms): its point and how many fits
  // moved it; false while no slot holds that time.
  bool blend_slot(int64_t grid_time, trealtime_player_log_item& point, int32_t& blends) const;

  // Lists emptied, jitter memory, times and last position cleared, first fit pending, every
  // blend slot free. The new-point count, the jump ring and the smoothing memory stay.
  void reset();

 private:
  friend class trealtime_player;

  struct slot_entry {
    int64_t key = 0;
    trealtime_player_log_item point;
    int32_t blends = 0;
    bool used = false;
  };

  struct scan_result {
    std::vector<int32_t> s;  // raw positions, newest first
    bool too_few = false;
    int32_t stop = -1;  // the position the scan stopped at (taken last, or refused for its age)
  };

  struct fit_frame {
    std::vector<const trealtime_player_log_item*> set;
    std::vector<double> taus;
    double a2 = 0;
  };
  struct fit_coefficients {
    double c1 = 0, c2 = 0;  // linear, quadratic
  };

  void jitter(float& x, float& y, float z);
  void append_raw(float x, float y, float z, float angle, bool angle_valid, int64_t time);
  void append_output(const trealtime_player_log_item& p);
  scan_result scan(int32_t first, int32_t wanted) const;
  void extend_run(scan_result& r, int32_t j) const;
  double tau(int64_t time) const;
  void jump_test(trealtime_player_log_item& p);
  trealtime_player_log_item pass_through();
  bool prepare_fit(const std::vector<int32_t>& samples, int32_t outputs, fit_frame& f);
  template <class Value>
  fit_coefficients fit_values(const fit_frame& f, Value value, double v0, bool linear) const;
  trealtime_player_log_item anchored_law(bool angle_valid, int32_t tag);
  trealtime_player_log_item smoothed_law(int32_t mode, int32_t options);
  trealtime_player_log_item spline_law();
  void blend(const trealtime_player_log_item& p, bool first, bool emit);
  void free_slots_below(int64_t key);

  trealtime_player& player_;
  int32_t key_;
  int32_t new_points_ = 0;
  std::vector<trealtime_player_log_item> raw_;
  std::deque<trealtime_player_log_item> output_;
  trealtime_player_log_item last_result_;
  mat2 normal_;
  float last_x_ = 0, last_y_ = 0, last_z_ = 0;
  int64_t last_time_ = 0, previous_time_ = 0;
  float dt_ = 0;
  std::array<double, 9> memory_{};  // per coordinate: quadratic, linear, base
  bool first_fit_ = true;
  std::vector<slot_entry> slots_;
  // Used slots by grid key, and the free slots (the highest-numbered is taken first).
  std::map<int64_t, int32_t> slot_of_key_;
  std::priority_queue<int32_t> free_slots_;
  std::vector<double> jump_ring_;
  int32_t jump_index_ = 0;
  bool live_ = true;
};

class trealtime_player {
 public:
  trealtime_player(int32_t forward, int32_t backward, int32_t jump_percent, int32_t output_capacity);

  // Read at every use by every stream, so a change applies from the next sample.
  int32_t forward;
  int32_t backward;
  int32_t jump_percent;
  int32_t output_capacity;

  trealtime_player_stream& get_stream(int32_t key);
  trealtime_player_stream* find_stream(int32_t key);
  void reset_stream(int32_t key);
  void clear();
  size_t stream_count() const { return streams_.size(); }

  // A live sample: jitter, raw history, reset distance, then the anchored quadratic law
  // with blending on the grid. `ok` is true once the stream is at hand.
  trealtime_player_log_item add_point(int32_t key, float x, float y, float z, float angle, bool angle_valid,
                                      int64_t time, bool& ok, int32_t tag, float reset_distance);
  // A recorded sample through the law the mode chooses (see the kRtpMode constants).
  trealtime_player_log_item add_point_by_mode(int32_t key, float x, float y, float z, int64_t time, int32_t mode,
                                              int32_t options, bool& ok);

  // Draws and logs the new points of the key's stream (path 1 is the third track path).
  void flush_to_track(rtp_track_target& target, int32_t key, int32_t colour, bool skip_drawing, float dot_size,
                      int32_t path_selector);
  // Draws without logging; raw pass-through points only when asked.
  void flush_smoothed_to_track(rtp_track_target& target, int32_t key, int32_t colour, bool skip_drawing,
                               float dot_size, int32_t path_selector, bool include_raw);
  // Re-positions the device's dots already drawn and logs.
  void flush_to_device_item(rtp_track_target& target, int32_t key, bool skip);
  // The new points of the key's stream, oldest first, for an owner that places them itself;
  // they are then no longer new. Empty without a stream.
  std::vector<trealtime_player_log_item> consume_new_points(int32_t key);

 private:
  friend class trealtime_player_stream;
  // The new points of a stream, oldest first; empty when there are none.
  std::vector<trealtime_player_log_item> take_new_points(trealtime_player_stream& s) const;
  void flush_dots(rtp_track_target& target, int32_t key, int32_t colour, bool skip_drawing, float dot_size,
                  int32_t path_selector, bool smoothed, bool include_raw);

  std::vector<std::unique_ptr<trealtime_player_stream>> streams_;
};

// The program's players: the map's two and the IMU log window's.
trealtime_player& rtp_player_1();
trealtime_player& rtp_player_imu();
trealtime_player& rtp_player_2();

}  // namespace vz
