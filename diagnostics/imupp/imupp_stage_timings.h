// When each stage of a post-processing run started and stopped, for the timing diagram:
// the last 1000 finished stage runs in microseconds since the run's reference time. GUI
// thread only; the engine marks the stages only while the timing switch is on.
#pragma once

#include <array>
#include <cstdint>

#include "base/util/colors.h"
#include "base/util/mono_clock.h"

namespace vz {

enum class timu_timing_stage : int32_t {
  branches = 0,
  final_track = 1,
  really_final_track = 2,
  start_angles = 3,
  rtp = 4,
};
inline constexpr int32_t kImuTimingStages = 5;

// How the diagram shows a stage.
struct imu_timing_stage_look {
  const char* legend;
  color_t colour;
  int32_t bar_height_percent;
};
const imu_timing_stage_look& imu_timing_stage_info(timu_timing_stage stage);

struct imu_stage_timing_entry {
  int32_t stage = 0;
  int32_t start = 0;  // microseconds since the reference time
  int32_t stop = 0;
};

class imu_stage_timings {
 public:
  static constexpr int32_t kCapacity = 1000;

  // clock: seconds; empty means the program's monotonic clock.
  explicit imu_stage_timings(seconds_clock clock = {});

  // A new run: the store starts over and the elapsed times count from now.
  void reset();
  void start(timu_timing_stage stage);
  // Stores the stage's entry; nothing when the stage was not started.
  void stop(timu_timing_stage stage);

  // Microseconds since the reference time, halves to even, kept in 32 bits.
  int32_t elapsed_us() const;

  const std::array<imu_stage_timing_entry, kCapacity>& entries() const { return store_; }
  int32_t write_position() const { return write_; }
  bool data() const { return data_; }
  bool redraw_needed() const { return redraw_needed_; }
  void clear_redraw_needed() { redraw_needed_ = false; }
  // Bumped by every reset, so a diagram knows to rebuild its legend.
  int32_t run_number() const { return run_; }

 private:
  double now() const { return clock_ ? clock_() : mono_now(); }

  seconds_clock clock_;
  double reference_ = 0;
  std::array<imu_stage_timing_entry, kImuTimingStages> current_{};
  // A stage started at the very reference time has start 0 too, so whether it runs is kept
  // apart from its start.
  std::array<bool, kImuTimingStages> running_{};
  std::array<imu_stage_timing_entry, kCapacity> store_{};
  int32_t write_ = 0;
  bool data_ = false;
  bool redraw_needed_ = false;
  int32_t run_ = 0;
};

// The engine's stage marks: made only while the switch is on (the timing window was open
// when the search started).
struct imu_stage_timing_switch {
  imu_stage_timings* store = nullptr;
  bool enabled = false;

  void start(timu_timing_stage stage) const {
    if (enabled && store) store->start(stage);
  }
  void stop(timu_timing_stage stage) const {
    if (enabled && store) store->stop(stage);
  }
};

}  // namespace vz
