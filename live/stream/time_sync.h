// The relation between the modem's clock and the PC clock. The modem stamps what it streams
// with its own clock; rovik positions with a real-time stamp give one sample each (modem
// stamp, PC clock), and the largest modem-minus-PC difference over a window of time is the
// offset: a packet can only arrive late, never early, so the largest difference is the one
// least delayed. The current window and the one before are kept so that a fresh window
// does not show a worse offset than the last complete one.
//
// record_time and time_sync_sample run on the stream reader threads; everything else on the
// GUI thread. One lock guards the fields, so a reader never sees half a sample.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/logs/device_clock.h"
#include "live/stream/rolling_median.h"

namespace vz {

// The ultrasound sync's fields as one sample left them.
struct time_sync_snapshot {
  bool valid = false;  // a sample, the last less than 5 s old
  int32_t samples = 0;
  double age_s = 0;  // since the last sample
  int64_t last_modem_ms = 0, last_pc_ms = 0;
  double last_diff_ms = 0, offset_ms = 0;
  double window_s = 0;  // the offset window's length
  // "valid: offset +12 ms (window 5 s)", "stale: last sample 7.5 s ago" or "no real-time
  // sample yet".
  std::string status_text() const;
};

class modem_time_sync {
 public:
  modem_time_sync();

  // Date-time of a record stamp. Real-time stamps are Unix milliseconds of the modem's
  // clock, taken as local wall time; other stamps are device counts turned into
  // date-times by the stream's own device clock (re-based on now when 2 s or more off).
  double record_time(int64_t stamp_ms, bool real_time);
  // One sample of a real-time position: modem stamp and PC clock, both in ms.
  void time_sync_sample(int64_t modem_ms, int64_t pc_ms);
  // One sample of a fused inertial record (pc_ms of 0 or less: now).
  void fusion_sync_sample(int64_t device_ms, int64_t pc_ms);
  // The smoothed delay of real-time stamps (record time minus now).
  void stamp_delay_update(double record_datetime);

  bool time_sync_valid() const;
  time_sync_snapshot snapshot() const;
  double time_sync_offset_ms() const;
  int64_t time_sync_last_modem_ms() const;
  int64_t time_sync_last_pc_ms() const;
  double time_sync_last_diff_ms() const;
  bool modem_clock_now_ms(int64_t& out) const;
  int64_t fusion_clock_at(int64_t pc_ms) const;
  bool fusion_sync_valid() const;
  double fusion_offset_minus_us() const;
  double stamp_delay_ms() const;
  bool stamp_delay_valid() const;
  // The median of the frame intervals and how many intervals were taken (at most 32).
  double frame_median_ms() const;
  int32_t frame_interval_count() const;

  // "+12.3 s", "-250 ms" or empty when neither the sync nor the delay filter is valid.
  std::string time_offset_text() const;

  // Everything back to the start of the program.
  void reset();

 private:
  struct window {
    int32_t count = 0;
    int64_t start = 0;
    double current_max = 0;
    double previous_max = -1e300;
    bool previous_valid = false;
    double last_time = 0;  // date-time
    double best() const {
      return previous_valid && previous_max > current_max ? previous_max : current_max;
    }
    void take(double diff, int64_t pc_ms, double window_ms);
  };

  bool sync_valid_locked(double now) const;
  void delay_update_locked(double record_datetime, double now);

  mutable std::mutex lock_;
  window us_;
  window fusion_;
  int64_t last_modem_ms_ = 0;
  int64_t last_pc_ms_ = 0;
  double last_diff_ = 0;
  rolling_median<31> intervals_;
  int32_t interval_count_ = 0;
  double delay_ = 0;
  double delay_time_ = 0;
  int32_t delay_count_ = 0;
  tdevice_timestamp device_counts_;
};

// The program's one time synchronisation.
modem_time_sync& time_sync();

// "+" or "-", then "%.1f s" of the magnitude / 1000 from 10000 ms on, else "%.0f ms".
std::string offset_text(double ms);

}  // namespace vz
