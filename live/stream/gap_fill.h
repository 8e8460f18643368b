// The frame statistics of the fused-track streams that reach the program through the USB
// units' processors: per stream channel (one processor and one device address) the frames
// received and lost (by the stamp gaps and by the frame counter), the largest gap, the
// measured frame period (the grid), rolled once a second, and a status text for the command
// files. The program computes no track of its own, so no frame is ever filled: the fill
// settings are only shown and the fill counters stay 0. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tessaro.h"

namespace vz {

class tstream_process_class;

// The 11 frame counters of a channel, in this order.
struct tfill_counters {
  int32_t real = 0, filled = 0, lost = 0, air = 0, late = 0, unfilled = 0, prov = 0, herm = 0,
          reshaped = 0, endshaped = 0, gapmax = 0;
};

struct tfill_state {
  const tstream_process_class* processor = nullptr;
  std::string port;
  int32_t key = 0;
  int32_t base = 0;
  std::array<uint8_t, 47> last_frame{};
  bool valid = false;
  int64_t last_stamp = 0;
  int32_t last_counter = -1;
  bool counter_seen = false;
  int64_t covered = 0;
  double period = 0;
  int32_t period_samples = 0;
  int64_t restored_ms = 0;  // date-time scale
  int32_t restored = 0;
  double roll_time = 0;
  tfill_counters second, last_second, totals;
};

// The time-stamp guard's settings as the gap filling hands them over.
struct stamp_guard_settings {
  int32_t grid_ms = 12;
  int32_t guard_ms = 0;
  int32_t relock_ms = 60000;
  int32_t period_frames = 256;
  int32_t gap_pct = 2;
};

// Moves a period towards a sample, unless the sample lies more than `hole` periods away
// (above p × hole or below p / hole); answers whether the sample was taken.
bool move_period(double& period, double sample, int32_t n, double hole);

class gap_fill {
 public:
  void note_frame(const tstream_process_class* p, const std::string& port, const processed_imu& r, double now);
  void note_rhu_frame(const tstream_process_class* p, const std::string& port, int32_t key, double now);
  void tick(const tstream_process_class* p, double now);
  void drop_processor(const tstream_process_class* p);
  // The measured period of the first state of the key (key <= 0: the last key seen).
  double grid_period(int32_t key, int32_t& samples) const;
  // The frame counter of a record and its modulus; -1 and 0 without a counter source.
  static int32_t frame_counter(const processed_imu& r, int32_t& modulus);
  static std::string counter_field_text();
  static stamp_guard_settings guard_settings();
  tfill_counters last_second_totals() const { return last_totals_; }
  static uint32_t dot_color();
  static std::string colour_name();
  void reset();
  std::string status_text(double now) const;

  const std::vector<tfill_state>& states() const { return states_; }

 private:
  tfill_state& state_of(const tstream_process_class* p, const std::string& port, int32_t key);
  void roll(tfill_state& s, double now);
  void sum_last_second();

  std::vector<tfill_state> states_;
  int32_t last_key_ = -1;
  tfill_counters last_totals_;
};

gap_fill& stream_gap_fill();

}  // namespace vz
