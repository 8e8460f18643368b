// A device's ring of its most recent track dots with their time stamps and raw positions.
// When a real-time player later finds the smoothed position for one of those stamps, the
// ring stores it and bends the recent dots onto a blend of smoothed and raw positions, so
// the track runs smoothly into its newest points. The dots belong to the track-dot path;
// the ring only points to them and moves them in place (GUI thread only).
#pragma once

#include <cstdint>
#include <vector>

#include "base/util/vector_3d.h"
#include "map/view/track_dots.h"

namespace vz {

class tflexible_dots_buffer {
 public:
  static constexpr int32_t kInitialSlots = 10;
  static constexpr int32_t kGrownSlots = 1000;
  // A stored stamp matches one within this many milliseconds (exclusive).
  static constexpr int64_t kMatchWindowMs = 5;

  struct slot {
    int64_t time_ms = 0;
    track_dot* dot = nullptr;
    tvector_3d raw_position;
    tvector_3d smoothed_position;
    bool matched = false;
    int32_t pass = 0;
  };

  tflexible_dots_buffer() { clear(); }

  void clear();
  void resize(int32_t n);
  void add(int64_t time_ms, track_dot* dot);
  // fix_period_s: the owner's time between its last two fixes; player_window: the sum of
  // the real-time players' smoothing parameters.
  void check_capacity(double fix_period_s, int32_t player_window);
  void start_match();
  // Whether a stored stamp matched; the recent dots are blended when one did.
  bool match(int64_t time_ms, const tvector_3d& smoothed);
  void forget_dot(const track_dot* dot);

  int32_t length() const { return int32_t(slots_.size()); }
  const slot& at(int32_t i) const { return slots_[size_t(i)]; }
  int32_t write_pos() const { return write_pos_; }
  int32_t read_pos() const { return read_pos_; }
  int32_t mismatch_count() const { return mismatch_count_; }

  // The players' settings: slots walked back by a blend, and colour marking of the dots.
  int32_t sigmoid_steps = 100;
  bool coloured = false;

 private:
  std::vector<slot> slots_;
  int32_t write_pos_ = 0;
  int32_t read_pos_ = 0;
  int32_t mismatch_count_ = 0;
  int32_t pass_counter_ = 0;

  void blend_from(int32_t m);
};

}  // namespace vz
