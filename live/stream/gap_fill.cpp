/*
 * Counts the frames missing from streams of processed IMU data, tracks the typical interval
 * between frames and reports both as text. A state per processor and key holds the last stamp, the
 * period estimate and the counters; note_frame compares a frame with the one before it, counts the
 * lost slots and passes the interval to move_period. roll, called from note_frame and tick, closes
 * a counting window after at least a second and adds it to the totals. Settings are read from
 * gparams() at use, so a change applies from the next call.
 */
#include "live/stream/gap_fill.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/settings/global_params.h"
#include "base/util/text_format.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_supervisors.h"

namespace vz {

namespace {

int32_t order_setting() { return std::clamp(gparams().stream_fill_order, 1, 2); }
int32_t minimum_base() { return order_setting() == 1 ? 3 : 4; }
// The minimum for the order wins over a smaller setting, and 16 is the ceiling: with order 1, a
// setting of 2 gives 3 and one of 20 gives 16.
int32_t effective_fit() { return std::min(std::max(gparams().stream_fill_fit_frames, minimum_base()), 16); }
bool measured_grid() { return gparams().stream_fill_grid_src == 1; }
// At least 1, since the grid is used as a divisor.
int32_t fixed_grid() { return std::max(gparams().stream_fill_grid_ms, 1); }
// Below 1, move_period would refuse even a sample equal to the period.
double hole_factor() { return std::max(double(gparams().stream_fill_grid_hole_x), 1.0); }

double grid_in_force(const tfill_state& s) { return std::max(measured_grid() ? s.period : double(fixed_grid()), 1.0); }
// The grid in whole milliseconds for the integer slot count: a measured 33.4 gives 33 here and
// stays 33.4 in grid_in_force.
int64_t whole_grid(const tfill_state& s) {
  return measured_grid() ? std::max<int64_t>(std::llround(s.period), 1) : fixed_grid();
}

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// Adds in 64 bits and then clamps, so a counter stops at the int32_t limit instead of overflowing.
void add_to(int32_t& counter, int64_t n) { counter = saturate(int64_t(counter) + n); }

// Forgets the previous frame but keeps the period estimate and the counters, which outlast a break
// in the stamps.
void reset_tracking(tfill_state& s) {
  s.base = 0;
  s.valid = false;
  s.last_stamp = 0;
  s.last_counter = -1;
  s.counter_seen = false;
  s.covered = 0;
}

int64_t datetime_ms(double days) { return std::llround(days * kMsPerDay); }

void add_counters(tfill_counters& to, const tfill_counters& c) {
  add_to(to.real, c.real);
  add_to(to.filled, c.filled);
  add_to(to.lost, c.lost);
  add_to(to.air, c.air);
  add_to(to.late, c.late);
  add_to(to.unfilled, c.unfilled);
  add_to(to.prov, c.prov);
  add_to(to.herm, c.herm);
  add_to(to.reshaped, c.reshaped);
  add_to(to.endshaped, c.endshaped);
  // The longest gap is a maximum, so windows and streams are combined by the larger value and not
  // by a sum.
  to.gapmax = std::max(to.gapmax, c.gapmax);
}

std::string f(double v, int decimals) { return float_to_text(v, decimals, false); }
std::string n(int64_t v) { return std::to_string(v); }

std::string counters_text(const tfill_counters& c) {
  // Coverage is the share of expected frames that are not unfilled: 95 real, 5 lost and 5 unfilled
  // give 95.0%. Without frames there is nothing to divide by, hence "n/a".
  const int64_t whole = int64_t(c.real) + c.lost;
  const std::string cover = whole > 0 ? f((1.0 - double(c.unfilled) / double(whole)) * 100.0, 1) + "%" : "n/a";
  return "real=" + n(c.real) + " filled=" + n(c.filled) + " (prov=" + n(c.prov) + " herm=" + n(c.herm) +
         " reshaped=" + n(c.reshaped) + " endshaped=" + n(c.endshaped) + ") lost=" + n(c.lost) +
         " air=" + n(c.air) + " late=" + n(c.late) + " unfilled=" + n(c.unfilled) + " gapmax=" + n(c.gapmax) +
         "ms cover=" + cover;
}

}  // namespace

// Moves the period towards the sample by one part in samples: period 10, sample 20 and samples 10
// give 11. A sample more than hole times longer or shorter is refused and false returned; at hole
// 3, both 31 and 3 are refused against 10. A hole of 0 turns the test off.
bool move_period(double& period, double sample, int32_t samples, double hole) {
  if (hole > 0 && period > 0 && (sample > hole * period || period > sample * hole)) return false;
  period += (sample - period) / double(std::max(samples, 1));
  return true;
}

// Finds the state by processor and key, or creates it; the port is stored at creation and is not
// part of the match.
tfill_state& gap_fill::state_of(const tstream_process_class* p, const std::string& port, int32_t key) {
  for (tfill_state& s : states_)
    if (s.processor == p && s.key == key) return s;
  tfill_state s;
  s.processor = p;
  s.port = port;
  s.key = key;
  reset_tracking(s);
  s.period = fixed_grid();
  // The start value weighs like that many samples.
  s.period_samples = std::max(std::max(gparams().stream_fill_grid_frames, 1) - 1, 0);
  states_.push_back(s);
  return states_.back();
}

void gap_fill::roll(tfill_state& s, double now) {
  // The first call just opens the window.
  if (s.roll_time == 0) {
    s.roll_time = now;
    return;
  }
  if (std::llround((now - s.roll_time) * kMsPerDay) < 1000) return;
  s.last_second = s.second;
  add_counters(s.totals, s.second);
  s.second = tfill_counters{};
  // The next window starts at the present call, so one can last longer than a second when calls
  // are sparse.
  s.roll_time = now;
  sum_last_second();
}

void gap_fill::sum_last_second() {
  last_totals_ = tfill_counters{};
  for (const tfill_state& s : states_) add_counters(last_totals_, s.last_second);
}

void gap_fill::note_frame(const tstream_process_class* p, const std::string& port, const processed_imu& r,
                          double now) {
  tfill_state& s = state_of(p, port, r.address);
  last_key_ = r.address;
  // Rolled before counting, so this frame falls into the new window if the old one has run out.
  roll(s, now);
  tfill_counters& c = s.second;
  add_to(c.real, 1);
  // Without a real-time stamp the frame counts as received, but its time cannot be compared, and
  // the next frame starts afresh.
  if (!r.realtime_stamp) {
    reset_tracking(s);
    return;
  }
  const int64_t stamp = int64_t(r.timestamp_ms);
  const int64_t grid = whole_grid(s);
  const double period = grid_in_force(s);
  int32_t modulus = 0;
  const int32_t counter = frame_counter(r, modulus);
  if (s.valid) {
    const int64_t d = stamp_sub(stamp, s.last_stamp);
    // A repeated or backward stamp gives no usable interval; the frame is stored below as a new
    // start.
    if (d <= 0) {
      reset_tracking(s);
    } else {
      int64_t lost = 0;
      if (!measured_grid()) {
        // The grid slots that end at least half a slot before this stamp.
        const __int128 half_before = (2 * __int128(d) - grid - 1) / 2;
        // With grid 50, a distance of 75 gives 49 / 50 = 0 lost, 76 gives 50 / 50 = 1 and 126
        // gives 100 / 50 = 2. The 128-bit type keeps the doubling from overflowing.
        lost = std::clamp<int64_t>(int64_t(half_before / grid), 0, INT32_MAX);
      } else {
        const double slots = double(d) / period;
        // Tested before the conversion, as a larger quotient would not fit the counter.
        if (slots >= double(INT32_MAX)) {
          lost = INT32_MAX;
        } else {
          // At period 33.4 and distance 100 there are 2.99 slots: rounding gives 3 and so 2 lost,
          // truncation gives 2 and so 1 lost. The one subtracted is this frame itself.
          const double whole = gparams().stream_fill_lost_rule == 1 ? std::nearbyint(slots) : std::trunc(slots);
          lost = std::max<int64_t>(int64_t(whole) - 1, 0);
        }
      }
      c.gapmax = std::max(c.gapmax, saturate(d));
      if (lost > 0) {
        add_to(c.lost, lost);
        add_to(c.unfilled, lost);
      }
      int64_t missed = 0;
      if (counter >= 0 && s.last_counter >= 0) {
        // A field that has not changed yet may not be a counter at all, so it is ignored until it
        // moves.
        if (counter != s.last_counter) s.counter_seen = true;
        if (s.counter_seen) {
          // Frames skipped, across the wrap: with modulus 256, 254 followed by 1 gives 2, for 255
          // and 0. An unchanged counter gives 255, and the test below drops results of half the
          // modulus or more as steps backwards.
          const int64_t t = ((int64_t(counter) - s.last_counter - 1) % modulus + modulus) % modulus;
          if (t > 0 && t < modulus / 2) {
            missed = t;
            add_to(c.air, t);
          }
        }
      }
      if (stamp <= s.covered) add_to(c.late, 1);
      // Frames known to be missed share the interval, so 100 ms with one missed still counts as a
      // 50 ms period.
      const double sample = double(d) / double(missed + 1);
      const int32_t weight = std::min<int64_t>(int64_t(s.period_samples) + 1, gparams().stream_fill_grid_frames);
      if (move_period(s.period, sample, weight, hole_factor()) && s.period_samples < INT32_MAX) ++s.period_samples;
      // Too long a gap breaks the run; the last line of the method then counts this frame as its
      // first.
      if (d > gparams().stream_fill_max_gap_ms) s.base = 0;
    }
  }
  // Copies as many bytes as last_frame holds, so processed_imu must be at least that large and
  // trivially copyable.
  std::memcpy(s.last_frame.data(), &r, s.last_frame.size());
  // After a frame with bit 0 set, the next one is not measured against it, and the run of base
  // frames starts over.
  s.valid = (r.fusion_flags & 1) == 0;
  s.last_stamp = stamp;
  s.last_counter = counter;
  s.covered = std::max(s.covered, stamp);
  s.base = s.valid ? std::min(s.base + 1, effective_fit()) : 0;
}

void gap_fill::note_rhu_frame(const tstream_process_class* p, const std::string& port, int32_t key, double now) {
  tfill_state& s = state_of(p, port, key);
  s.restored_ms = datetime_ms(now);
  if (s.restored < INT32_MAX) ++s.restored;
}

// Closes windows without a frame, so the last second of a silent stream drops to zero instead of
// keeping its old counts.
void gap_fill::tick(const tstream_process_class* p, double now) {
  for (tfill_state& s : states_)
    if (s.processor == p) roll(s, now);
}

// The pointer serves as an identity and is not dereferenced. Without this call, a later processor
// at the same address would take over the old states.
void gap_fill::drop_processor(const tstream_process_class* p) {
  states_.erase(std::remove_if(states_.begin(), states_.end(), [p](const tfill_state& s) { return s.processor == p; }),
                states_.end());
  sum_last_second();
}

// A key of 0 or less means the stream heard last. If several processors share a key, the first
// state found answers; with none, the configured grid is returned with samples 0.
double gap_fill::grid_period(int32_t key, int32_t& samples) const {
  if (key <= 0) key = last_key_;
  for (const tfill_state& s : states_)
    if (s.key == key) {
      samples = s.period_samples;
      return s.period;
    }
  samples = 0;
  return fixed_grid();
}

int32_t gap_fill::frame_counter(const processed_imu& r, int32_t& modulus) {
  const int32_t source = gparams().stream_fill_seq_src;
  if (source == 1) {
    modulus = 256;
    return r.frame_counter;
  }
  if (source == 2) {
    modulus = 32768;
    const int16_t field = gparams().stream_seq_field == 0 ? r.velocity_mm_s[0] : r.accel_mm_s2[0];
    // The cast to unsigned comes before the mask, so a negative field yields its low 15 bits: -1
    // gives 32767.
    return int32_t(uint16_t(field) & 0x7FFF);
  }
  modulus = 0;
  return -1;
}

std::string gap_fill::counter_field_text() {
  switch (gparams().stream_fill_seq_src) {
    case 1: return "angm(col22,8bit)";
    case 2: return gparams().stream_seq_field == 0 ? "vx(col12,15bit)" : "ax(col15,15bit)";
    default: return "none";
  }
}

stamp_guard_settings gap_fill::guard_settings() {
  const global_params& g = gparams();
  // Positional, so the order must match the members of stamp_guard_settings.
  return {g.stream_fill_grid_ms, g.stream_stamp_guard_ms, g.stream_stamp_guard_relock_ms,
          g.stream_stamp_guard_period_frames, g.stream_stamp_guard_gap_pct};
}

// Must test the mode as colour_name does, or the status text would name another colour than the
// one drawn.
uint32_t gap_fill::dot_color() { return gparams().stream_fill_mode == 1 ? 0x7834EC : 0x804A00; }

std::string gap_fill::colour_name() { return gparams().stream_fill_mode == 1 ? "raspberry rose" : "deep sea blue"; }

void gap_fill::reset() {
  states_.clear();
  last_key_ = -1;
  last_totals_ = tfill_counters{};
}

// Settings are printed as configured, next to the effective value where limits may change it, as
// with fit. The time must come from the same clock as that given to note_rhu_frame.
std::string gap_fill::status_text(double now) const {
  const global_params& g = gparams();
  const int32_t mode = g.stream_fill_mode == 1 ? 1 : 0;
  std::string t = "fill=" + n(g.stream_fill_enabled ? 1 : 0);
  t += " mode=" + n(mode) + (mode == 1 ? "(bridge)" : "(hold+cubic behind the checkbox)");
  t += std::string(" bridge_vel=") + (g.stream_fill_bridge_vel_src == 1 ? "frames" : "neighbour slopes");
  t += " colour=" + colour_name();
  t += " grid_src=" + n(g.stream_fill_grid_src) + (g.stream_fill_grid_src == 1 ? "(measured)" : "(fixed)");
  t += " grid=" + n(g.stream_fill_grid_ms) + "ms";
  t += " grid_frames=" + n(g.stream_fill_grid_frames);
  t += " grid_hole_x=" + f(hole_factor(), 1);
  t += " maxgap=" + n(g.stream_fill_max_gap_ms) + "ms";
  t += " fit=" + n(g.stream_fill_fit_frames) + "(eff " + n(effective_fit()) + ", min " + n(minimum_base()) + ")";
  t += " order=" + n(g.stream_fill_order);
  t += " wait=" + n(g.stream_fill_wait_ms) + "ms";
  t += " tau_hold=" + n(g.stream_fill_tau_hold_ms) + "ms";
  t += " v0=" + n(g.stream_fill_v0_mmps) + "mm/s";
  t += " law=hold+cubic+endvel*s";
  t += " seq=" + counter_field_text();
  t += " rhu_defers=" + n(g.stream_fill_rhu_defers ? 1 : 0) + "(window " + n(g.stream_fill_rhu_defer_window_ms) + "ms)";
  t += "\r\n  " + stream_stamp_guard().text(guard_settings());
  const int64_t now_ms = datetime_ms(now);
  int64_t restored = 0;
  for (const tfill_state& s : states_) {
    // A stream defers while its last restored frame lies within the window; restored_ms 0 means
    // there has been none.
    const bool defers = g.stream_fill_rhu_defers && s.restored_ms != 0 &&
                        now_ms - s.restored_ms <= g.stream_fill_rhu_defer_window_ms;
    t += "\r\n  port " + s.port + " addr " + n(s.key) + ": period=" + f(s.period, 2) + "ms (" + n(s.period_samples) +
         " frames, grid in force " + f(grid_in_force(s), 2) + "ms): last second: " + counters_text(s.last_second) +
         "; base=" + n(s.base) + " frames live; total: " + counters_text(s.totals) +
         "; rhu_restored=" + n(s.restored) + (defers ? " (DEFERRING to RHU)" : "");
    restored += s.restored;
  }
  if (states_.empty())
    t += "\r\n  (no stream frames seen yet)";
  else
    t += "\r\n  rhu_restored total (all keys)=" + n(restored);
  return t;
}

gap_fill& stream_gap_fill() {
  static gap_fill g;
  return g;
}

}  // namespace vz
