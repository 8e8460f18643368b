/*
 * Estimates how far the modem's clocks are from the PC clock by keeping the largest difference of
 * device time minus PC time over a window. A delay on the way makes that difference smaller, so
 * the largest comes from the fastest delivery. Two sample methods feed a window each, while
 * record_time turns stamps into date-times and smooths a separate delay that serves as a fallback
 * for the offset text. One non-recursive mutex guards the shared state, so the helpers ending in
 * _locked need it held and must not take it.
 */
#include "live/stream/time_sync.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "live/stream/live_clock.h"
#include "live/trackers/device_health.h"

namespace vz {

namespace {

// Date-times count in days, so this is 5 s, the age at which samples stop being valid.
constexpr double kValidDays = 5.0 / 86400.0;

// Half the configured time, because a window keeps a current and a previous part. A setting of 4 s
// gives 2000 ms, and 0 gives the floor of 500 ms.
double window_ms() {
  const double w = double(gparams().us_time_sync_window_s) * 0.5 * 1000.0;
  return std::max(w, 500.0);
}

}  // namespace

modem_time_sync::modem_time_sync() {
  device_counts_.now = [] { return live_now(); };
}

void modem_time_sync::window::take(double diff, int64_t pc_ms, double w) {
  const double since = double(pc_ms) - double(start);
  // The first sample, or one more than four parts after the start, begins afresh, because the
  // older maximum says too little about the clock now. The -1e300 lies below any difference of two
  // 64-bit stamps.
  if (count == 0 || since > 4 * w) {
    start = pc_ms;
    current_max = diff;
    previous_max = -1e300;
    previous_valid = false;
  } else if (since > w) {
    // The finished part is kept when a new one starts, so an estimate survives the change while
    // the current part still has few samples.
    previous_max = current_max;
    previous_valid = true;
    start = pc_ms;
    current_max = diff;
  } else if (diff > current_max) {
    current_max = diff;
  }
}

double modem_time_sync::record_time(int64_t stamp_ms, bool real_time) {
  const double now = live_now();
  std::lock_guard<std::mutex> g(lock_);
  // Without real time the stamp is a running count, cut to its low 32 bits and converted against
  // the PC clock. Zero means no stamp and gives the current time. This path leaves the delay
  // alone.
  if (!real_time) {
    if (stamp_ms == 0) return now;
    const auto count = uint32_t(uint64_t(stamp_ms));
    device_counts_.sync(count);
    return device_counts_.to_datetime(count);
  }
  const int64_t seconds = stamp_ms / 1000;
  const int64_t rest = stamp_ms % 1000;
  const double t = kUnixEpochDays + double(seconds) / 86400.0 + double(rest) / kMsPerDay;
  delay_update_locked(t, now);
  return t;
}

void modem_time_sync::delay_update_locked(double t, double now) {
  const double delay = (t - now) * kMsPerDay;
  // Each sample moves the delay by a twentieth: 100 ms and a new 120 ms give 101 ms. After a break
  // of more than 5 s the new value replaces the old one outright.
  if (delay_count_ > 0 && now - delay_time_ <= kValidDays)
    delay_ += (delay - delay_) * 0.05;
  else
    delay_ = delay;
  delay_time_ = now;
  ++delay_count_;
}

void modem_time_sync::stamp_delay_update(double record_datetime) {
  const double now = live_now();
  std::lock_guard<std::mutex> g(lock_);
  delay_update_locked(record_datetime, now);
}

void modem_time_sync::time_sync_sample(int64_t a, int64_t b) {
  const double now = live_now();
  const double w = window_ms();
  std::lock_guard<std::mutex> g(lock_);
  // Repeated or backward stamps give no interval, though they still enter the offset window below.
  if (us_.count > 0 && a > last_modem_ms_) {
    // Stamps come from the stream: their differences are taken in double, where no value
    // a modem sends can overflow.
    const double d = double(a) - double(last_modem_ms_);
    // The first interval is taken unchecked, as there is no median yet. With a median of 60 ms
    // only intervals between 20 and 180 ms count, which keeps long pauses out of the cycle time.
    if (interval_count_ == 0 || (d < 3 * intervals_.median() && d > intervals_.median() / 3)) {
      intervals_.add(d);
      interval_count_ = std::min(interval_count_ + 1, 32);
    }
  }
  // This call runs with lock_ held, so it must not call back into this object.
  clock_drift().sample(a, b);
  const double diff = double(a) - double(b);
  us_.take(diff, b, w);
  last_modem_ms_ = a;
  last_pc_ms_ = b;
  last_diff_ = diff;
  us_.last_time = now;
  ++us_.count;
}

void modem_time_sync::fusion_sync_sample(int64_t device_ms, int64_t pc_ms) {
  const double now = live_now();
  if (pc_ms <= 0) pc_ms = datetime_to_unix_ms(now);
  const double w = window_ms();
  std::lock_guard<std::mutex> g(lock_);
  fusion_.take(double(device_ms) - double(pc_ms), pc_ms, w);
  fusion_.last_time = now;
  ++fusion_.count;
}

bool modem_time_sync::sync_valid_locked(double now) const {
  return us_.count > 0 && now - us_.last_time < kValidDays;
}

bool modem_time_sync::time_sync_valid() const {
  const double now = live_now();
  std::lock_guard<std::mutex> g(lock_);
  return sync_valid_locked(now);
}

time_sync_snapshot modem_time_sync::snapshot() const {
  const double now = live_now();
  const double w = window_ms();
  std::lock_guard<std::mutex> g(lock_);
  time_sync_snapshot s;
  // All fields are read under one lock and so belong to the same sample, which separate getter
  // calls cannot promise.
  s.valid = sync_valid_locked(now);
  s.samples = us_.count;
  s.age_s = us_.count > 0 ? (now - us_.last_time) * 86400.0 : 0;
  s.last_modem_ms = last_modem_ms_;
  s.last_pc_ms = last_pc_ms_;
  s.last_diff_ms = last_diff_;
  s.offset_ms = us_.best();
  s.window_s = w / 1000.0;
  return s;
}

std::string time_sync_snapshot::status_text() const {
  char buf[96];
  if (samples == 0) return "no real-time sample yet";
  if (!valid) {
    std::snprintf(buf, sizeof buf, "stale: last sample %.1f s ago", age_s);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "valid: offset %s (window %.1f s)", offset_text(offset_ms).c_str(), window_s);
  return buf;
}

double modem_time_sync::time_sync_offset_ms() const {
  std::lock_guard<std::mutex> g(lock_);
  return us_.best();
}

int64_t modem_time_sync::time_sync_last_modem_ms() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_modem_ms_;
}

int64_t modem_time_sync::time_sync_last_pc_ms() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_pc_ms_;
}

double modem_time_sync::time_sync_last_diff_ms() const {
  std::lock_guard<std::mutex> g(lock_);
  return last_diff_;
}

bool modem_time_sync::modem_clock_now_ms(int64_t& out) const {
  const double now = live_now();
  std::lock_guard<std::mutex> g(lock_);
  if (!sync_valid_locked(now)) return false;
  // The last modem stamp is carried on by the PC time since then: stamp 1000 taken at PC 5000
  // gives 1200 at PC 5200. Use out only when the result is true.
  return !__builtin_add_overflow(last_modem_ms_, datetime_to_unix_ms(now) - last_pc_ms_, &out);
}

int64_t modem_time_sync::fusion_clock_at(int64_t pc_ms) const {
  if (pc_ms <= 0) pc_ms = pc_clock_ms();
  std::lock_guard<std::mutex> g(lock_);
  const double best = fusion_.best();
  // An offset no clock can have (a stamp of nonsense) gives no time either.
  if (fusion_.count == 0 || !(std::fabs(best) < 1e15)) return 0;
  // The limit above also keeps llround within range, and its negated form rejects NaN. The
  // offset's age is not checked here; fusion_sync_valid does that.
  return pc_ms + int64_t(std::llround(best));
}

bool modem_time_sync::fusion_sync_valid() const {
  const double now = live_now();
  std::lock_guard<std::mutex> g(lock_);
  // Both windows must have completed a part, so that neither offset rests on just the first few
  // samples.
  return sync_valid_locked(now) && fusion_.count > 0 && now - fusion_.last_time < kValidDays &&
         us_.previous_valid && fusion_.previous_valid;
}

double modem_time_sync::fusion_offset_minus_us() const {
  std::lock_guard<std::mutex> g(lock_);
  // Both offsets are relative to the PC clock, which cancels out and leaves the difference between
  // the two device clocks.
  return fusion_.best() - us_.best();
}

double modem_time_sync::stamp_delay_ms() const {
  std::lock_guard<std::mutex> g(lock_);
  return delay_;
}

bool modem_time_sync::stamp_delay_valid() const {
  const double now = live_now();
  std::lock_guard<std::mutex> g(lock_);
  return delay_count_ > 0 && now - delay_time_ < kValidDays;
}

double modem_time_sync::frame_median_ms() const {
  std::lock_guard<std::mutex> g(lock_);
  return intervals_.median();
}

int32_t modem_time_sync::frame_interval_count() const {
  std::lock_guard<std::mutex> g(lock_);
  return interval_count_;
}

std::string offset_text(double ms) {
  const char* sign = ms >= 0 ? "+" : "-";
  const double a = std::fabs(ms);
  char buf[64];
  // For example, 12340 becomes "+12.3 s" and -250 becomes "-250 ms".
  if (a >= 10000)
    std::snprintf(buf, sizeof buf, "%s%.1f s", sign, a / 1000.0);
  else
    std::snprintf(buf, sizeof buf, "%s%.0f ms", sign, a);
  return buf;
}

std::string modem_time_sync::time_offset_text() const {
  // The lock must not be held here, since each of these calls takes it.
  if (time_sync_valid()) return offset_text(time_sync_offset_ms());
  if (stamp_delay_valid()) return offset_text(stamp_delay_ms());
  return {};
}

void modem_time_sync::reset() {
  std::lock_guard<std::mutex> g(lock_);
  us_ = window{};
  fusion_ = window{};
  last_modem_ms_ = last_pc_ms_ = 0;
  last_diff_ = 0;
  intervals_.clear();
  interval_count_ = 0;
  delay_ = delay_time_ = 0;
  delay_count_ = 0;
  // Only the base is cleared, because the clock function set in the constructor must stay.
  device_counts_.base = 0;
}

modem_time_sync& time_sync() {
  static modem_time_sync sync;
  return sync;
}

}  // namespace vz
